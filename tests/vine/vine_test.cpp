// The vine: its growth from the block, climbing it (carried while it grows, dropped when leaving
// it sideways) and the warp at its top.
#include "entities/vine.h"

#include "engine/physics/area_2d.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/shape_2d.h"
#include "engine/ui/control.h"
#include "player/player_states.h"
#include "../player/player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

class VineTest : public PlayerWorld {
public:
    VineTest() : PlayerWorld({std::string(KESTRIN_VINE_TEST_DIR) + "/fixtures"}) {}

    Vine* vine_at(const Vector2& at, double top, bool can_tele = true) {
        auto scene = PackedScene::load("Scenes/Prefabs/Entities/Items/Vine");
        EXPECT_NE(scene, nullptr);
        auto v = scene->instantiate_as<Vine>();
        EXPECT_NE(v, nullptr);
        v->set_position(at);
        v->top_point = top;
        v->can_tele = can_tele;
        v->stopped.connect(v.get(), [this] { ++stops; });
        return world->add_child(v.release());
    }
    CollisionShape2D* climb_box(Vine* v) { return v->get_node_as<CollisionShape2D>(NodePath("Hitbox/Collision")); }
    double box_bottom(Vine* v) {
        auto* c = climb_box(v);
        auto rect = std::dynamic_pointer_cast<RectangleShape2D>(c->get_shape());
        return c->get_global_position().y + rect->get_size().y / 2.0;
    }
    bool warp_open(Vine* v) {
        return !v->get_node_as<CollisionShapeNode2D>(NodePath("WarpHitbox/Shape"))->is_disabled();
    }
    std::string state() { return player->states()->get_state(); }
    ClimbState* climb() { return player->states()->get_node_as<ClimbState>(NodePath("Climb")); }

    int stops = 0;
};

// Growth at 32 px/s with the box's foot kept on the block and the picture stretched with it; the
// warp opens, and `stopped` comes once, only past the top. A vine placed above its top stops at once.
TEST_F(VineTest, GrowsToItsTopWithItsFootOnTheBlock) {
    struct Case {
        double y, top;
        int ticks_to_stop;  // first tick count at which it has stopped
    };
    const Case cases[] = {
        {-64, -160, 180},  // from -65 (a pixel out of the block) past -160 at 32/60 px a tick
        {-64, -80, 30},
        {-200, -160, 1},  // already above its top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.y) + " to " + std::to_string(c.top));
        stops = 0;
        Vine* v = vine_at({40, c.y}, c.top);
        EXPECT_DOUBLE_EQ(v->get_position().y, c.y - 1);  // out of the block by a pixel
        double foot = box_bottom(v);
        double height = v->get_node_as<Control>(NodePath("Visuals"))->get_size().y;
        if (c.ticks_to_stop > 1) {
            tick(15);
            EXPECT_NEAR(v->get_position().y, c.y - 1 - 8.0, 1e-6);
            EXPECT_NEAR(v->get_node_as<Control>(NodePath("Visuals"))->get_size().y, height + 8.0, 1e-6);
            EXPECT_NEAR(box_bottom(v), foot, 1e-6);
            EXPECT_FALSE(warp_open(v));
            EXPECT_EQ(stops, 0);
            tick(c.ticks_to_stop - 16);
            EXPECT_EQ(stops, 0);
            tick(1);
        } else {
            tick(1);
        }
        EXPECT_EQ(stops, 1);
        EXPECT_LT(v->get_position().y, c.top);
        EXPECT_TRUE(warp_open(v));
        double y = v->get_position().y;
        tick(30);
        EXPECT_EQ(stops, 1);
        EXPECT_DOUBLE_EQ(v->get_position().y, y);
        v->free();
    }
}

// A player holding up grabs the growing vine and, letting go of up, is carried at the vine's
// speed with the warp still shut. Climbing on, a warping vine takes the player to the coin heaven once grown (climbing its
// last 64 px alone); one that does not warp never does, and climbing past its top lets go.
void climb_to_the_top(VineTest& t, bool can_tele) {
    t.make_level("Scenes/Levels/KTR1/World1/1-1");
    t.cell_floor(0, 8);
    Level::vine_warp_level = "Scenes/Test/HeavenStandIn";
    Level::vine_return_level = "";
    Vine* v = t.vine_at({40, 0}, -120, can_tele);
    t.spawn({40, 0});
    t.tick(5);
    t.press("move_up");
    t.tick(2);
    ASSERT_EQ(t.state(), "Climb");
    EXPECT_EQ(t.climb()->vine.get(), v);
    t.release("move_up");
    t.tick(2);
    double y = t.player->get_global_position().y;
    t.tick(30);
    EXPECT_NEAR(t.player->get_global_position().y, y - 16.0, 0.6);
    EXPECT_EQ(t.state(), "Climb");
    // Carried to the end of the growth (a climber outrunning the vine would climb off its tip).
    for (int i = 0; i < 400 && !v->has_stopped(); ++i) t.tick(1);
    EXPECT_EQ(t.state(), "Climb");
    EXPECT_FALSE(t.global->transitioning_scene);
    t.press("move_up");
    for (int i = 0; i < 600 && !t.global->transitioning_scene && t.state() == "Climb"; ++i) t.tick(1);
    t.release("move_up");
    if (can_tele) {
        ASSERT_TRUE(t.global->transitioning_scene);
        EXPECT_TRUE(v->has_stopped());
        EXPECT_TRUE(t.climb()->auto_climb);
        EXPECT_EQ(Level::vine_return_level, "Scenes/Levels/KTR1/World1/1-1");
        t.tick(30);
        ASSERT_NE(t.h.tree().get_current_scene(), nullptr);
        EXPECT_EQ(t.h.tree().get_current_scene()->get_name(), "HeavenStandIn");
    } else {
        EXPECT_FALSE(t.global->transitioning_scene);
        EXPECT_FALSE(t.climb()->auto_climb);
        EXPECT_TRUE(Level::vine_return_level.empty());
        EXPECT_EQ(t.state(), "Normal");
        EXPECT_LT(t.player->get_global_position().y, -100.0);
    }
}

TEST_F(VineTest, AWarpingVineTakesTheClimberToTheCoinHeaven) { climb_to_the_top(*this, true); }
TEST_F(VineTest, APlainVineIsClimbedOffAtItsTop) { climb_to_the_top(*this, false); }

// Leaving the vine sideways while climbing drops the player into "Normal"; the hammer's area
// leaving it does not.
TEST_F(VineTest, LeavingSidewaysLetsGoButTheHammerDoesNot) {
    make_level();
    cell_floor(0, 8);
    Vine* v = vine_at({40, 0}, -200);
    spawn({40, 0});
    tick(5);
    player->states()->transition_to("Climb", Dictionary{{"Vine", Variant(static_cast<Object*>(v))}});
    v->on_area_exited(player->get_node_as<Area2D>(NodePath("HammerHitbox")));
    EXPECT_EQ(state(), "Climb");
    v->on_area_exited(player->get_node_as<Area2D>(NodePath("Hitbox")));
    EXPECT_EQ(state(), "Normal");
}

}  // namespace
}  // namespace kestrin::test
