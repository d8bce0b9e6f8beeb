// UiInput: feeds the interface from input events. Add one to the tree (anywhere: it serves the
// viewport it is in). For each event it gets:
//   - typed characters go to a focused LineEdit, and Backspace, Delete, Home and End edit it;
//   - a press of a "ui_" action (ui_accept, ui_back, ui_cancel, ui_left, ui_right, ui_up,
//     ui_down, ui_focus_next, ui_focus_prev, ui_home, ui_end) goes to Control::ui_action;
//   - a left mouse press (or a touch) clicks the control under it.
// An event the interface used is marked handled, so game nodes do not see it.
#pragma once

#include "engine/core/node.h"

namespace eng {

class UiInput : public Node {
    ENG_CLASS(UiInput, Node)
public:
    UiInput();
    void _input(const InputEvent& event) override;
    // The actions offered to the focused control, in this order.
    static const std::vector<std::string>& ui_actions();
};

}  // namespace eng
