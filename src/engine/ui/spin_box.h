// SpinBox: a number in a text field. The field (get_line_edit) shows prefix, value and
// suffix; submitting typed text sets the value (text that is not a number puts the shown
// value back). While focused, "ui_up"/"ui_down" step the value. The field has no context
// menu of any kind, so context_menu_enabled is kept only for scene files that set it.
#pragma once

#include <string>

#include "engine/ui/line_edit.h"
#include "engine/ui/range.h"

namespace eng {

class SpinBox : public Range {
    ENG_CLASS(SpinBox, Range)
public:
    static void bind(ClassBuilder<SpinBox>& b);
    SpinBox();

    std::string prefix;
    std::string suffix;
    bool editable = true;
    // The text field inside the box.
    LineEdit* get_line_edit() const { return edit_; }
    // Sets the value from text (prefix and suffix may be present); false when it is no number.
    bool apply_text(const std::string& text);
    // The text shown for the current value.
    std::string get_value_text() const;

    Vector2 get_minimum_size() const override;
    bool _ui_action(const std::string& action) override;
    void _enter_tree() override;

protected:
    void _size_changed() override;

private:
    LineEdit* edit_ = nullptr;
    void refresh_text();
};

}  // namespace eng
