// Small nodes that entity scenes carry to react to the level editor: a relay of the editor's
// play start and stop, a node shown only while editing, and the linked rope elevator's sizes.
#pragma once

#include "engine/core/node.h"
#include "engine/core/node2d.h"
#include "engine/core/task.h"

namespace kestrin {

// Relays the running editor's level_start and editor_start, each with a toggled; silent when
// no editor runs. It connects one physics tick after it becomes ready.
class LevelEditorToggleDetection : public eng::Node {
    ENG_CLASS(LevelEditorToggleDetection, eng::Node)
public:
    static void bind(eng::ClassBuilder<LevelEditorToggleDetection>& b);
    eng::Signal<> toggled, level_start, editor_start;
    void _ready() override;

private:
    eng::Task connect_later();
};

// Shown exactly while the level editor edits (game mode LEVEL_EDITOR, no level playing); runs
// while the game is paused too.
class LevelEditorVisibleNode : public eng::Node2D {
    ENG_CLASS(LevelEditorVisibleNode, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<LevelEditorVisibleNode>& b);
    void _ready() override;
    // Applies the rule above.
    void update_visibility();
};

// The linked rope elevator's settings, each a whole number from 1 to 8.
class EditorLinkedElevator : public eng::Node2D {
    ENG_CLASS(EditorLinkedElevator, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<EditorLinkedElevator>& b);
    int get_width() const { return width_; }
    int get_left_height() const { return left_height_; }
    int get_right_height() const { return right_height_; }
    // Each setter holds the value to 1..8.
    void set_width(int v);
    void set_left_height(int v);
    void set_right_height(int v);

private:
    int width_ = 1, left_height_ = 1, right_height_ = 2;
};

}  // namespace kestrin
