/*
 * Runs the tile menu's small controls, driven by per-frame polling or by signals. The scroller and
 * the popup panel poll input in _process, while tabs, the text validator and the theme picker
 * connect to button or text signals in _ready. Tabs coordinate through the static current_tab and
 * the "EditorTabs" group: a click stores the tab, then each tab in the group compares itself with
 * it. Choosing a theme writes it to the level, clears both resource caches and then passes it to
 * Global.
 */
#include "editor/editor_panels.h"

#include <algorithm>

#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "core/display_nodes.h"
#include "core/global.h"
#include "level/level.h"
#include "editor/editor_tile_selector.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/input/input.h"
#include "engine/render/viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"

namespace kestrin {

ENG_REGISTER(EditorSelectorScroller)
ENG_REGISTER(EditorTab)
ENG_REGISTER(EditorPopupPanel)
ENG_REGISTER(TextValidator)
ENG_REGISTER(ThemePickerPanel)

// ---------------------------------------------------------------------------------------------
// Scroller

void EditorSelectorScroller::bind(eng::ClassBuilder<EditorSelectorScroller>& b) {
    b.property("selected_index", &EditorSelectorScroller::selected_index);
}

EditorSelectorScroller::EditorSelectorScroller() = default;

std::vector<EditorTileSelector*> EditorSelectorScroller::entries() const {
    std::vector<EditorTileSelector*> out;
    // Children of other types are skipped, so selected_index counts entries and not child
    // positions: with children label, A, B, index 1 is B.
    for (eng::Node* c : get_children())
        if (auto* e = dynamic_cast<EditorTileSelector*>(c)) out.push_back(e);
    return out;
}

void EditorSelectorScroller::scroll(int step) {
    const int n = int(entries().size());
    // With no entries the upper bound below would be -1, under the lower bound 0, which std::clamp
    // does not allow.
    if (n == 0) return;
    // With three entries, a step of +1 from index 2 gives 3 and is clamped back to 2; -1 from 0
    // stays at 0. There is no wrap-around.
    selected_index = std::clamp(selected_index + step, 0, n - 1);
    update_entries(true);
}

void EditorSelectorScroller::update_entries(bool hovered) {
    const auto list = entries();
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->set_visible(int(i) == selected_index);
        // With hovered false the flags are left as they are; with true, the shown entry gets the
        // flag and the others lose it, so a wheel step moves the hover along with the visible
        // entry.
        if (hovered) list[i]->mouse_hovered = int(i) == selected_index;
    }
}

void EditorSelectorScroller::_ready() {
    update_entries(false);
    set_process(true);
}

void EditorSelectorScroller::_process(double) {
    const auto list = entries();
    if (list.empty()) return;
    // selected_index is a bound property and children can come and go, so it is brought back into
    // range before it indexes the list.
    selected_index = std::clamp(selected_index, 0, int(list.size()) - 1);
    EditorTileSelector* shown = list[size_t(selected_index)];
    auto* button = dynamic_cast<eng::Control*>(shown->get_node_or_null(eng::NodePath("Button")));
    // An entry without a Control named "Button" is hit-tested by its own rectangle instead.
    const eng::Control* over = button ? button : shown;
    const bool hovered = over->get_global_rect().has_point(eng::Input::get().get_mouse_position());
    if (hovered) {
        // The opposite sense of the editor's own wheel: up shows the next entry.
        if (eng::Input::get().is_action_just_pressed("scroll_up")) scroll(1);
        if (eng::Input::get().is_action_just_pressed("scroll_down")) scroll(-1);
    }
    // Runs each frame, even without a wheel step, so an index set from outside or a newly added
    // entry shows correctly on the next frame.
    update_entries(hovered);
}

// ---------------------------------------------------------------------------------------------
// Tabs

