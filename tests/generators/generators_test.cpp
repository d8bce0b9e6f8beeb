// The spawners: the timed generator's rhythm and placement, the wind and the gravity inverter
// with their switching, the pipe spawner, the leaping-fish areas and the bullet cannon.
#include "entities/generators.h"

#include "engine/core/scene_tree.h"
#include "engine/platform/random.h"
#include "engine/render/camera2d.h"
#include "engine/render/cpu_particles2d.h"
#include "engine/render/viewport.h"
#include "player/state_machine.h"
#include "../player/player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

class GeneratorTest : public PlayerWorld {
public:
    GeneratorTest() : PlayerWorld({std::string(KESTRIN_GENERATORS_TEST_DIR) + "/fixtures"}) {}
    void SetUp() override {
        PlayerWorld::SetUp();
        rng::seed(7);
        LeapingGillipArea::meter = 0.0;
        make_level();
        cell_floor(-4, 40);
        spawn({40, 0});
        tick(5);
    }
    template <class T>
    T* prefab(const std::string& name, Node* parent = nullptr) {
        auto scene = PackedScene::load("Scenes/Prefabs/Entities/Generators/" + name);
        EXPECT_NE(scene, nullptr);
        auto node = scene->instantiate_as<T>();
        EXPECT_NE(node, nullptr);
        return (parent ? parent : world)->add_child(node.release());
    }
    EntityGenerator* generator(Node* parent = nullptr) {
        auto* g = prefab<EntityGenerator>("EntityGenerator", parent);
        g->entity_scene = PackedScene::load("Scenes/Test/Spawned");
        return g;
    }
    std::vector<Node*> spawned() { return h.tree().get_nodes_in_group("Spawned"); }
    Vector2 screen_centre() {
        auto* vp = dynamic_cast<Viewport*>(h.tree().get_root());
        return vp->get_camera_2d()->get_screen_center_position();
    }
};

// Switched on, a generator spawns at once, again after `threshold`, then every threshold to
// threshold + 2 s, just beyond the right screen edge at the player's height; a second switch-on
// does nothing, and after a switch-off the next switch-on spawns at once again.
TEST_F(GeneratorTest, SpawnsAtOnceThenOnItsRhythm) {
    EntityGenerator* g = generator();
    int activations = 0;
    g->activated.connect(g, [&activations] { ++activations; });
    g->activate();
    g->activate();
    EXPECT_EQ(activations, 1);
    ASSERT_EQ(spawned().size(), 1u);
    auto* first = dynamic_cast<Node2D*>(spawned()[0]);
    EXPECT_DOUBLE_EQ(first->get_global_position().x, screen_centre().x + 128 + 8);
    EXPECT_NEAR(first->get_global_position().y, player->get_global_position().y, 4.0);
    EXPECT_EQ(first->get_parent(), world);

    tick(118);
    EXPECT_EQ(spawned().size(), 1u);
    tick(3);
    EXPECT_EQ(spawned().size(), 2u);
    int last = 0, seen = 2;
    for (int t = 1; t <= 1500; ++t) {
        tick(1);
        if (int(spawned().size()) == seen) continue;
        ++seen;
        EXPECT_GE(t - last, 119);
        EXPECT_LE(t - last, 241);
        last = t;
    }
    EXPECT_GE(seen, 8);

    g->deactivate_all_generators();
    EXPECT_FALSE(g->active);
    size_t before = spawned().size();
    tick(300);
    EXPECT_EQ(spawned().size(), before);
    g->activate();
    EXPECT_EQ(spawned().size(), before + 1);
}

// From below, a spawn lands 48 px under the zero line in one of four columns left of the screen's
// centre; a generator nested in another adds its entities beside the outer one.
TEST_F(GeneratorTest, BottomSpawnsAndNestedGenerators) {
    EntityGenerator* outer = generator();
    EntityGenerator* inner = generator(outer);
    inner->direction = EntityGenerator::BOTTOM;
    for (int i = 0; i < 12; ++i) {
        auto* e = inner->spawn_entity();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->get_parent(), world);
        EXPECT_DOUBLE_EQ(e->get_global_position().y, 48.0);
        double off = e->get_global_position().x - screen_centre().x;
        EXPECT_TRUE(off == -32 || off == -64 || off == -96 || off == -128) << off;
    }
    outer->entity_scene = Ref<PackedScene>();
    EXPECT_EQ(outer->spawn_entity(), nullptr);
}

