/*
 * Implements a countdown node whose run state is time_left_: above zero it runs, otherwise it is
 * stopped. Both process callbacks lead to count(), and process_callback decides which of them
 * counts.
 */
#include "engine/core/timer.h"

#include "engine/core/scene_tree.h"

namespace eng {

ENG_REGISTER(Timer)

// See the tree timers: n/60 seconds fire on tick n.
static constexpr double TIMER_EPSILON = 1e-6;

void Timer::bind(ClassBuilder<Timer>& b) {
    b.property("wait_time", &Timer::wait_time, PropertyHint::RANGE, "0.001,4096");
    b.property("one_shot", &Timer::one_shot);
    b.property("autostart", &Timer::autostart);
    b.property("ignore_time_scale", &Timer::ignore_time_scale);
    b.property("process_callback", &Timer::process_callback, PropertyHint::ENUM, "Physics,Idle");
    b.property("paused", &Timer::is_paused, &Timer::set_paused);
    b.method("start", &Timer::start, {-1.0});
    b.method("stop", &Timer::stop);
    b.method("is_stopped", &Timer::is_stopped);
    b.method("get_time_left", &Timer::get_time_left);
    b.signal("timeout", &Timer::timeout);
}

Timer::Timer() {
    set_process(true);
    set_physics_process(true);
}

void Timer::_ready() {
    if (autostart) start();
}

void Timer::start(double time) { time_left_ = time > 0.0 ? time : wait_time; }

void Timer::stop() { time_left_ = -1.0; }

void Timer::count(double delta) {
    if (paused_ || time_left_ <= 0.0) return;
    if (ignore_time_scale && get_tree()) delta = get_tree()->get_unscaled_delta();
    time_left_ -= delta;
    if (time_left_ <= TIMER_EPSILON) {
        // A repeating timer carries its overshoot: with wait_time 0.5, a count that ends at -0.006
        // goes on from 0.494. If the overshoot is larger than wait_time, the floor of two epsilons
        // keeps the timer running instead of leaving it stopped.
        if (one_shot)
            time_left_ = -1.0;
        else
            time_left_ = std::max(time_left_ + wait_time, TIMER_EPSILON * 2);
        // Emitted last, so that a start() or stop() called by a handler is not overwritten.
        timeout.emit();
    }
}

void Timer::_process(double delta) {
    if (process_callback == ProcessCallback::IDLE) count(delta);
}

void Timer::_physics_process(double delta) {
    if (process_callback == ProcessCallback::PHYSICS) count(delta);
}

}  // namespace eng
