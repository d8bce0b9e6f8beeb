// Timers of entities: TimerSprite draws a 7-step countdown dial of any numeric property (of
// Global, of its owner or of a timer) and warns once per crossing of its threshold;
// TimerStarter starts the timers under it when the level starts, and again at every play-test
// start of the level editor.
#pragma once

#include "engine/core/timer.h"
#include "engine/render/sprite2d.h"

namespace kestrin {

class TimerSprite : public eng::Sprite2D {
    ENG_CLASS(TimerSprite, eng::Sprite2D)
public:
    enum ObjectKind { GLOBAL, PLAYER, TIMER };
    static constexpr int FRAMES = 7;
    static void bind(eng::ClassBuilder<TimerSprite>& b);
    TimerSprite();

    double max_value = 1.0;
    std::string value_name;
    ObjectKind object = GLOBAL;
    eng::ObjectRef<eng::Timer> timer;
    double warn_threshold = 0.7;
    bool can_warn = false;

    // How empty the dial is for a value: 0 at max_value, 1 at 0 and below (0 too when
    // max_value is 0 or the value is no number).
    static double fill_of(double value, double max_value);
    // The frame shown for a fill: 0 full time left, 6 none.
    static int frame_of(double fill);
    // Reads the value, sets frame and the parent's visibility, and warns (the frame step).
    void update_dial();

    void _ready() override;
    void _process(double delta) override;

private:
    eng::Object* source() const;
};

class TimerStarter : public eng::Node {
    ENG_CLASS(TimerStarter, eng::Node)
public:
    static void bind(eng::ClassBuilder<TimerStarter>& b);
    // Starts every child timer.
    void start_timers();
    void _ready() override;
};

}  // namespace kestrin
