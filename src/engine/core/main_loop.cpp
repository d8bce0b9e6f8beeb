#include "engine/core/main_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace eng {

MainLoop::MainLoop(SceneTree& tree) : tree_(tree) {
    clock = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    sleep = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
}

bool MainLoop::begin_frame() {
    if (poll && !poll(frames_)) stop_ = true;
    return !stop_;
}

void MainLoop::fixed_iteration() {
    if (!begin_frame()) return;
    tree_.physics_step(SceneTree::TICK);
    ++ticks_;
    tree_.process_step(SceneTree::TICK);
    if (present) present();
    ++frames_;
}

void MainLoop::iteration(double real_delta) {
    if (!begin_frame()) return;
    accumulator_ += real_delta;
    int ticks = 0;
    // A tick is taken up to TICK_SLACK early (the accumulator then runs a little below zero),
    // so frames drawn at the tick rate with a little jitter get exactly one tick each instead
    // of none, then two. The accumulator stays within [-TICK_SLACK, TICK), so over any stretch
    // of time the ticks still follow the clock at exactly 60 a second.
    while (accumulator_ >= SceneTree::TICK - TICK_SLACK && ticks < MAX_TICKS_PER_FRAME) {
        tree_.physics_step(SceneTree::TICK);
        accumulator_ -= SceneTree::TICK;
        ++ticks;
    }
    ticks_ += uint64_t(ticks);
    if (ticks == MAX_TICKS_PER_FRAME) accumulator_ = 0.0;
    tree_.process_step(real_delta);
    if (present) present();
    ++frames_;
}

int MainLoop::run_fixed(uint64_t frames) {
    while (!stop_ && !tree_.is_quit_requested() && (frames == 0 || frames_ < frames)) fixed_iteration();
    return tree_.get_exit_code();
}

int MainLoop::run_paced() {
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    const auto tick = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(SceneTree::TICK));
    while (!stop_ && !tree_.is_quit_requested()) {
        fixed_iteration();
        next += tick;
        // A frame that came late does not make the next ones hurry.
        if (clock::now() > next + tick) next = clock::now();
        std::this_thread::sleep_until(next);
    }
    return tree_.get_exit_code();
}

int MainLoop::run_realtime() {
    double last = clock();
    double due = last;  // when the next frame may start
    double fps_start = last;
    uint64_t fps_frames = 0;
    while (!stop_ && !tree_.is_quit_requested()) {
        double interval = frame_interval ? std::max(0.0, frame_interval()) : 0.0;
        double now = clock();
        if (interval > 0.0 && now < due) {
            // Sleep only for what is left; a sleep that returns early just leaves a shorter
            // wait for the next round.
            sleep(due - now);
            now = clock();
            if (now < due) continue;
        }
        // The next deadline follows this one; one that has already passed (a slow frame, a
        // busy machine) starts the count again from now instead of drawing a burst.
        due = interval > 0.0 && due + interval > now ? due + interval : now + interval;
        iteration(std::min(now - last, 0.25));
        last = now;
        ++fps_frames;
        if (now - fps_start >= 1.0) {
            fps_ = double(fps_frames) / (now - fps_start);
            tree_.set_frames_per_second(fps_);
            fps_frames = 0;
            fps_start = now;
        }
    }
    return tree_.get_exit_code();
}

}  // namespace eng
