// Areas that act on the player: detection, pits, the water surface and currents, moon gravity,
// upside-down gravity and the editor's start marker.
#include <cmath>

#include "../player/player_fixture.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/shape_2d.h"
#include "player/player_areas.h"
#include "player/state_machine.h"

using namespace eng;

namespace kestrin::test {
namespace {

class AreaWorld : public PlayerWorld {
public:
    static constexpr uint32_t PLAYER_HITBOX_LAYER = 8;
    // Stops the player's own movement, so only the areas move it.
    void hold_player() { player->set_process_mode(ProcessMode::DISABLED); }
    // An area of the given class with one rectangle, centred at `centre`.
    template <class A>
    A* area(const Vector2& centre, const Vector2& size, Node* parent = nullptr) {
        auto* a = new A();
        a->set_position(centre);
        a->set_collision_mask(PLAYER_HITBOX_LAYER);
        auto* cs = new CollisionShape2D();
        auto shape = std::make_shared<RectangleShape2D>();
        shape->set_size(size);
        cs->set_shape(shape);
        a->add_child(cs);
        (parent ? parent : world)->add_child(a);
        return a;
    }
};

TEST_F(AreaWorld, DetectionCountsPlayerAreasButNeverTheHammer) {
    cell_floor(-4, 12);
    spawn({8, 0});
    auto* det = area<PlayerDetection>({8, -8}, {32, 32});
    std::vector<Object*> entered, exited;
    det->player_entered.connect(det, [&](Object* p) { entered.push_back(p); });
    det->player_exited.connect(det, [&](Object* p) { exited.push_back(p); });
    tick(2);
    ASSERT_FALSE(entered.empty());
    for (Object* p : entered) EXPECT_EQ(p, player);
    EXPECT_TRUE(det->is_player_in_area());
    player->set_position({200, 0});
    tick(2);
    EXPECT_EQ(exited.size(), entered.size());
    EXPECT_FALSE(det->is_player_in_area());

    // The hammer alone is not the player.
    auto* hammer = player->get_node_as<Area2D>(NodePath("HammerHitbox"));
    ASSERT_NE(hammer, nullptr);
    EXPECT_EQ(player_of_area(hammer), nullptr);
    EXPECT_EQ(player_of_area(player->hitbox()), player);
}

TEST_F(AreaWorld, APitKillsOnceEvenWhenFallenIntoDuringTheDeathFall) {
    spawn({8, -40});
    int deaths = 0;
    player->dead.connect(player, [&] { ++deaths; });
    area<DeathPit>({8, 40}, {64, 16});
    auto* second = area<DeathPit>({8, 80}, {64, 16});
    for (int i = 0; i < 60 && deaths == 0; ++i) tick();
    ASSERT_EQ(deaths, 1);
    EXPECT_TRUE(player->is_dead);
    EXPECT_FALSE(player->is_visible());  // a pit death hides the player at once
    // Whatever the death fall touches next does not kill again.
    second->area_entered(player->hitbox());
    tick(30);
    EXPECT_EQ(deaths, 1);
}

TEST_F(AreaWorld, TheWaterSurfaceHoldsPlayersDownAndCurrentsPullPerArea) {
    auto* water = new WaterArea();
    world->add_child(water);  // the surface acts on every player, without shapes
    // Higher than the surface: the player is pushed down to 4 px above it and pulled down.
    spawn({8, -170});
    hold_player();
    player->velocity = Vector2();
    tick();
    EXPECT_DOUBLE_EQ(player->get_position().y, -162.0);
    EXPECT_DOUBLE_EQ(player->velocity.y, 20.0);
    tick();
    EXPECT_DOUBLE_EQ(player->velocity.y, 40.0);
    player->set_position({8, -150});  // below the surface: left alone
    tick();
    EXPECT_DOUBLE_EQ(player->velocity.y, 40.0);
    EXPECT_DOUBLE_EQ(player->get_position().y, -150.0);

    // A current of strength 3 adds three full gravity steps per player area inside.
    water->queue_free();
    tick();
    player->set_position({400, -40});
    player->in_water = true;
    player->velocity = Vector2();
    player->apply_gravity(1.0 / 60);
    const double one_step = player->velocity.y;
    EXPECT_DOUBLE_EQ(one_step, 2.5);  // the swim gravity
    auto* current = new WaterCurrentArea();
    current->set_position({400, -40});
    world->add_child(current);
    auto* hitbox = area<Area2D>({0, 0}, {64, 64}, current);
    hitbox->set_name("Hitbox");
    tick(2);
    int inside = 0;
    for (Area2D* a : hitbox->get_overlapping_areas()) inside += player_of_area(a) ? 1 : 0;
    ASSERT_GE(inside, 1);
    player->velocity = Vector2();
    current->_physics_process(1.0 / 60);
    EXPECT_DOUBLE_EQ(player->velocity.y, 3 * one_step * inside);
}

TEST_F(AreaWorld, MoonGravityGivesBackOnlyTheEntityGravity) {
    spawn({8, 0});
    auto* moon = new MoonGravity();
    world->add_child(moon);
    EXPECT_EQ(global->entity_gravity, 5);
    EXPECT_TRUE(player->low_gravity);
    moon->queue_free();
    tick();
    EXPECT_EQ(global->entity_gravity, MoonGravity::OLD_GRAVITY);
    EXPECT_TRUE(player->low_gravity);
}

TEST_F(AreaWorld, UpsideDownAreaTurnsGravityAndRestoresTheMoonFlag) {
    spawn({8, -100});
    hold_player();
    player->low_gravity = false;
    auto* upside = new UpsideDownGravityArea();
    auto* poly = new CollisionPolygon2D();
    poly->set_name("Shape");
    poly->set_polygon({{-32, -32}, {32, -32}, {32, 32}, {-32, 32}});
    upside->add_child(poly);
    upside->polygon = NodePath("Shape");
    upside->set_position({8, -100});
    world->add_child(upside);
    tick();
    EXPECT_EQ(player->gravity_vector, Vector2(0, -1));
    EXPECT_TRUE(player->low_gravity);
    EXPECT_DOUBLE_EQ(player->get_position().y, -116.0);
    EXPECT_NEAR(std::fabs(player->get_rotation()), M_PI, 1e-9);
    EXPECT_FALSE(player->camera_handler()->can_diff);
    tick();
    EXPECT_DOUBLE_EQ(player->get_position().y, -116.0);  // still inside: no second turn

    player->set_position({200, -116});
    player->velocity = Vector2(0, -10);
    tick();
    EXPECT_EQ(player->gravity_vector, Vector2(0, 1));
    EXPECT_FALSE(player->low_gravity);
    EXPECT_DOUBLE_EQ(player->get_position().y, -100.0);
    EXPECT_DOUBLE_EQ(player->velocity.y, -11.0);
    EXPECT_DOUBLE_EQ(player->get_rotation(), 0.0);
    EXPECT_FALSE(player->camera_handler()->can_diff);  // the lag stays off
}

TEST(PointInPolygon, ConcaveShapesFollowTheEvenOddRule) {
    const std::vector<Vector2> l_shape = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    EXPECT_TRUE(point_in_polygon(l_shape, {5, 5}));
    EXPECT_TRUE(point_in_polygon(l_shape, {5, 15}));
    EXPECT_FALSE(point_in_polygon(l_shape, {15, 15}));  // the notch
    EXPECT_FALSE(point_in_polygon(l_shape, {-1, 5}));
}

}  // namespace
}  // namespace kestrin::test
