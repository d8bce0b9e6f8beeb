/*
 * Checks tweens by stepping a scene tree at a fixed rate and comparing node properties after a
 * known number of frames. A tween is created from a node, given its steps, and then advanced by
 * the tree alone, so nothing changes until frames() is called. The tests cover the curves' end
 * points, the order of steps, pausing, the death of the bound node and looping.
 */
#include <gtest/gtest.h>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"

using namespace eng;

static void frames(SceneTree& t, int n) {
    for (int i = 0; i < n; ++i) {
        t.physics_step();
        t.process_step(SceneTree::TICK);
    }
}

TEST(Tweens, EndExactlyOnTheFinalValueForEveryCurve) {
    const TransitionType all[] = {TransitionType::LINEAR, TransitionType::SINE,  TransitionType::QUINT,
                                  TransitionType::QUART,  TransitionType::QUAD,  TransitionType::EXPO,
                                  TransitionType::ELASTIC, TransitionType::CUBIC, TransitionType::CIRC,
                                  TransitionType::BOUNCE, TransitionType::BACK,  TransitionType::SPRING};
    const EaseType eases[] = {EaseType::IN, EaseType::OUT, EaseType::IN_OUT, EaseType::OUT_IN};
    for (auto tr : all)
        for (auto e : eases) {
            EXPECT_NEAR(tween_ease(tr, e, 0.0), 0.0, 1e-9) << int(tr) << "/" << int(e);
            EXPECT_NEAR(tween_ease(tr, e, 1.0), 1.0, 1e-9) << int(tr) << "/" << int(e);
            SceneTree tree;
            auto* n = tree.get_root()->add_child(new Node2D());
            auto tw = n->create_tween();
            // 0.37 s is 22.2 frames, so the end falls between two frames and the last step
            // overshoots it. Thirty frames are enough to finish.
            tw->tween_property(n, "position", Vector2(17.3, -4.1), 0.37).set_trans(tr).set_ease(e);
            frames(tree, 30);
            // Compared exactly, although the curve itself may miss 1 by up to 1e-9: the node has
            // to land on the target, not on an interpolated value close to it.
            EXPECT_EQ(n->get_position(), Vector2(17.3, -4.1));
        }
}

TEST(Tweens, SequenceParallelRelativeAndCallbacks) {
    SceneTree tree;
    auto* n = tree.get_root()->add_child(new Node2D());
    std::vector<std::string> log;
    auto tw = n->create_tween();
    tw->tween_property(n, "position:x", 10.0, 0.5);
    // Joins the step before it, so x and y start together and the step lasts as long as its longer
    // part, 0.5 s.
    tw->parallel().tween_property(n, "position:y", 5.0, 0.25);
    tw->tween_callback([&] { log.push_back("after first step " + std::to_string(tree.get_process_frames())); });
    // Relative to where x stands when this step begins: 10 + 6 = 16, which the last position check
    // expects.
    tw->tween_property(n, "position:x", 6.0, 0.1).as_relative();
    int finished = 0;
    tw->finished.connect([&] { ++finished; });
    // Fifteen frames are 0.25 s: y is done, x is still on its way.
    frames(tree, 15);
    EXPECT_EQ(n->get_position().y, 5.0);
    EXPECT_LT(n->get_position().x, 10.0);
    frames(tree, 16);
    // A step that ends exactly on a frame hands over no time: the callback runs next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"after first step 31"}));
    // Forty frames in all: 30 for the first step, one more for the callback, and the rest covers
    // the final 0.1 s.
    frames(tree, 9);
    EXPECT_EQ(n->get_position(), Vector2(16.0, 5.0));
    EXPECT_EQ(finished, 1);
}

TEST(Tweens, BoundTweenPausesWithItsNodeAndDiesWithIt) {
    SceneTree tree;
    auto* n = tree.get_root()->add_child(new Node2D());
    auto tw = n->create_tween();
    tw->tween_property(n, "rotation", 1.0, 1.0);
    tree.set_pause(true);
    frames(tree, 30);
    EXPECT_EQ(n->get_rotation(), 0.0);
    tree.set_pause(false);
    frames(tree, 30);
    // Half of the one-second turn has run since the pause ended; the limit of 0.4 leaves some
    // slack.
    EXPECT_GT(n->get_rotation(), 0.4);
    n->queue_free();
    frames(tree, 1);
    EXPECT_FALSE(tw->is_valid());
    frames(tree, 60);  // must not touch the freed node (the sanitizer would see it)
}

TEST(Tweens, LoopsAndIntervals) {
    SceneTree tree;
    auto* n = tree.get_root()->add_child(new Node2D());
    int loops = 0;
    auto tw = n->create_tween();
    tw->set_loops(3);
    tw->tween_interval(0.1);
    tw->loop_finished.connect([&](int) { ++loops; });
    // Three loops of 0.1 s need about 18 frames. The remaining ones would expose a fourth loop.
    frames(tree, 60);
    EXPECT_EQ(loops, 3);
    EXPECT_FALSE(tw->is_valid());
}
