/*
 * Keeps a number within limits and draws it as a slider or a bar. Each write passes through fit
 * before it reaches value_, and both controls draw from get_as_ratio, so they share one reading of
 * the range. Keys and clicks on the slider go through set_value, which tells the listeners of
 * value_changed when the stored number differs.
 */
#include "engine/ui/range.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(Range)
ENG_REGISTER(HSlider)
ENG_REGISTER(ProgressBar)

void Range::bind(ClassBuilder<Range>& b) {
    b.property("min_value", &Range::min_value);
    b.property("max_value", &Range::max_value);
    b.property("step", &Range::step);
    b.property("rounded", &Range::rounded);
    b.property("value", &Range::get_value, &Range::set_value);
    b.method("set_value_no_signal", &Range::set_value_no_signal);
    b.method("get_as_ratio", &Range::get_as_ratio);
    b.signal("value_changed", &Range::value_changed, {"value"});
}

double Range::fit(double v) const {
    // NaN and infinities fall back to the minimum, as the clamp below cannot repair a NaN.
    if (!std::isfinite(v)) v = min_value;
    // Steps count from min_value, not from zero: with minimum 1 and step 2, 4 becomes 1 +
    // round(1.5) * 2 = 5. The clamp comes last, so a maximum off the grid stays reachable: with
    // minimum 0, step 10 and maximum 95, 97 gives 100, then 95.
    if (step > 0) v = min_value + std::round((v - min_value) / step) * step;
    if (rounded) v = std::round(v);
    // The inner max keeps the bounds in order, which std::clamp requires, when max_value is below
    // min_value.
    return std::clamp(v, min_value, std::max(min_value, max_value));
}

void Range::set_value(double v) {
    double f = fit(v);
    if (f == value_) return;
    value_ = f;
    value_changed.emit(value_);
}

void Range::set_value_no_signal(double v) { value_ = fit(v); }

double Range::get_as_ratio() const {
    // The limits are plain fields and may move without refitting value_, hence the clamp; an empty
    // range reads as 0.
    double span = max_value - min_value;
    return span > 0 ? std::clamp((value_ - min_value) / span, 0.0, 1.0) : 0.0;
}

bool HSlider::_ui_action(const std::string& action) {
    if (!editable) return false;
    double by = step > 0 ? step : (max_value - min_value) / 16.0;
    if (action == "ui_left") {
        set_value(get_value() - by);
        return true;
    }
    if (action == "ui_right") {
        set_value(get_value() + by);
        return true;
    }
    return false;
}

void HSlider::_click(const Vector2& local) {
    if (!editable || get_size().x <= 0) return;
    set_value(min_value + (max_value - min_value) * std::clamp(local.x / get_size().x, 0.0, 1.0));
}

void HSlider::_draw(Canvas& canvas) {
    Vector2 s = get_size();
    double mid = std::floor(s.y / 2);
    canvas.draw_rect(Rect2(0, mid - 1, s.x, 2), get_theme_color("track_color", Color(0.4f, 0.4f, 0.4f, 1)));
    // The grabber is 4 wide, so it travels over the width less 4 and ends flush with the right
    // edge.
    double x = std::floor(get_as_ratio() * (s.x - 4));
    Color g = has_focus() ? get_theme_color("grabber_focus_color", Color(1, 1, 1, 1))
                          : get_theme_color("grabber_color", Color(0.8f, 0.8f, 0.8f, 1));
    canvas.draw_rect(Rect2(x, 0, 4, s.y), g);
}

void ProgressBar::bind(ClassBuilder<ProgressBar>& b) { b.property("show_percentage", &ProgressBar::show_percentage); }

Vector2 ProgressBar::get_minimum_size() const {
    auto f = get_theme_font();
    return Vector2(4, show_percentage && f ? f->get_height() : 4);
}

void ProgressBar::_draw(Canvas& canvas) {
    Vector2 s = get_size();
    canvas.draw_rect(Rect2(Vector2(), s), get_theme_color("bg_color", Color(0.1f, 0.1f, 0.1f, 1)));
    canvas.draw_rect(Rect2(0, 0, std::floor(s.x * get_as_ratio()), s.y),
                     get_theme_color("fill_color", Color(0.3f, 0.8f, 0.3f, 1)));
    auto f = get_theme_font();
    if (!show_percentage || !f) return;
    std::string t = std::to_string(int(std::round(get_as_ratio() * 100))) + "%";
    double w = f->get_string_width(t);
    f->draw_string(canvas, Vector2(std::floor((s.x - w) / 2), std::floor((s.y - f->get_height()) / 2) + f->get_ascent()),
                   t, get_theme_color("font_color", Color(1, 1, 1, 1)));
}

}  // namespace eng