// The wind pushes a player in "Normal" by wind_force x 10 px/s its way, and leaves alone one on a
// spring or in any other state.
TEST_F(GeneratorTest, WindPushesOnlyAFreeStandingPlayer) {
    struct Case {
        const char* what;
        int wind_direction;
        bool spring;
        const char* state;
        double moved;  // over one second
    };
    const Case cases[] = {
        {"right", WindGenerator::WIND_RIGHT, false, "Normal", 40},
        {"left", WindGenerator::WIND_LEFT, false, "Normal", -40},
        {"on a spring", WindGenerator::WIND_RIGHT, true, "Normal", 0},
        {"frozen", WindGenerator::WIND_RIGHT, false, "Freeze", 0},
    };
    auto* wind = prefab<WindGenerator>("WindGenerator");
    wind->wind_force = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->set_global_position({120, 0});
        player->velocity = Vector2();
        tick(5);
        wind->wind_direction = c.wind_direction;
        player->spring_bouncing = c.spring;
        if (std::string(c.state) != "Normal") player->states()->transition_to(c.state);
        wind->activate();
        double x = player->get_global_position().x;
        tick(60);
        player->spring_bouncing = false;
        EXPECT_NEAR(player->get_global_position().x - x, c.moved, 1.0);
        player->states()->transition_to("Normal");
        wind->deactivate_all_generators();
    }
    // Idle, it neither pushes nor blows.
    double x = player->get_global_position().x;
    tick(30);
    EXPECT_NEAR(player->get_global_position().x, x, 0.5);
    auto* gust = wind->get_node_as<CPUParticles2D>(NodePath("Overlay/Left/Particles"));
    ASSERT_NE(gust, nullptr);
    EXPECT_FALSE(gust->is_emitting());
    wind->activate();
    tick(1);
    EXPECT_TRUE(gust->is_emitting());
    EXPECT_EQ(gust->get_amount(), 64);
}

// The gravity inverter turns gravity up once however often it is switched on, and back down only
// from the base generator's switch-off: the wind's switch-off leaves its hook unrun.
TEST_F(GeneratorTest, GravityInverterAndTheTwoSwitchOffs) {
    auto* inverter = prefab<GravityInverter>("GravityInverter");
    auto* wind = prefab<WindGenerator>("WindGenerator");
    EntityGenerator* plain = generator();
    double y = player->get_global_position().y;
    inverter->activate();
    inverter->activate();
    EXPECT_EQ(player->gravity_vector, Vector2(0, -1));
    EXPECT_DOUBLE_EQ(player->get_global_position().y, y - 16);

    wind->deactivate_all_generators();
    EXPECT_EQ(player->gravity_vector, Vector2(0, -1));
    y = player->get_global_position().y;
    plain->deactivate_all_generators();
    EXPECT_EQ(player->gravity_vector, Vector2(0, 1));
    EXPECT_DOUBLE_EQ(player->get_global_position().y, y + 16);
    y = player->get_global_position().y;
    inverter->deactivate();  // already down
    EXPECT_DOUBLE_EQ(player->get_global_position().y, y);
}

// The triggers a level holds: a player walking into the start strip switches on the generators
// of its class (every kind when none is given); into the stop strip, all of them off.
TEST_F(GeneratorTest, TriggersInTheLevelSwitchTheGenerators) {
    auto* wind = prefab<WindGenerator>("WindGenerator");
    EntityGenerator* plain = generator();
    auto* start_wind = prefab<GeneratorTrigger>("GeneratorStart");
    start_wind->set_position({120, 0});
    start_wind->generator_class = "WindGenerator";
    auto* start_all = prefab<GeneratorTrigger>("GeneratorStart");
    start_all->set_position({240, 0});
    auto* stop = prefab<GeneratorTrigger>("GeneratorStop");
    stop->set_position({360, 0});
    tick(2);
    EXPECT_FALSE(wind->active);
    auto walk_into = [&](GeneratorTrigger* t) {
        player->set_global_position(t->get_global_position() + Vector2(8, -8));
        tick(2);
    };
    walk_into(start_wind);
    EXPECT_TRUE(wind->active);
    EXPECT_FALSE(plain->active);
    walk_into(start_all);
    EXPECT_TRUE(plain->active);
    walk_into(stop);
    EXPECT_FALSE(wind->active);
    EXPECT_FALSE(plain->active);
}

TEST(PipeGeneratorDirections, NamesOfTheFourVectors) {
    const std::pair<Vector2, std::string> cases[] = {
        {{0, -1}, "Up"}, {{0, 1}, "Down"}, {{-1, 0}, "Left"}, {{1, 0}, "Right"}, {{1, 1}, ""}, {{0, 0}, ""}};
    for (const auto& [v, name] : cases) EXPECT_EQ(PipeGenerator::get_direction_string(v), name);
}

