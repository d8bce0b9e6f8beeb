#include "engine/core/main_loop.h"

#include <chrono>
#include <thread>

namespace eng {

bool MainLoop::begin_frame() {
    if (poll && !poll(frames_)) stop_ = true;
    return !stop_;
}

void MainLoop::fixed_iteration() {
    if (!begin_frame()) return;
    tree_.physics_step(SceneTree::TICK);
    tree_.process_step(SceneTree::TICK);
    if (present) present();
    ++frames_;
}

void MainLoop::iteration(double real_delta) {
    if (!begin_frame()) return;
    accumulator_ += real_delta;
    int ticks = 0;
    while (accumulator_ >= SceneTree::TICK && ticks < MAX_TICKS_PER_FRAME) {
        tree_.physics_step(SceneTree::TICK);
        accumulator_ -= SceneTree::TICK;
        ++ticks;
    }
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

int MainLoop::run_realtime(double frame_cap) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    auto fps_start = last;
    uint64_t fps_frames = 0;
    while (!stop_ && !tree_.is_quit_requested()) {
        auto now = clock::now();
        double delta = std::chrono::duration<double>(now - last).count();
        last = now;
        iteration(std::min(delta, 0.25));
        ++fps_frames;
        double since = std::chrono::duration<double>(clock::now() - fps_start).count();
        if (since >= 1.0) {
            fps_ = double(fps_frames) / since;
            tree_.set_frames_per_second(fps_);
            fps_frames = 0;
            fps_start = clock::now();
        }
        if (frame_cap > 0.0) {
            auto next = now + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / frame_cap));
            std::this_thread::sleep_until(next);
        }
    }
    return tree_.get_exit_code();
}

}  // namespace eng
