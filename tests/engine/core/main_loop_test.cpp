#include "engine/core/main_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

using namespace eng;

namespace eng {
// Counts the ticks and frames it is stepped through.
class StepCounter : public Node {
    ENG_CLASS(StepCounter, Node)
public:
    static void bind(ClassBuilder<StepCounter>&) {}
    int ticks = 0;
    int frames = 0;
    int most_ticks_in_a_frame = 0;
    int ticks_this_frame = 0;
    void _physics_process(double) override { ++ticks, ++ticks_this_frame; }
    void _process(double) override {
        ++frames;
        most_ticks_in_a_frame = std::max(most_ticks_in_a_frame, ticks_this_frame);
        ticks_this_frame = 0;
    }
};
ENG_REGISTER(StepCounter)
}  // namespace eng

namespace {

// A real-time run of `seconds` on a made-up clock: drawing a frame costs `draw` seconds (plus
// `jitter` on every other frame), and every other sleep overshoots by `oversleep`.
struct PacedRun {
    double interval, draw, jitter = 0.0, oversleep = 0.0, seconds = 3.0;
    int sleeps = 0;
    double longest_sleep_past_deadline = 0.0;  // how far a sleep runs past one interval after the last frame began
    double last_timer_fired_at = -1.0;
    uint64_t frames = 0;

    void run() {
        SceneTree tree;
        tree.set_root(std::make_unique<Node>());
        auto* counter = new StepCounter();
        tree.get_root()->add_child(counter);
        counter->set_process(true);
        counter->set_physics_process(true);
        double t = 100.0;
        double frame_began = t;
        auto timer = tree.create_timer(2.0, true, true);
        timer->timeout.connect([&] { last_timer_fired_at = t - 100.0; });
        MainLoop loop(tree);
        loop.clock = [&] { return t; };
        loop.sleep = [&](double s) {
            ++sleeps;
            longest_sleep_past_deadline = std::max(longest_sleep_past_deadline, t + s - (frame_began + interval));
            t += s + (sleeps % 2 ? oversleep : 0.0);
        };
        loop.frame_interval = [&] { return interval; };
        loop.poll = [&](uint64_t) {
            frame_began = t;
            return t - 100.0 < seconds;
        };
        loop.present = [&] { t += draw + (loop.frames_run() % 2 ? jitter : 0.0); };
        loop.run_realtime();
        frames = loop.frames_run();
        ticks = counter->ticks;
        tick_peak = counter->most_ticks_in_a_frame;
    }
    int ticks = 0, tick_peak = 0;
};

}  // namespace

TEST(MainLoopPacing, TicksFollowTheClockAndFramesTheInterval) {
    struct Case {
        const char* what;
        PacedRun run;
        double fps;  // frames per second expected
    } cases[] = {
        {"vsync at 60, cheap frames", {1.0 / 60, 0.001}, 60},
        {"vsync at 60, frames with jitter and late wake-ups", {1.0 / 60, 0.0008, 0.0012, 0.0015}, 60},
        {"frames slower than a tick", {1.0 / 60, 0.030}, 1 / 0.030},
        {"cap at 144", {1.0 / 144, 0.001}, 144},
        {"no limit", {0.0, 0.002}, 500},
    };
    for (auto& c : cases) {
        c.run.run();
        SCOPED_TRACE(c.what);
        // 60 ticks a second whatever the frame rate: the physics timer of 2 s fires on time.
        // (The frame under way when the run stops has not ticked yet.)
        EXPECT_NEAR(c.run.ticks, 60 * c.run.seconds, 1.0 + c.run.draw * 60);
        EXPECT_NEAR(c.run.last_timer_fired_at, 2.0, 0.035);
        EXPECT_NEAR(double(c.run.frames) / c.run.seconds, c.fps, c.fps * 0.02);
        EXPECT_LE(c.run.longest_sleep_past_deadline, 1e-9);  // never sleeps past the next frame
        if (c.run.interval == 0.0) {
            EXPECT_EQ(c.run.sleeps, 0);
        }
        // Frames drawn at the tick rate get one tick each, even with jitter.
        if (c.run.interval == 1.0 / 60 && c.run.draw < 0.01) {
            EXPECT_EQ(c.run.tick_peak, 1);
        }
    }
}