void EditorTab::bind(eng::ClassBuilder<EditorTab>& b) {
    b.property("icon", &EditorTab::icon);
    b.property("title", &EditorTab::title);
    b.property("linked_control", &EditorTab::linked_control);
    b.property("first_pick", &EditorTab::first_pick);
    b.method("tab_clicked", &EditorTab::tab_clicked);
    b.method("update", &EditorTab::update);
}

void EditorTab::_enter_tree() {
    eng::HBoxContainer::_enter_tree();
    // Membership is what lets another tab's click reach this one: tab_clicked finds the tabs by
    // this group alone.
    add_to_group("EditorTabs");
}

void EditorTab::_ready() {
    if (eng::Node* label = find_child("Label", true, false)) label->set("text", title);
    if (eng::Node* picture = find_child("Icon", true, false); picture && icon)
        picture->set("texture", eng::Variant(icon));
    if (auto* button = dynamic_cast<eng::Button*>(find_child("Button", true, false)))
        button->pressed.connect(this, [this]() { tab_clicked(); });
    // A first_pick tab takes over current_tab and refreshes the group; another tab only matches
    // its own label, marker and panel to the current choice. If several tabs set first_pick, the
    // last one to become ready wins.
    if (first_pick)
        tab_clicked();
    else
        update();
}

void EditorTab::tab_clicked() {
    current_tab = this;
    // Outside the tree there is no group to walk, so only this tab is refreshed.
    if (!get_tree()) return update();
    for (eng::Node* n : get_tree()->get_nodes_in_group("EditorTabs"))
        if (auto* tab = dynamic_cast<EditorTab*>(n)) tab->update();
}

void EditorTab::update() {
    const bool current = current_tab.get() == this;
    if (eng::Node* label = find_child("Label", true, false)) label->set("visible", current);
    if (eng::Node* marker = get_node_or_null(eng::NodePath("Selected"))) marker->set("visible", current);
    // An empty path means the tab switches no panel. Tabs linked to the same panel would overwrite
    // each other's visibility, with the last one updated deciding.
    if (!linked_control.is_empty())
        if (eng::Node* panel = get_node_or_null(linked_control)) panel->set("visible", current);
}

// ---------------------------------------------------------------------------------------------
// Popup panel

void EditorPopupPanel::bind(eng::ClassBuilder<EditorPopupPanel>& b) {
    b.property("active", &EditorPopupPanel::active).storage = false;
    b.signal("closed", &EditorPopupPanel::closed);
    b.method("open", &EditorPopupPanel::open);
    b.method("close", &EditorPopupPanel::close);
}

EditorPopupPanel::EditorPopupPanel() = default;

void EditorPopupPanel::open() {
    set_visible(true);
    active = true;
    set_process(true);
}

void EditorPopupPanel::close() {
    set_visible(false);
    active = false;
    set_process(false);
    // Outside the tree no timer can be made, so the panel hides without emitting closed.
    if (!get_tree()) return;
    auto timer = get_tree()->create_timer(0.1, true);
    timer->timeout.connect(this, [this]() { closed.emit(); });
}

void EditorPopupPanel::_process(double) {
    if (!active) return;
    auto& in = eng::Input::get();
    if (in.is_action_just_pressed("ui_cancel") || in.is_action_just_pressed("editor_open_menu")) close();
}

// ---------------------------------------------------------------------------------------------
// Text validator

void TextValidator::bind(eng::ClassBuilder<TextValidator>& b) {
    b.property("node_to_validate", &TextValidator::node_to_validate);
    b.property("valid_chars", &TextValidator::valid_chars);
    b.method("validate_text", &TextValidator::validate_text);
}

