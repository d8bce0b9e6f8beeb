/*
 * Shows a Range value as editable text and turns typed text back into a value. The constructor
 * ties the two together: value_changed rewrites the field, and a submitted text goes through
 * apply_text to set_value. The box holds the focus itself and passes caret keys on to the field,
 * so edit_ must exist from construction on.
 */
#include "engine/ui/spin_box.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace eng {

ENG_REGISTER(SpinBox)

void SpinBox::bind(ClassBuilder<SpinBox>& b) {
    b.property("prefix", &SpinBox::prefix);
    b.property("suffix", &SpinBox::suffix);
    b.property("editable", &SpinBox::editable);
    b.method("get_line_edit", &SpinBox::get_line_edit);
    b.method("apply_text", &SpinBox::apply_text);
}

SpinBox::SpinBox() {
    focus_mode = FocusMode::ALL;
    edit_ = new LineEdit();
    edit_->set_name("LineEdit");
    edit_->focus_mode = FocusMode::NONE;  // the box takes the focus and types into it
    edit_->set_internal(true);
    add_child(edit_);
    value_changed.connect(this, [this](double) { refresh_text(); });
    edit_->text_submitted.connect(this, [this](std::string t) { apply_text(t); });
}

void SpinBox::_enter_tree() {
    Range::_enter_tree();
    // Prefix, suffix and step are plain fields that refresh nothing when set, so the text is
    // rebuilt on entry.
    refresh_text();
    edit_->fit_child_in_rect(Rect2(Vector2(), get_size()));
}

void SpinBox::_size_changed() { edit_->fit_child_in_rect(Rect2(Vector2(), get_size())); }

std::string SpinBox::get_value_text() const {
    double v = get_value();
    char buf[64];
    // Whole steps show no decimals; others as many as the step has (up to 6).
    int decimals = 0;
    // Multiplies the step by ten until it is whole: 0.25, 2.5, 25 gives two decimals, so 1.5 shows
    // as 1.50. The tolerance absorbs binary rounding.
    for (double s = step; decimals < 6 && s > 0 && std::abs(s - std::round(s)) > 1e-9; s *= 10) ++decimals;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return prefix + (prefix.empty() ? "" : " ") + buf + (suffix.empty() ? "" : " ") + suffix;
}

void SpinBox::refresh_text() {
    edit_->set_text(get_value_text());
    edit_->set_caret_column(edit_->length());
}

bool SpinBox::apply_text(const std::string& text) {
    std::string t = text;
    if (!prefix.empty() && t.rfind(prefix, 0) == 0) t = t.substr(prefix.size());
    if (!suffix.empty() && t.size() >= suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0)
        t = t.substr(0, t.size() - suffix.size());
    const char* c = t.c_str();
    char* end = nullptr;
    double v = std::strtod(c, &end);
    while (end && *end == ' ') ++end;
    // With prefix $ and suffix kg, "$ 5 kg" is cut to " 5 " and read as 5; "5x" leaves a rest and
    // is refused, as are inf and nan.
    bool ok = end != c && end && *end == '\0' && std::isfinite(v);
    if (ok && editable) set_value(v);
    // Needed after success too: typing 5.0 over a 5 emits nothing, yet the field must return to
    // its usual form.
    refresh_text();
    return ok;
}

Vector2 SpinBox::get_minimum_size() const { return edit_->get_combined_minimum_size(); }

bool SpinBox::_ui_action(const std::string& action) {
    if (!editable) return false;
    double by = step > 0 ? step : 1.0;
    if (action == "ui_up") return set_value(get_value() + by), true;
    if (action == "ui_down") return set_value(get_value() - by), true;
    if (action == "ui_accept") return apply_text(edit_->get_text()), true;
    // Caret keys and typing go to the text field.
    if (action.rfind("ui_text_", 0) == 0 || action == "ui_left" || action == "ui_right" || action == "ui_home" ||
        action == "ui_end")
        return edit_->_ui_action(action);
    return false;
}

}  // namespace eng
