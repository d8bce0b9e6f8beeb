/*
 * Lets nodes in entity scenes follow the level editor, which they find through Global and cast to
 * LevelEditor. One node passes the editor's start signals on, one recomputes its visibility on the
 * same signals, and the elevator only stores sizes held in range.
 */
#include "editor/editor_toggles.h"

#include <algorithm>

#include "core/global.h"
#include "editor/level_editor.h"

namespace kestrin {

ENG_REGISTER(LevelEditorToggleDetection)
ENG_REGISTER(LevelEditorVisibleNode)
ENG_REGISTER(EditorLinkedElevator)

void LevelEditorToggleDetection::bind(eng::ClassBuilder<LevelEditorToggleDetection>& b) {
    b.signal("toggled", &LevelEditorToggleDetection::toggled);
    b.signal("level_start", &LevelEditorToggleDetection::level_start);
    b.signal("editor_start", &LevelEditorToggleDetection::editor_start);
}

void LevelEditorToggleDetection::_ready() { start(connect_later()); }

eng::Task LevelEditorToggleDetection::connect_later() {
    // Global and its editor are looked up only after this wait, so an editor that registers itself
    // during the same tick is still found.
    co_await eng::next_tick();
    Global* g = Global::get();
    auto* editor = g ? dynamic_cast<LevelEditor*>(g->level_editor.get()) : nullptr;
    if (!editor) co_return;
    // The two relays differ in order: toggled comes before level_start here, but after
    // editor_start below. Listeners that use both signals depend on this.
    editor->level_start.connect(this, [this]() {
        toggled.emit();
        level_start.emit();
    });
    editor->editor_start.connect(this, [this]() {
        editor_start.emit();
        toggled.emit();
    });
}

void LevelEditorVisibleNode::bind(eng::ClassBuilder<LevelEditorVisibleNode>& b) {
    b.method("update_visibility", &LevelEditorVisibleNode::update_visibility);
}

void LevelEditorVisibleNode::_ready() {
    set_process_mode(eng::ProcessMode::ALWAYS);
    // Applied once at once, because the signals below report only later changes.
    update_visibility();
    Global* g = Global::get();
    if (auto* editor = g ? dynamic_cast<LevelEditor*>(g->level_editor.get()) : nullptr) {
        editor->level_start.connect(this, [this]() { update_visibility(); });
        editor->editor_start.connect(this, [this]() { update_visibility(); });
    }
}

void LevelEditorVisibleNode::update_visibility() {
    Global* g = Global::get();
    // Without a Global the node is hidden.
    set_visible(!LevelEditor::playing_level && g && g->current_game_mode == Global::LEVEL_EDITOR);
}

void EditorLinkedElevator::bind(eng::ClassBuilder<EditorLinkedElevator>& b) {
    b.property("width", &EditorLinkedElevator::get_width, &EditorLinkedElevator::set_width, eng::PropertyHint::RANGE,
               "1,8");
    b.property("left_height", &EditorLinkedElevator::get_left_height, &EditorLinkedElevator::set_left_height,
               eng::PropertyHint::RANGE, "1,8");
    b.property("right_height", &EditorLinkedElevator::get_right_height, &EditorLinkedElevator::set_right_height,
               eng::PropertyHint::RANGE, "1,8");
}

// The bound properties use these setters too, so a stored 0 becomes 1 and a 12 becomes 8.
void EditorLinkedElevator::set_width(int v) { width_ = std::clamp(v, 1, 8); }
void EditorLinkedElevator::set_left_height(int v) { left_height_ = std::clamp(v, 1, 8); }
void EditorLinkedElevator::set_right_height(int v) { right_height_ = std::clamp(v, 1, 8); }

}  // namespace kestrin