// The pipe spawner lifts its item out of the mouth behind the pipe and lets it go when the
// animation ends; it keeps at most three out, pushes none while its mouth is blocked, and an item
// gone while still coming out frees its place.
TEST_F(GeneratorTest, PipeSpawnerKeepsThreeOutAndRespectsItsMouth) {
    auto* pipe = prefab<PipeGenerator>("PipeGenerator");
    pipe->set_position({200, -32});
    pipe->item = PackedScene::load("Scenes/Test/Walker");
    pipe->on_timeout();
    ASSERT_EQ(spawned().size(), 1u);
    auto* it = dynamic_cast<Node2D*>(spawned()[0]);
    EXPECT_FALSE(it->is_visible());
    EXPECT_EQ(it->z_index, -10);
    tick(2);
    EXPECT_TRUE(it->is_visible());
    tick(28);
    EXPECT_GT(it->get_global_position().y, -32.0);  // halfway out
    EXPECT_LT(it->get_global_position().y, -32.0 + 16);
    EXPECT_FALSE(it->is_physics_processing());
    tick(35);
    EXPECT_EQ(it->z_index, 0);
    EXPECT_TRUE(it->is_physics_processing());
    EXPECT_DOUBLE_EQ(it->get_global_position().y, -32.0);

    // Three out is the most.
    for (int i = 0; i < 3; ++i) {
        it->set_global_position({300.0 + 40 * i, -32});  // clear of the mouth
        pipe->on_timeout();
        tick(65);
        it = dynamic_cast<Node2D*>(spawned().back());
    }
    EXPECT_EQ(spawned().size(), 3u);
    EXPECT_EQ(pipe->item_amount, 3);

    // One freed while coming out frees its place.
    spawned()[0]->queue_free();
    tick(1);
    EXPECT_EQ(pipe->item_amount, 2);
    it->set_global_position({420, -32});
    pipe->on_timeout();
    EXPECT_EQ(pipe->item_amount, 3);
    dynamic_cast<Node*>(spawned().back())->queue_free();
    tick(1);
    EXPECT_EQ(pipe->item_amount, 2);

    // A body in the mouth blocks it.
    box({200, -40}, {16, 8});
    tick(1);
    pipe->on_timeout();
    EXPECT_EQ(pipe->item_amount, 2);
}

// Every leaping-fish area fills one shared meter: a fish a second with one area around the
// player, twice as often with two; none while the player is elsewhere.
TEST_F(GeneratorTest, LeapingFishAreasShareOneMeter) {
    auto* a = prefab<LeapingGillipArea>("LeapingGillipArea");
    a->set_position({40, 0});
    tick(2);
    int before = int(spawned().size());
    tick(60);
    EXPECT_EQ(int(spawned().size()) - before, 1);
    auto* fish = dynamic_cast<Node2D*>(spawned().back());
    EXPECT_DOUBLE_EQ(fish->get_global_position().y, 48.0);
    EXPECT_EQ(fish->get_parent(), a->get_parent());

    prefab<LeapingGillipArea>("LeapingGillipArea")->set_position({40, 0});
    tick(2);
    before = int(spawned().size());
    tick(60);
    EXPECT_EQ(int(spawned().size()) - before, 2);

    player->set_global_position({500, 0});
    tick(2);
    before = int(spawned().size());
    tick(120);
    EXPECT_EQ(int(spawned().size()), before);
}

// The cannon fires its item toward the player from its muzzle at 100 px/s, never at a player
// beside it nor through a blocked muzzle; the level-end sweep frees it.
TEST_F(GeneratorTest, CannonFiresTowardThePlayerButNotPointBlank) {
    auto* cannon = prefab<ZipshotCannon>("ZipshotCannon");
    cannon->set_position({200, -32});
    cannon->item = PackedScene::load("Scenes/Test/Walker");
    tick(2);
    struct Case {
        double player_x;
        bool blocked_left;
        bool fires;
        double dir;
    };
    const Case cases[] = {
        {40, false, true, -1},
        {360, false, true, 1},
        {210, false, false, 0},  // beside it
        {40, true, false, 0},
        {360, true, true, 1},  // the other side is free
    };
    StaticBody2D* wall = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player_x);
        if (c.blocked_left && !wall) wall = box({200 - 16, -24}, {8, 8});
        player->set_global_position({c.player_x, 0});
        tick(2);
        auto* shot = dynamic_cast<CharacterBody2D*>(cannon->fire());
        EXPECT_EQ(shot != nullptr, c.fires);
        if (!shot) continue;
        EXPECT_EQ(shot->velocity, Vector2(100 * c.dir, 0));
        EXPECT_EQ(shot->get_global_position(), Vector2(200 + 8 * c.dir, -24));
        shot->free();
    }
    h.tree().call_group("Enemies", "flag_die");
    tick(1);
    EXPECT_TRUE(h.tree().get_nodes_in_group("Enemies").empty());
}

}  // namespace
}  // namespace kestrin::test
