// The main loop: input polling, the physics ticks that are due at a fixed 60 per second, one
// frame, then drawing and presenting. Headless runs make every frame exactly one tick of 1/60 s
// on a virtual clock, so a run is reproducible to the tick.
#pragma once

#include <functional>

#include "engine/core/scene_tree.h"

namespace eng {

class MainLoop {
public:
    explicit MainLoop(SceneTree& tree) : tree_(tree) {}

    // Called at the start of every frame with the frame's number; returns false to quit
    // (a closed window). The input backend and input scripts plug in here.
    std::function<bool(uint64_t frame)> poll;
    // Called after the frame's work to draw and present the picture.
    std::function<void()> present;

    // One frame of a fixed-step run: one tick and one frame of exactly 1/60 s.
    void fixed_iteration();
    // One frame of a real-time run, given the real time elapsed since the last call. Runs the
    // ticks that are due (at most MAX_TICKS_PER_FRAME, so a slow frame does not spiral).
    void iteration(double real_delta);
    static constexpr int MAX_TICKS_PER_FRAME = 8;

    // Runs fixed iterations until `frames` have run (0: until quit) or the tree asks to quit.
    // Returns the exit code.
    int run_fixed(uint64_t frames);
    // Runs fixed iterations paced to the tick rate in real time until quit: a window that
    // plays exactly like a headless run.
    int run_paced();
    // Runs in real time until quit; `frame_cap` limits frames per second (0: none).
    int run_realtime(double frame_cap = 0.0);

    uint64_t frames_run() const { return frames_; }
    // Frames per second over the last second of a real-time run.
    double fps() const { return fps_; }

private:
    SceneTree& tree_;
    uint64_t frames_ = 0;
    double accumulator_ = 0.0;
    double fps_ = 0.0;
    bool stop_ = false;
    bool begin_frame();
};

}  // namespace eng
