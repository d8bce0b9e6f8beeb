#include "player_fixture.h"

using namespace eng;

namespace kestrin {
// A stand-in for a block: it only records the hits the player reports.
class HitRecorder : public eng::StaticBody2D {
    ENG_CLASS(HitRecorder, eng::StaticBody2D)
public:
    static void bind(eng::ClassBuilder<HitRecorder>& b) { b.signal("player_block_hit", &HitRecorder::player_block_hit); }
    eng::Signal<eng::Object*> player_block_hit;
};
ENG_REGISTER(HitRecorder)
}  // namespace kestrin

namespace kestrin::test {
namespace {

using BlocksAndWaits = PlayerWorld;

TEST_F(BlocksAndWaits, HeadBumpReportsTheBlockThenPushesDown) {
    cell_floor(-4, 10);
    auto* block = new HitRecorder();
    block->set_position({8, -40});
    auto* cs = new CollisionShape2D();
    auto shape = std::make_shared<RectangleShape2D>();
    shape->set_size({16, 16});
    cs->set_shape(shape);
    block->add_child(cs);
    world->add_child(block);
    std::vector<Object*> hits;
    block->player_block_hit.connect(block, [&](Object* o) { hits.push_back(o); });
    spawn({8, 0});
    tick();
    press("jump");
    int bump_tick = -1;
    for (int t = 1; t <= 30 && bump_tick < 0; ++t) {
        tick();
        if (player->bumping) bump_tick = t;
    }
    ASSERT_GT(bump_tick, 0);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], player);
    // The head bump: 45 px/s downward (then this tick's fall gravity), no second bump.
    EXPECT_DOUBLE_EQ(player->velocity.y, 45.0 + 25.0);
    EXPECT_FALSE(player->can_bump_sfx);
    tick(6);
    EXPECT_TRUE(player->bumping);
    tick(7);  // 0.2 s after the bump
    EXPECT_FALSE(player->bumping);
    EXPECT_EQ(hits.size(), 1u);
}

// Waits started by the player (the bounce, the water exit, the bump and kick timers, the
// death) die with it: freeing the player mid-wait never resumes them.
TEST_F(BlocksAndWaits, WaitsNeverResumeOnAFreedPlayer) {
    spawn({0, -2000});
    tick();
    player->in_water = true;
    player->enemy_bounce_off();
    player->bump_ceiling();
    player->kick_anim();
    player->water_exited();
    player->jump();
    ObjectRef<Player> ref(player);
    ObjectRef<NormalState> state(player->normal_state());
    player->queue_free();
    tick(30);
    EXPECT_FALSE(ref.is_valid());
    EXPECT_FALSE(state.is_valid());
}

TEST_F(BlocksAndWaits, BigPlayerCrouchesAndIsPushedOutFromUnderALowCeiling) {
    cell_floor(-4, 12);
    box({-24, -28}, {48, 16});  // a ceiling 20 px above the floor, from x -48 to 0
    spawn({-8, 0});
    Node* big = player->get_node_or_null(NodePath("PowerStates/Big"));
    player->set_power_state(dynamic_cast<PowerUpState*>(big));
    player->set_crouching(true);
    player->direction = 1;
    h.step(1);
    EXPECT_TRUE(player->get_crouching());
    EXPECT_TRUE(player->get_node_as<CollisionShape2D>(NodePath("Hitbox/Shape"))->is_disabled());
    EXPECT_FALSE(player->get_node_as<CollisionShape2D>(NodePath("Hitbox/BigShape"))->is_disabled());
    EXPECT_TRUE(player->get_node_as<CollisionPolygon2D>(NodePath("SmallCollision"))->is_disabled());
    EXPECT_DOUBLE_EQ(player->get_node_as<CollisionPolygon2D>(NodePath("BigCollision"))->get_scale().y, 0.5);
    // Down is not held, but something is within 8 px above: stay crouched, slide back.
    double x = player->get_position().x;
    tick();
    EXPECT_TRUE(normal().wall_pushing);
    EXPECT_TRUE(player->get_crouching());
    EXPECT_NEAR(player->get_position().x, x - 50.0 / 60.0, 1e-6);
    // A small player cannot crouch: its sprite set has no "Crouch".
    player->set_power_state(dynamic_cast<PowerUpState*>(player->get_node_or_null(NodePath("PowerStates/Small"))));
    EXPECT_FALSE(player->get_crouching());
}

}  // namespace
}  // namespace kestrin::test