// Works code point by code point on the upper-cased text. A character survives if the font has it
// or valid_chars lists it; otherwise it becomes one space, so later characters keep their places.
// Without a font, valid_chars alone decides. Since the comparison follows upper-casing, a
// lower-case letter in valid_chars has no effect: "a" is looked up as "A".
std::string TextValidator::validated(const std::string& text) const {
    const std::string upper = eng::utf8_to_upper(text);
    const eng::Ref<eng::FontVariation> font = font_main();
    std::vector<uint32_t> allowed;
    for (size_t i = 0; i < valid_chars.size();) allowed.push_back(eng::utf8_next(valid_chars, i));
    std::string out;
    for (size_t i = 0; i < upper.size();) {
        const uint32_t cp = eng::utf8_next(upper, i);
        const bool drawable = font && font->has_char(cp);
        const bool listed = std::find(allowed.begin(), allowed.end(), cp) != allowed.end();
        eng::utf8_append(out, drawable || listed ? cp : uint32_t(' '));
    }
    return out;
}

void TextValidator::validate_text() {
    eng::LineEdit* field = node_to_validate.get();
    // Putting the text back changes the field again: that change is already valid.
    if (!field || validating_) return;
    validating_ = true;
    const std::string text = validated(field->get_text());
    // Emptying the field first keeps the insertion from landing inside the old text.
    field->set_text("");
    field->insert_text_at_caret(text);
    validating_ = false;
}

void TextValidator::_ready() {
    if (eng::LineEdit* field = node_to_validate.get())
        field->text_changed.connect(this, [this](const std::string&) { validate_text(); });
}

// ---------------------------------------------------------------------------------------------
// Theme picker

void ThemePickerPanel::bind(eng::ClassBuilder<ThemePickerPanel>& b) {
    b.property("current_theme", &ThemePickerPanel::current_theme);
    b.property("day_icons", &ThemePickerPanel::day_icons);
    b.property("night_icons", &ThemePickerPanel::night_icons);
    b.signal("level_theme_changed", &ThemePickerPanel::level_theme_changed);
    b.method("open", &ThemePickerPanel::open);
    b.method("close", &ThemePickerPanel::close);
    b.method("update", &ThemePickerPanel::update);
    b.method("theme_chosen", &ThemePickerPanel::theme_chosen);
}

void ThemePickerPanel::_ready() {
    if (eng::Node* box = get_node_or_null(eng::NodePath("ThemeContainer")))
        for (eng::Node* theme : box->get_children())
            if (auto* button = dynamic_cast<eng::Button*>(theme->get_node_or_null(eng::NodePath("Button"))))
                button->pressed.connect(this, [this, name = theme->get_name()]() { theme_chosen(name); });
    update();
}

void ThemePickerPanel::update() {
    Global* g = Global::get();
    // Anything but "Night", or no Global at all, selects the day sheet.
    const bool night = g && g->get_theme_time() == "Night";
    const eng::Variant sheet(night ? night_icons : day_icons);
    eng::Node* box = get_node_or_null(eng::NodePath("ThemeContainer"));
    if (!box) return;
    for (eng::Node* theme : box->get_children()) {
        if (eng::Node* mark = theme->get_node_or_null(eng::NodePath("Checkbox")))
            if (mark->has_property("visible")) mark->set("visible", theme->get_name() == current_theme);
        eng::Node* icon = theme->get_node_or_null(eng::NodePath("Icon"));
        if (!icon) icon = theme;
        // Without a sheet, or on a node that has no texture property, the current picture stays.
        if (icon->has_property("texture") && !sheet.is_nil()) icon->set("texture", sheet);
    }
}

void ThemePickerPanel::open() {
    // Refreshed on each opening, because the time of day may have changed since the last one.
    update();
    show();
}

void ThemePickerPanel::close() { hide(); }

void ThemePickerPanel::theme_chosen(const std::string& theme) {
    current_theme = theme;
    if (Level* lvl = Level::current()) lvl->theme = theme;
    // Handlers run with the level's theme already replaced, but before the caches are cleared and
    // Global is told.
    level_theme_changed.emit();
    // The caches go before the change is announced, so that every look resolves anew.
    ResourceSetterNew::clear_cache(true);
    ResourceSetter::cache.clear();
    if (Global* g = Global::get()) g->set_level_theme(theme);
    update();
    close();
}

}  // namespace kestrin
