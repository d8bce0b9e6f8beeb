// Timer node: counts down by the tick or frame delta (scaled unless it ignores the time
// scale) while it can process, and emits timeout once when it reaches zero or below; a timer
// that is not one-shot starts again with its wait time.
#pragma once

#include "engine/core/node.h"

namespace eng {

class Timer : public Node {
    ENG_CLASS(Timer, Node)
public:
    enum class ProcessCallback { PHYSICS, IDLE };
    static void bind(ClassBuilder<Timer>& b);
    Timer();

    Signal<> timeout;
    double wait_time = 1.0;
    bool one_shot = false;
    bool autostart = false;
    bool ignore_time_scale = false;
    ProcessCallback process_callback = ProcessCallback::IDLE;

    // Starts (or restarts) with `time` seconds, or with wait_time when time <= 0.
    void start(double time = -1.0);
    void stop();
    bool is_stopped() const { return time_left_ <= 0.0; }
    double get_time_left() const { return time_left_ > 0.0 ? time_left_ : 0.0; }
    bool is_paused() const { return paused_; }
    void set_paused(bool p) { paused_ = p; }
    void set_wait_time(double t) { wait_time = t; }
    double get_wait_time() const { return wait_time; }

    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    double time_left_ = -1.0;
    bool paused_ = false;
    void count(double delta);
};

}  // namespace eng
