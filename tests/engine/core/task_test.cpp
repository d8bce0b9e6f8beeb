/*
 * Checks coroutine tasks that are started on a node and resumed by the scene tree, by a signal or
 * by a tween. Each test adds an Owner to a fresh tree, starts tasks on it and steps time by hand
 * with frame(), so wake-ups can be pinned to exact frame numbers. The tasks report through logs
 * and flags held by the test. Freeing the owner, from outside or from the task itself, must end
 * its tasks without resuming them.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/core/tween.h"

using namespace eng;

namespace {
struct Owner : Node {
    Signal<int> hit;
};

// The coroutine keeps its own copy of name but just a reference to log, so the log has to outlive
// each resumption.
Task sleeper(std::vector<std::string>& log, std::string name, double seconds, bool real) {
    log.push_back(name + " sleeps");
    if (real)
        co_await wait_real(seconds);
    else
        co_await wait(seconds);
    log.push_back(name + " wakes");
}

int tick_of(SceneTree& t) { return int(t.get_process_frames()); }

// One frame of the headless loop: one tick, one frame.
void frame(SceneTree& t) {
    // The tick goes first, so a task that waits for a tick and then for a frame gets through both
    // in one call.
    t.physics_step();
    t.process_step(SceneTree::TICK);
}
}  // namespace

TEST(Tasks, RunAtOnceUpToTheFirstWait) {
    SceneTree tree;
    auto* o = tree.get_root()->add_child(new Owner());
    std::vector<std::string> log;
    // No frame is stepped in this test: start itself has to run the body up to its first wait.
    o->start(sleeper(log, "a", 0.1, false));
    EXPECT_EQ(log, (std::vector<std::string>{"a sleeps"}));
}

TEST(Tasks, GameTimeStopsWhilePausedRealTimeDoesNot) {
    SceneTree tree;
    auto* o = tree.get_root()->add_child(new Owner());
    std::vector<std::string> log;
    o->start(sleeper(log, "game", 0.5, false));
    o->start(sleeper(log, "real", 0.5, true));
    tree.set_pause(true);
    // Sixty frames make one second, well past both half-second waits, yet only the real-time one
    // may end.
    for (int i = 0; i < 60; ++i) frame(tree);
    EXPECT_EQ(log, (std::vector<std::string>{"game sleeps", "real sleeps", "real wakes"}));
    tree.set_pause(false);
    // Thirty frames supply the 0.5 s of game time, none of which was used up during the pause.
    for (int i = 0; i < 30; ++i) frame(tree);
    EXPECT_EQ(log.back(), "game wakes");
}

TEST(Tasks, WakeOnTheExactFrameInTheOrderTheySlept) {
    SceneTree tree;
    auto* o = tree.get_root()->add_child(new Owner());
    std::vector<std::string> log;
    std::vector<int> wake_frames;
    // The captures live in the closure, not in the coroutine's frame, so the lambda must stay
    // alive as long as its tasks. Calling a temporary lambda here would leave them dangling.
    auto task = [&](std::string name, double s) -> Task {
        co_await wait(s);
        log.push_back(name);
        wake_frames.push_back(tick_of(tree));
    };
    o->start(task("first", 0.5));
    frame(tree);  // 1/60 later, a task that sleeps 29/60 is due on the same frame
    o->start(task("second", 29.0 / 60.0));
    o->start(task("third", 29.0 / 60.0));
    for (int i = 0; i < 40; ++i) frame(tree);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
    // The first is due at 0.5 * 60 = frame 30, the others at 1 + 29 = 30. A rounding error in
    // adding up the steps would move one of them to a neighbouring frame.
    EXPECT_EQ(wake_frames, (std::vector<int>{30, 30, 30}));
}

TEST(Tasks, OwnerFreedMidWaitNeverResumes) {
    SceneTree tree;
    auto* o = tree.get_root()->add_child(new Owner());
    bool resumed = false;
    std::vector<std::string> log;
    auto inner = [&]() -> Task {
        co_await wait(0.1);
        resumed = true;
    };
    auto outer = [&]() -> Task {
        co_await inner();
        resumed = true;
    };
    o->start(outer());
    o->start(sleeper(log, "s", 0.1, false));
    // The two are outer and the sleeper; inner, which outer is awaiting, is not counted
    // separately.
    EXPECT_EQ(tree.tasks().active_count(), 2u);
    o->queue_free();
    // Twenty frames go well past the 0.1 s waits, so a task that survived its owner would have
    // shown itself.
    for (int i = 0; i < 20; ++i) frame(tree);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(tree.tasks().active_count(), 0u);
}

TEST(Tasks, TaskThatFreesItsOwnerStopsCleanly) {
    SceneTree tree;
    auto* o = tree.get_root()->add_child(new Owner());
    int after = 0;
    auto t = [&](Node* self) -> Task {
        co_await next_frame();
        self->free();  // destroys this task; nothing after the next wait may run
        co_await next_frame();
        ++after;
    };
    o->start(t(o));
    for (int i = 0; i < 5; ++i) frame(tree);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(tree.tasks().active_count(), 0u);
}

TEST(Tasks, SignalsFramesTicksAndTweens) {
    SceneTree tree;
    auto* o = tree.get_root()->add_child(new Owner());
    std::vector<std::string> log;
    int got = 0;
    auto t = [&]() -> Task {
        got = co_await signal_of(o->hit);
        log.push_back("hit");
        co_await next_tick();
        log.push_back("tick " + std::to_string(tree.get_physics_frames()));
        co_await next_frame();
        log.push_back("frame " + std::to_string(tree.get_process_frames()));
        auto tw = o->create_tween();
        tw->tween_interval(0.1);
        co_await wait_for(tw);
        log.push_back("tween");
    };
    o->start(t());
    EXPECT_TRUE(log.empty());
    o->hit.emit(7);
    // No frame has run since the emit, so the emit itself resumed the task and handed over the
    // value.
    EXPECT_EQ(got, 7);
    frame(tree);
    EXPECT_EQ(log, (std::vector<std::string>{"hit", "tick 1", "frame 1"}));
    // The 0.1 s interval takes about six frames; ten leave room for the tween to start and for the
    // task to wake.
    for (int i = 0; i < 10; ++i) frame(tree);
    EXPECT_EQ(log.back(), "tween");
}
