/*
 * Drives character bodies through small hand-built worlds and checks where they end up, which
 * contact flags they report and what is left of their velocity. A typical test places boxes and
 * bodies in a World, gives the bodies an on_tick callback that sets velocity and calls
 * move_and_slide, then advances with w.tick and compares the results with numbers worked out for
 * 60 ticks a second. The callbacks hold references to locals of the test, so those locals have to
 * live for as long as the world ticks. Collision queries without motion, and errors caught through
 * a replaced log sink, are checked as well. The y axis points down, so feet resting on a floor top
 * at y = 0 put a 16 px tall body at y = -8.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/scene/packed_scene.h"
#include "physics_test_util.h"

namespace eng {
namespace {

using test::ScriptedBody;
using test::World;

using test::walk_right;

TEST(CharacterBody, WalkingOnSeparateCellsKeepsTheWholeDistance) {
    World w;
    w.cell_floor(-2, 20);
    auto* b = w.body(Vector2(8, -8), Vector2(14, 16));
    std::vector<double> vx, x;
    bool always_floor = true, ever_wall = false, vy_zero = true;
    b->on_tick = [&](ScriptedBody& s) {
        walk_right(s);
        vx.push_back(s.velocity.x);
        // Distance travelled from the start at x = 8, not the position itself.
        x.push_back(s.get_position().x - 8.0);
        // These three flags gather over the whole walk, so a single bad tick at a joint between
        // two floor cells is enough to fail the test, even if the body recovers by the end.
        always_floor &= s.is_on_floor();
        ever_wall |= s.is_on_wall();
        vy_zero &= s.velocity.y == 0.0;
    };
    w.tick(40);
    ASSERT_EQ(vx.size(), 40u);
    // The speed after tick n is 4 + 4n until it reaches 96: 8 at tick 1, 44 at tick 10, 92 at tick
    // 22, and 96 from tick 23 on.
    const std::pair<int, double> speeds[] = {{1, 8}, {2, 12}, {10, 44}, {22, 92}, {23, 96}, {40, 96}};
    for (auto [tick, v] : speeds) EXPECT_DOUBLE_EQ(vx[size_t(tick - 1)], v) << "tick " << tick;
    // The first 23 speeds add up to 4 * 23 + 4 * 276 = 1196, and a tick moves the body by speed /
    // 60. The 17 ticks left at 96 add 1632, which gives the 2828 below. A body that lost motion at
    // a cell joint would fall short of both sums.
    EXPECT_NEAR(x[22], 1196.0 / 60.0, 1e-9);  // 19.933
    EXPECT_NEAR(x[39], 2828.0 / 60.0, 1e-9);  // 47.133
    EXPECT_TRUE(always_floor);
    EXPECT_FALSE(ever_wall);
    EXPECT_TRUE(vy_zero);
    EXPECT_NEAR(b->get_position().y, -8.0, 1e-6);
}

TEST(CharacterBody, LandingAndCeilingZeroTheVerticalSpeed) {
    World w;
    w.cell_floor(-2, 6);
    w.box(Vector2(40, -60), Vector2(16, 16));  // a block above the second body
    auto* faller = w.body(Vector2(8, -40), Vector2(14, 16));
    auto* jumper = w.body(Vector2(40, -20), Vector2(14, 16));
    jumper->velocity = Vector2(0, -300);
    // One counter serves both callbacks, and only the faller advances it. The jumper's expected
    // tick 5 therefore relies on the faller, which was added first, having its step first within a
    // tick.
    int landed_tick = -1, bumped_tick = -1, tick = 0;
    faller->on_tick = [&](ScriptedBody& s) {
        ++tick;
        s.velocity.y = std::min(s.velocity.y + 25.0, 280.0);
        s.move_and_slide();
        if (s.is_on_floor() && landed_tick < 0) {
            landed_tick = tick;
            EXPECT_EQ(s.velocity.y, 0.0);
            EXPECT_NEAR(s.get_position().y, -8.0, 1e-6);
        }
    };
    // No gravity is added here. Once the bump has zeroed the speed, the body hangs at y = -44 and
    // its later slides touch nothing.
    jumper->on_tick = [&](ScriptedBody& s) {
        s.move_and_slide();
        if (s.is_on_ceiling() && bumped_tick < 0) {
            bumped_tick = tick;
            EXPECT_EQ(s.velocity.y, 0.0);
            EXPECT_NEAR(s.get_position().y, -44.0, 1e-6);  // head against the block's bottom at -52
        }
    };
    w.tick(30);
    // Falling 32 px at 25, 50, 75... px/s takes 12 ticks (25 * 78 / 60 = 32.5 px); rising 24 px
    // at 300 px/s takes 5.
    EXPECT_EQ(landed_tick, 12);
    EXPECT_EQ(bumped_tick, 5);
    EXPECT_FALSE(jumper->is_on_ceiling());  // the flags hold only for the last slide
}

// The same wall is hit at 96 px/s, or 1.6 px a tick, once by a body pushed onto a floor and once
// by a body rising freely. The gap is 5 px: the wall face is at x = 32 and the body's right side
// at 20 + 7 = 27, so the hit comes on the fourth tick and the body stops at x = 25.
TEST(CharacterBody, WallStopsMotionAndReportsItsNormal) {
    struct Case {
        const char* name;
        bool floor;
        double expect_vx;
    };
    // On the floor the velocity is kept (callers test is_on_wall); in the air the part into the
    // wall goes.
    for (const Case& c : {Case{"on floor", true, 96.0}, Case{"in air", false, 0.0}}) {
        SCOPED_TRACE(c.name);
        World w;
        if (c.floor) w.cell_floor(-2, 6);
        w.box(Vector2(40, -8), Vector2(16, 16));  // wall face at x = 32
        auto* b = w.body(Vector2(20, -8), Vector2(14, 16));
        b->velocity = Vector2(96, c.floor ? 0 : -120);
        bool hit = false;
        b->on_tick = [&](ScriptedBody& s) {
            // On the floor, the downward push gives every slide a floor contact to report. In the
            // air nothing is added, so the upward -120 must come through the wall hit unchanged.
            s.velocity.y += c.floor ? 25.0 : 0.0;
            s.move_and_slide();
            if (s.is_on_wall() && !hit) {
                hit = true;
                // The normal points out of the wall towards the body, so a wall on the right gives
                // -1 in x.
                EXPECT_EQ(s.get_wall_normal(), Vector2(-1, 0));
                EXPECT_NEAR(s.get_position().x, 25.0, 1e-6);
                EXPECT_DOUBLE_EQ(s.velocity.x, c.expect_vx);
                if (!c.floor) {
                    EXPECT_DOUBLE_EQ(s.velocity.y, -120.0);
                }
                EXPECT_EQ(s.is_on_floor(), c.floor);
            }
        };
        w.tick(12);
        EXPECT_TRUE(hit);
        // The rising body climbs 2 px a tick, so after eight ticks its feet are level with the
        // wall's top at y = -16. It stays at x = 25 after that only because the hit took away its
        // horizontal speed.
        EXPECT_NEAR(b->get_position().x, 25.0, 1e-6);
    }
}

// With up_direction set to (0, 1), a surface whose normal points down counts as floor and one
// whose normal points up counts as ceiling. Two bodies pressed against opposite surfaces check
// both halves of the swap in one world.
TEST(CharacterBody, InvertedUpDirectionSwapsFloorAndCeiling) {
    World w;
    w.box(Vector2(0, -40), Vector2(64, 16));  // ceiling, bottom at -32
    w.cell_floor(-2, 4);
    auto* up_side = w.body(Vector2(0, -24), Vector2(14, 16));  // head at the ceiling
    auto* down_side = w.body(Vector2(16, -8), Vector2(14, 16));
    for (ScriptedBody* b : {up_side, down_side}) b->up_direction = Vector2(0, 1);
    up_side->on_tick = [](ScriptedBody& s) {
        // The speed would build up from tick to tick, but landing on the inverted floor clears it
        // each time, which is why it is exactly 0 at the end.
        s.velocity.y -= 25.0;  // gravity points up
        s.move_and_slide();
    };
    down_side->on_tick = [](ScriptedBody& s) {
        s.velocity.y = 25.0;
        s.move_and_slide();
    };
    w.tick(3);
    EXPECT_TRUE(up_side->is_on_floor());
    EXPECT_FALSE(up_side->is_on_ceiling());
    EXPECT_EQ(up_side->velocity.y, 0.0);
    EXPECT_EQ(up_side->get_floor_normal(), Vector2(0, 1));
    EXPECT_TRUE(down_side->is_on_ceiling());
    EXPECT_FALSE(down_side->is_on_floor());
}

// Each case runs for 20 ticks in a world of its own. Falling, the feet have 22 px to go and arrive
// on tick 10 (25 * 55 / 60 = 22.9 px). The other two move 400 / 60 = 6.67 px a tick, about 133 px
// in all, which takes them right through the platform.
TEST(CharacterBody, OneWayPlatformStopsOnlyFromAbove) {
    enum Outcome { LANDS, PASSES_UP, PASSES_SIDEWAYS };
    struct Case {
        const char* name;
        Vector2 start, velocity;
        bool gravity;
        Outcome outcome;
    };
    // The platform spans x 0..64, top at y = 0.
    const Case cases[] = {
        {"from above", {32, -30}, {0, 0}, true, LANDS},
        {"from below", {32, 30}, {0, -400}, false, PASSES_UP},
        {"from the side", {-20, 4}, {400, 0}, false, PASSES_SIDEWAYS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.box(Vector2(32, 8), Vector2(64, 16), true);
        auto* b = w.body(c.start, Vector2(14, 16));
        b->velocity = c.velocity;
        bool ever_blocked = false;
        b->on_tick = [&](ScriptedBody& s) {
            if (c.gravity) s.velocity.y = std::min(s.velocity.y + 25.0, 280.0);
            s.move_and_slide();
            // Floor contact is left out on purpose, since landing is the wanted outcome of the
            // first case. Wall or ceiling contact is wrong in all three.
            ever_blocked |= s.is_on_wall() || s.is_on_ceiling();
        };
        w.tick(20);
        EXPECT_FALSE(ever_blocked);
        EXPECT_EQ(b->is_on_floor(), c.outcome == LANDS);
        switch (c.outcome) {
            case LANDS:
                EXPECT_NEAR(b->get_position().y, -8.0, 1e-6);
                break;
            case PASSES_UP:
                EXPECT_LT(b->get_position().y, -8.0);
                break;
            case PASSES_SIDEWAYS:
                // Past the platform's right edge at 64 by more than half the body's width, so the
                // body has left it completely.
                EXPECT_GT(b->get_position().x, 64.0 + 7.0);
                break;
        }
    }
}

TEST(CharacterBody, CarriedByAnimatableBodyButNotByTeleport) {
    World w;
    auto* plat = w.box<test::ScriptedPlatform>(Vector2(0, 8), Vector2(64, 16));
    const Vector2 step(1.5, 0.75);  // right and down
    bool moving = true;
    plat->on_tick = [&](test::ScriptedPlatform& p) {
        if (moving) p.set_position(p.get_position() + step);
    };
    plat->set_physics_process(true);
    auto* b = w.body(Vector2(0, -8), Vector2(14, 16));
    int off_floor = 0, ticks = 0;
    b->on_tick = [&](ScriptedBody& s) {
        s.velocity.y = std::min(s.velocity.y + 25.0, 280.0);
        s.move_and_slide();
        // The first slide is not counted; from the second tick on, the body has to report floor on
        // every tick although the platform keeps sinking away under it.
        if (++ticks > 1 && !s.is_on_floor()) ++off_floor;
    };
    w.tick(21);
    EXPECT_EQ(off_floor, 0);
    // The body follows the platform's displacement one tick behind (it is carried by the
    // displacement the platform made in the last tick).
    EXPECT_DOUBLE_EQ(plat->get_velocity().x, 90.0);
    // The platform is one step of 1.5 px ahead, so the difference is negative.
    EXPECT_NEAR(b->get_position().x - plat->get_position().x, -step.x, 1e-9);
    // The platform's top minus the body's feet. The platform has already made its latest step
    // down, so the gap is that one step of 0.75 px.
    EXPECT_NEAR((plat->get_position().y - 8) - (b->get_position().y + 8), step.y, 1e-6);

    // Two ticks at rest let the body catch up with the platform's last step. Without them that
    // late step would show up after x_before is taken and look as if the teleport had carried the
    // body.
    moving = false;
    w.tick(2);
    double x_before = b->get_position().x;
    // The platform is 64 px wide, so a shift of 6 px still leaves it under the body: the body must
    // stay on the floor yet not move sideways.
    plat->teleport(plat->get_position() + Vector2(6, 0));
    w.tick(3);
    EXPECT_DOUBLE_EQ(b->get_position().x, x_before);
    EXPECT_TRUE(b->is_on_floor());
}

TEST(CharacterBody, CarriedByATweenedPlatformAndAConveyor) {
    World w;
    auto* plat = w.box<AnimatableBody2D>(Vector2(0, 8), Vector2(64, 16));
    auto* belt = w.box(Vector2(200, 8), Vector2(64, 16));
    // The belt itself stays where it is; only this velocity moves what stands on it, by 30 / 60 =
    // 0.5 px a tick to the left.
    belt->constant_linear_velocity = Vector2(-30, 0);
    Ref<Tween> tw = plat->create_tween();
    // Steps the tween with the physics ticks, which is what makes 60 px in one second come out as
    // 1 px a tick.
    tw->set_process_mode(Tween::ProcessMode::PHYSICS);
    tw->tween_property(plat, "position", Vector2(60, 8), 1.0);  // 1 px a tick
    auto* rider = w.body(Vector2(0, -8), Vector2(14, 16));
    auto* walker = w.body(Vector2(200, -8), Vector2(14, 16));
    for (ScriptedBody* b : {rider, walker})
        b->on_tick = [](ScriptedBody& s) {
            s.velocity.y = std::min(s.velocity.y + 25.0, 280.0);
            s.move_and_slide();
        };
    w.tick(30);
    // The tween moves the platform after the bodies' steps, so the rider follows one tick later.
    EXPECT_NEAR(plat->get_position().x, 30.0, 1e-9);
    EXPECT_NEAR(rider->get_position().x, 29.0, 1e-9);
    EXPECT_TRUE(rider->is_on_floor());
    // 29 carried ticks at 0.5 px make 14.5 px, so the walker ends at x = 185.5.
    EXPECT_NEAR(walker->get_position().x, 200.0 - 29 * 0.5, 1e-9);  // carried from its second tick
    EXPECT_EQ(walker->get_platform_velocity(), Vector2(-30, 0));
}

TEST(CharacterBody, TestMove) {
    World w;
    w.cell_floor(-2, 4);
    w.box(Vector2(8, -28), Vector2(32, 16));  // ceiling with its bottom at -20
    auto* rest = w.body(Vector2(-16, -8), Vector2(14, 16));
    auto* squeezed = w.body(Vector2(8, -16), Vector2(14, 16));  // top at -24: 4 px into the ceiling
    Transform2D at = rest->get_global_transform();
    // The feet already touch the floor at y = 0, so even 1 px down is blocked.
    EXPECT_TRUE(rest->test_move(at, Vector2(0, 1)));
    EXPECT_FALSE(rest->test_move(at, Vector2(3, 0)));   // resting contact along the motion
    EXPECT_FALSE(rest->test_move(at, Vector2(0, -2)));  // moving away from it
    // Starting inside the ceiling does not hide it: a motion that goes deeper must still report a
    // hit. The normal checked below points down, out of the ceiling.
    EXPECT_TRUE(squeezed->test_move(squeezed->get_global_transform(), Vector2(0, -8)));
    KinematicCollision kc;
    ASSERT_TRUE(squeezed->test_move(squeezed->get_global_transform(), Vector2(0, -8), &kc));
    EXPECT_EQ(kc.normal, Vector2(0, 1));
    EXPECT_EQ(squeezed->get_position(), Vector2(8, -16));  // nothing moved
}

TEST(CharacterBody, LayersMasksAndExceptions) {
    World w;
    auto* wall = w.box(Vector2(40, -8), Vector2(16, 16));
    wall->set_collision_layer_value(3, true);
    // Layer n is bit n - 1, so layer 3 is the 1u << 2 tested below. With layer 1 cleared, the wall
    // is on no layer that the body's mask covers until bit 3 is added to it.
    wall->set_collision_layer_value(1, false);
    auto* b = w.body(Vector2(20, -8), Vector2(14, 16));
    Transform2D at = b->get_global_transform();
    EXPECT_FALSE(b->test_move(at, Vector2(20, 0)));
    b->set_collision_mask_value(3, true);
    EXPECT_TRUE(b->test_move(at, Vector2(20, 0)));
    EXPECT_EQ(wall->get_collision_layer(), 1u << 2);
    b->add_collision_exception_with(wall);
    EXPECT_FALSE(b->test_move(at, Vector2(20, 0)));
    // Removed before the wall gets its own exception, so that the next result can come only from
    // the wall's side.
    b->remove_collision_exception_with(wall);
    // An exception held by the other body works both ways.
    wall->add_collision_exception_with(b);
    EXPECT_FALSE(b->test_move(at, Vector2(20, 0)));
    wall->remove_collision_exception_with(b);
    // A wall that blocks only layer 2 stops a body on layer 2 and lets the others through,
    // overlapping or not (no recovery push either).
    wall->set_blocks_only_layer(1u << 1);
    EXPECT_FALSE(b->test_move(at, Vector2(20, 0)));
    Transform2D inside = at;
    // Puts the body at x = 34 with its right side at 41, well inside the wall that starts at 32.
    inside.origin += Vector2(14, 0);
    EXPECT_FALSE(b->test_move(inside, Vector2(1, 0)));
    // Only the body's own layer changes here, so the hit that follows comes from the wall's layer
    // filter and not from a mask.
    b->set_collision_layer_value(2, true);
    EXPECT_TRUE(b->test_move(at, Vector2(20, 0)));
}

// Runs a scripted walk-and-jump over gaps and steps and returns every position it went through.
std::vector<Vector2> scenario() {
    World w;
    // Leaves a 16 px hole at cells 4, 13, 22 and so on, wide enough for the 12 px body. Cells
    // below zero are all filled, because -4 % 9 is -4 in C++.
    for (int i = -4; i < 120; ++i)
        if (i % 9 != 4) w.box(Vector2(i * 16 + 8, 8), Vector2(16, 16));
    // Steps one cell high stand on cells 10, 23, 36 and so on.
    for (int i = 10; i < 120; i += 13) w.box(Vector2(i * 16 + 8, -8), Vector2(16, 16));
    auto* b = w.body(Vector2(8, -8.5), Vector2(12, 15));
    std::vector<Vector2> out;
    int tick = 0;
    b->on_tick = [&](ScriptedBody& s) {
        ++tick;
        // Heads right for ticks 1 to 149, then turns round every 150 ticks.
        double dir = (tick / 150) % 2 ? -1.0 : 1.0;
        // The speed changes by 1.25 a tick, or by 8 while it still has the wrong sign, so turning
        // brakes harder than running speeds up.
        s.velocity.x =
            move_toward(s.velocity.x, 160.0 * dir, 1.25 + (sign(s.velocity.x) != dir ? 6.75 : 0.0));
        if (s.is_on_floor() && tick % 37 == 0) s.velocity.y = -330.0;
        s.velocity.y = std::min(s.velocity.y + (s.velocity.y < 0 ? 11.0 : 25.0), 280.0);
        s.move_and_slide();
        out.push_back(s.get_position());
    };
    w.tick(600);
    return out;
}

// Compares the raw bytes of the two runs, so even a difference in the last bit of one coordinate
// fails. The sizes are checked first because memcmp reads a.size() elements from both arrays.
TEST(CharacterBody, SameScenarioTwiceIsBitIdentical) {
    std::vector<Vector2> a = scenario(), b = scenario();
    ASSERT_EQ(a.size(), 600u);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector2)), 0);
    // It went somewhere: walked right, jumped, fell into no pit forever.
    double max_x = 0;
    for (const Vector2& p : a) max_x = std::max(max_x, p.x);
    EXPECT_GT(max_x, 200.0);
}

TEST(CharacterBody, BadInputNeitherCrashesNorHangs) {
    std::vector<std::string> errors;
    LogSink old = set_log_sink([&](LogLevel l, const std::string& m) {
        if (l == LogLevel::ERROR) errors.push_back(m);
    });
    World w;
    w.cell_floor(-2, 4);
    auto* nan_body = w.body(Vector2(8, -8), Vector2(14, 16));
    nan_body->velocity = Vector2(std::nan(""), 1e308);
    auto* far_body = w.body(Vector2(1e15, -1e15), Vector2(14, 16));
    far_body->velocity = Vector2(1e300, -1e300);
    // Neither of this body's shapes has an area: the rectangle is 0 px wide and the polygon's
    // points lie on one line. Each has to be reported, and the body must still move.
    auto* flat = new ScriptedBody();
    flat->set_name("Flat");
    test::add_shape(flat, test::rect_shape(Vector2(0, 10)));
    auto* line = new CollisionPolygon2D();
    line->set_polygon({{0, 0}, {5, 5}, {10, 10}});
    flat->add_child(line);
    w.level->add_child(flat);
    flat->velocity = Vector2(30, 0);
    flat->set_physics_process(true);
    for (ScriptedBody* b : {nan_body, far_body, flat})
        b->on_tick = [](ScriptedBody& s) { s.move_and_slide(); };
    w.tick(5);
    // Put back before the ASSERT below, which leaves the test at once and would otherwise leave a
    // sink that writes to a destroyed vector.
    set_log_sink(old);
    EXPECT_TRUE(nan_body->get_position().is_finite());
    EXPECT_TRUE(nan_body->velocity.is_finite());
    // 30 px/s over 5 ticks is 30 * 5 / 60 = 2.5 px.
    EXPECT_NEAR(flat->get_position().x, 2.5, 1e-9);  // a body without usable shapes moves freely
    ASSERT_GE(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Flat"), std::string::npos) << errors[0];
    bool polygon_named = false;
    for (auto& e : errors) polygon_named |= e.find("CollisionPolygon2D") != std::string::npos;
    EXPECT_TRUE(polygon_named);
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

// Bodies thrown around a field of boxes never end a tick inside one and never leave the field.
TEST(CharacterBody, RandomThrowsNeverEndInsideASolid) {
    World w;
    uint32_t seed = 99;
    auto rnd = [&seed](double lo, double hi) {
        // The product wraps at 32 bits, which is well defined for unsigned values. The upper 24
        // bits divided by 2^24 give a number from 0 up to but not including 1, so the result stays
        // below hi. The fixed seed repeats the same sequence on every run.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * double(seed >> 8) / double(1u << 24);
    };
    std::vector<StaticBody2D*> boxes;
    for (int i = 0; i < 40; ++i)
        boxes.push_back(w.box(Vector2(rnd(-300, 300), rnd(-300, 300)), Vector2(rnd(4, 60), rnd(4, 60))));
    // The border walls are 40 px thick around 330, so their inner faces are at 310 and their outer
    // faces at 350. At 700 px long they overlap in the corners and leave no gap there.
    for (Vector2 wall : {Vector2(0, 330), Vector2(0, -330)}) boxes.push_back(w.box(wall, Vector2(700, 40)));
    for (Vector2 wall : {Vector2(330, 0), Vector2(-330, 0)}) boxes.push_back(w.box(wall, Vector2(40, 700)));
    std::vector<ScriptedBody*> bodies;
    // Declared out here because the callbacks read it by reference while the loop further down
    // counts it up.
    int tick = 0;
    for (int i = 0; i < 24; ++i) {
        Vector2 at(rnd(-300, 300), rnd(-300, 300));
        Vector2 size(rnd(6, 20), rnd(6, 20));
        // Skips a spot where the body, grown by 1 px on each side, would overlap a solid. A body
        // that started inside a box would break the rule under test before it had moved.
        if (!PhysicsSpace::for_tree(&w.tree)
                 ->intersect_shape(
                     [&] {
                         geom::Convex c;
                         c.count = 4;
                         Vector2 h = size * 0.5 + Vector2(1, 1);
                         c.pts = {at - h, at + Vector2(h.x, -h.y), at + h, at + Vector2(-h.x, h.y)};
                         return c;
                     }(),
                     1, true, false)
                 .empty())
            continue;
        ScriptedBody* b;
        if (i % 3 == 0) {  // rounded bodies go through the bisection cast
            b = new ScriptedBody();
            b->set_position(at);
            auto circle = std::make_shared<CircleShape2D>();
            // Half the shorter side keeps the circle within the rectangle that was just probed.
            circle->set_radius(std::min(size.x, size.y) * 0.5);
            test::add_shape(b, circle);
            b->set_physics_process(true);
            w.level->add_child(b);
        } else {
            b = w.body(at, size);
        }
        // Captures by reference, so it may use only tick, rnd and its argument: at, size and b are
        // gone once this pass of the loop ends.
        b->on_tick = [&](ScriptedBody& s) {
            if (tick % 30 == 0)
                s.velocity = Vector2(rnd(-1800, 1800), rnd(-1800, 1800));  // up to 30 px a tick
            if (tick % 90 == 45) s.up_direction = Vector2(rnd(-1, 1), rnd(-1, 1)).normalized();
            s.velocity.y += 25;
            s.move_and_slide();
        };
        bodies.push_back(b);
    }
    // Spots can be refused above, so this makes sure that at least 11 of the 24 bodies are really
    // in play.
    ASSERT_GT(bodies.size(), 10u);
    int inside = 0;
    for (tick = 0; tick < 400; ++tick) {
        w.tick();
        for (ScriptedBody* b : bodies) {
            Vector2 p = b->get_position();
            ASSERT_TRUE(p.is_finite());
            ASSERT_LT(std::abs(p.x), 350.0) << "escaped at tick " << tick;
            ASSERT_LT(std::abs(p.y), 350.0) << "escaped at tick " << tick;
            auto* shape = static_cast<CollisionShape2D*>(b->get_child(0));
            geom::Convex c;
            if (auto rect = std::dynamic_pointer_cast<RectangleShape2D>(shape->get_shape())) {
                // The probe is 0.01 px smaller on each side than the body, so resting against a
                // box, or a tiny rounding overlap, does not count as being inside.
                Vector2 h = rect->get_size() * 0.5 - Vector2(0.01, 0.01);
                c.count = 4;
                c.pts = {p - h, p + Vector2(h.x, -h.y), p + h, p + Vector2(-h.x, h.y)};
            } else {
                // A circle is a single point with a radius.
                c.count = 1;
                c.pts[0] = p;
                c.radius = std::static_pointer_cast<CircleShape2D>(shape->get_shape())->get_radius() - 0.01;
            }
            auto hits = PhysicsSpace::for_tree(&w.tree)->intersect_shape(c, 1, true, false, 8,
                                                                         {b->get_instance_id()});
            // Only static boxes count; overlaps between two thrown bodies are not part of the
            // rule.
            for (auto& hit : hits)
                if (dynamic_cast<StaticBody2D*>(hit.get_collider())) ++inside;
        }
    }
    EXPECT_EQ(inside, 0);
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

TEST(CollisionShape2D, DegenerateShapeFromASceneNamesNodeAndFile) {
    std::vector<std::string> errors;
    LogSink old = set_log_sink([&](LogLevel l, const std::string& m) {
        if (l == LogLevel::ERROR) errors.push_back(m);
    });
    PackedScene scene;
    std::vector<std::string> parse_errors;
    ASSERT_TRUE(scene.parse(R"({
      "resources": {"Flat": {"type": "RectangleShape2D", "properties": {"size": [12, 0]}}},
      "root": {"name": "Stumpel", "type": "CharacterBody2D", "children": [
        {"name": "Hitbox", "type": "CollisionShape2D", "properties": {"shape": {"$sub": "Flat"}}}]}})",
                            "Scenes/Test/Stumpel", parse_errors));
    World w;
    auto root = scene.instantiate();
    // Set before the node enters the tree, so that the path is there when the bad shape is
    // reported and the message can name the scene.
    root->set_scene_file_path("Scenes/Test/Stumpel");
    // release() gives up the pointer's ownership, and the tree holds the node from here on.
    w.level->add_child(root.release());
    w.tick();
    set_log_sink(old);
    // One bad shape must give exactly one message, and it has to carry both the node's path and
    // the scene's.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("/Stumpel/Hitbox' (scene Scenes/Test/Stumpel): rectangle size"), std::string::npos)
        << errors[0];
}

}  // namespace
}  // namespace eng
