// The main loop: input polling, the physics ticks that are due at a fixed 60 per second, one
// frame, then drawing and presenting. Headless runs make every frame exactly one tick of 1/60 s
// on a virtual clock, so a run is reproducible to the tick.
//
// A real-time run is paced by deadlines: ticks follow the clock (so the game runs at 60 ticks
// a second whether a frame takes 1 ms or 40 ms), and frames are held to the interval the
// display asks for (the refresh period with vsync on, the frame cap) by sleeping until the
// next frame is due, never longer. A frame that comes late moves the next deadline on rather
// than drawing a burst to catch up.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/scene_tree.h"

namespace eng {

class MainLoop {
public:
    explicit MainLoop(SceneTree& tree);

    // Called at the start of every frame with the frame's number; returns false to quit
    // (a closed window). The input backend and input scripts plug in here.
    std::function<bool(uint64_t frame)> poll;
    // Called after the frame's work to draw and present the picture.
    std::function<void()> present;
    // The shortest time between two frames of a real-time run, in seconds (0: no limit);
    // asked every frame, so settings changed in game take effect at once.
    std::function<double()> frame_interval;
    // The clock (seconds, steadily rising) and the sleep of a real-time run. The system's by
    // default; tests give a clock of their own.
    std::function<double()> clock;
    std::function<void(double seconds)> sleep;

    // One frame of a fixed-step run: one tick and one frame of exactly 1/60 s.
    void fixed_iteration();
    // One frame of a real-time run, given the real time elapsed since the last call. Runs the
    // ticks that are due (at most MAX_TICKS_PER_FRAME, so a slow frame does not spiral).
    void iteration(double real_delta);
    static constexpr int MAX_TICKS_PER_FRAME = 8;
    static constexpr double TICK_SLACK = 0.002;  // seconds

    // Runs fixed iterations until `frames` have run (0: until quit) or the tree asks to quit.
    // Returns the exit code.
    int run_fixed(uint64_t frames);
    // Runs fixed iterations paced to the tick rate in real time until quit: a window that
    // plays exactly like a headless run.
    int run_paced();
    // Runs in real time until quit. Returns the exit code.
    int run_realtime();

    uint64_t frames_run() const { return frames_; }
    uint64_t ticks_run() const { return ticks_; }
    // Frames per second over the last second of a real-time run.
    double fps() const { return fps_; }

private:
    SceneTree& tree_;
    uint64_t frames_ = 0;
    uint64_t ticks_ = 0;
    double accumulator_ = 0.0;
    double fps_ = 0.0;
    bool stop_ = false;
    bool begin_frame();
};

}  // namespace eng
