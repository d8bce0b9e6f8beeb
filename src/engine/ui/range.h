// Range controls: a value between min_value and max_value rounded to step. HSlider moves by
// step (or a sixteenth of the range when step is 0) on "ui_left"/"ui_right" while focused and
// jumps to a click; ProgressBar shows the value as a filled bar.
#pragma once

#include "engine/ui/control.h"

namespace eng {

class Range : public Control {
    ENG_CLASS(Range, Control)
public:
    static void bind(ClassBuilder<Range>& b);
    Signal<double> value_changed;

    double min_value = 0.0;
    double max_value = 100.0;
    double step = 1.0;
    bool rounded = false;
    // The value.
    double get_value() const { return value_; }
    // Clamps and rounds to step; emits value_changed when the value changed.
    void set_value(double v);
    // Sets the value without value_changed.
    void set_value_no_signal(double v);
    // Value as a fraction 0..1 of the range.
    double get_as_ratio() const;

private:
    double value_ = 0.0;
    // The value clamped and rounded to the step.
    double fit(double v) const;
};

class HSlider : public Range {
    ENG_CLASS(HSlider, Range)
public:
    HSlider() { focus_mode = FocusMode::ALL; }
    bool editable = true;
    Vector2 get_minimum_size() const override { return Vector2(16, 8); }
    bool _ui_action(const std::string& action) override;
    void _click(const Vector2& local) override;
    void _draw(Canvas& canvas) override;
};

class ProgressBar : public Range {
    ENG_CLASS(ProgressBar, Range)
public:
    static void bind(ClassBuilder<ProgressBar>& b);
    bool show_percentage = true;
    Vector2 get_minimum_size() const override;
    void _draw(Canvas& canvas) override;
};

}  // namespace eng
