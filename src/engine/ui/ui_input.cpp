/*
 * Turns raw input events into text edits, clicks and named actions for the viewport this node sits
 * in. _input tries them in a fixed order, typing first, then pointer presses, then actions, and
 * stops at the first that applies. An event is marked handled when an edit was sent to a text
 * field or when Control reports that it used the click or action.
 */
#include "engine/ui/ui_input.h"

#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/input/input_event.h"
#include "engine/ui/control.h"
#include "engine/render/viewport.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/picture_rects.h"
#include "engine/ui/spin_box.h"

namespace eng {

ENG_REGISTER(UiInput)

UiInput::UiInput() { set_process_input(true); }

const std::vector<std::string>& UiInput::ui_actions() {
    static const std::vector<std::string> a = {"ui_accept", "ui_back",       "ui_cancel",     "ui_left",
                                               "ui_right",  "ui_up",         "ui_down",       "ui_focus_next",
                                               "ui_focus_prev", "ui_home",   "ui_end"};
    return a;
}

// Event positions are in root picture pixels; inside a sub-viewport shown by a container they
// are mapped through the container (its place and stretch).
static Vector2 to_viewport(Node* vp, Vector2 p) {
    std::vector<SubViewportContainer*> chain;
    // Collects the containers from the innermost outwards. It stops at a viewport not placed
    // directly in a container, and at a parent that resolves back to the same node, which would
    // loop forever.
    for (Node* v = vp; v && v->get_parent(); v = v->get_parent()->get_viewport_node()) {
        auto* box = dynamic_cast<SubViewportContainer*>(v->get_parent());
        if (!box || !v->is_viewport() || v == v->get_parent()->get_viewport_node()) break;
        chain.push_back(box);
    }
    // Outermost first, as each step yields the point the next container expects. For a container
    // at (100, 50) with stretch and a shrink of 2, (140, 90) becomes (40, 40), then (20, 20).
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        p = (*it)->get_global_transform().affine_inverse().xform(p);
        if ((*it)->stretch) p = p / double(std::max(1, (*it)->stretch_shrink));
    }
    return p;
}

void UiInput::_input(const InputEvent& event) {
    SceneTree* tree = get_tree();
    Node* vp = get_viewport_node();
    if (!tree || !vp) return;
    auto used = [&] { tree->set_input_as_handled(); };

    if (auto* key = dynamic_cast<const InputEventKey*>(&event); key && key->pressed) {
        Control* focus = Control::get_focus_owner(vp);
        auto* le = dynamic_cast<LineEdit*>(focus);
        if (auto* sb = dynamic_cast<SpinBox*>(focus); sb && sb->editable) le = sb->get_line_edit();
        if (le && le->editable) {
            switch (key->get_key()) {
                case Key::BACKSPACE: le->_ui_action("ui_text_backspace"); return used();
                case Key::DELETE: le->_ui_action("ui_text_delete"); return used();
                case Key::HOME: le->_ui_action("ui_home"); return used();
                case Key::END: le->_ui_action("ui_end"); return used();
                default: break;
            }
            // Control codes are not text and fall through to the actions. A printable key ends
            // here, so a typed space cannot also trigger an action bound to it.
            if (key->unicode >= 0x20 && key->unicode != 0x7f) {
                std::string s;
                utf8_append(s, key->unicode);
                le->insert_text_at_caret(s);
                return used();
            }
        }
    }
    if (auto* mb = dynamic_cast<const InputEventMouseButton*>(&event);
        mb && mb->pressed && mb->button_index == MouseButton::LEFT) {
        if (Control::click_at(vp, to_viewport(vp, mb->position))) used();
        return;
    }
    if (auto* touch = dynamic_cast<const InputEventScreenTouch*>(&event); touch && touch->pressed) {
        if (Control::click_at(vp, to_viewport(vp, touch->position))) used();
        return;
    }
    for (const std::string& a : ui_actions())
        if (event.is_action_pressed(a, true)) {
            // When an action finds no use, the later ones matching the same event still get their
            // turn.
            if (Control::ui_action(vp, a)) return used();
        }
}

}  // namespace eng
