// What each ground walker adds to the enemy base.
#include "enemy_fixture.h"
#include "engine/render/cpu_particles2d.h"

namespace kestrin {
ENG_REGISTER(TestItem)
}

namespace kestrin::test {
namespace {

TEST_F(EnemyWorld, AToughStumpelIsAngeredFirstAndKilledSecond) {
    ground(-64, 320);
    auto* e = enemy<Stumpel>("StumpelTough", {128, GROUND});
    tick(2);
    auto& kills = record_kills(e);
    auto* walk = child<BasicEnemyMovement>(e, "BasicEnemyMovement");
    auto* hitter = world->add_child(new eng::Node2D());
    hitter->set_position({100, GROUND});
    eng::ObjectRef<eng::Node> ref(e);
    e->damage(hitter);
    EXPECT_TRUE(e->angry);
    EXPECT_EQ(e->velocity.y, -150.0);
    EXPECT_EQ(e->direction, 1) << "hops away from the hitter";
    EXPECT_EQ(walk->move_speed, 64);
    EXPECT_EQ(child<eng::AnimatedSprite2D>(e, "Sprite")->get_animation(), "Angry");
    EXPECT_FALSE(gone(ref));
    e->damage(hitter);
    EXPECT_TRUE(gone(ref));
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0], 1);
}

// Hopgnat: stands on the floor, hops at every 0.5 s mark at the component's bounce height and
// 30 px/s sideways.
TEST_F(EnemyWorld, AHopgnatHopsEveryHalfSecond) {
    ground(-64, 320);
    auto* e = enemy<Hopgnat>("Hopgnat", {128, GROUND});
    tick(10);
    EXPECT_EQ(e->velocity.x, 0.0);
    EXPECT_NEAR(e->get_position().y, GROUND, 0.5);
    double lowest = GROUND;
    bool moved_sideways = false;
    for (int i = 0; i < 30; ++i) {
        tick();
        lowest = std::min(lowest, e->get_position().y);
        moved_sideways |= std::abs(e->velocity.x) == 30.0;
    }
    EXPECT_LT(lowest, GROUND - 20) << "it hopped";
    EXPECT_TRUE(moved_sideways);
}

// Skelkin: a stomp pays nothing, leaves the stomp chain alone and takes the bones out of
// every contact; 4 s and its get-up animation later it walks again.
TEST_F(EnemyWorld, ASkelkinCrumblesAndGetsUp) {
    ground(-64, 320);
    auto* e = enemy<Skelkin>("Skelkin", {128, GROUND});
    spawn({40, GROUND});
    tick();
    player->stomp_combo = 3;
    eng::ObjectRef<eng::Node> ref(e);
    e->stomped_on(player);
    EXPECT_TRUE(e->is_crumbled());
    EXPECT_EQ(player->stomp_combo, 3);
    EXPECT_EQ(global->score, 0);
    EXPECT_FALSE(e->get_collision_layer_value(5));
    EXPECT_FALSE(e->get_collision_mask_value(5));
    EXPECT_FALSE(e->get_collision_mask_value(6));
    EXPECT_TRUE(child<eng::CollisionShapeNode2D>(e, "Hitbox/Shape")->is_disabled());
    double x = e->get_position().x;
    tick(200);
    EXPECT_NEAR(e->get_position().x, x, 1e-9) << "lies still";
    EXPECT_TRUE(e->is_crumbled());
    tick(75);  // 4 s in all, then the get-up animation (3 frames at 6 per second)
    EXPECT_FALSE(e->is_crumbled());
    EXPECT_TRUE(e->get_collision_layer_value(5));
    EXPECT_FALSE(child<eng::CollisionShapeNode2D>(e, "Hitbox/Shape")->is_disabled());
    tick(5);
    EXPECT_NE(e->get_position().x, x) << "walks again";
    EXPECT_TRUE(ref.is_valid());
    e->die_from_object(player);
    EXPECT_EQ(all<eng::CPUParticles2D>().size(), 1u) << "knocked out, its bones scatter";
    EXPECT_EQ(all<EntityGib>().size(), 1u);
}

// Barrel: rolling into a wall breaks it (staves, no corpse, no combo); falling against one in
// the air does not.
TEST_F(EnemyWorld, ABarrelBreaksOnlyWhenItRollsIntoAWall) {
    ground(-64, 320);
    box({40, GROUND - 32}, {16, 64});
    auto* rolling = enemy<Barrel>("Barrel", {80, GROUND});
    eng::ObjectRef<eng::Node> rolling_ref(rolling);
    box({240, GROUND - 60}, {16, 40});  // a wall that ends 20 px above the ground
    auto* falling = enemy<Barrel>("Barrel", {224, GROUND - 80});
    falling->direction = 1;
    eng::ObjectRef<eng::Node> falling_ref(falling);
    tick(3);
    EXPECT_TRUE(falling_ref.is_valid());
    tick(120);
    EXPECT_FALSE(rolling_ref.is_valid());
    EXPECT_TRUE(all<EntityGib>().empty());
    EXPECT_EQ(DiscoLevel::combo_amount, 0);
    EXPECT_EQ(all<BlockDestructionParticles>().size(), 1u);
}

// Cactile: the collision and hit areas follow the stack's length, the head sits on top and
// the bottom segment never sways.
TEST_F(EnemyWorld, ACactileSizesItselfByLength) {
    ground(-64, 320);
    auto* one = enemy<Cactile>("Cactile", {60, GROUND});
    one->set_length(1);
    auto* five = enemy<Cactile>("Cactile", {160, GROUND});
    five->set_length(5);
    tick(7);
    auto size_of = [&](Cactile* c) {
        auto* cs = child<eng::CollisionShape2D>(c, "Collision");
        return std::dynamic_pointer_cast<eng::RectangleShape2D>(cs->get_shape())->get_size().y;
    };
    EXPECT_EQ(size_of(one), 14.0);
    EXPECT_EQ(size_of(five), 78.0);
    EXPECT_EQ(child<eng::Node2D>(five, "Collision")->get_position().y, -39.0);
    EXPECT_EQ(child<eng::Node2D>(five, "HeadHitbox")->get_position().y, -72.0);
    EXPECT_FALSE(child<eng::CanvasItem>(five, "Parts/Segment5")->is_visible());
    EXPECT_EQ(child<eng::Node2D>(one, "Parts/Segment0")->get_position().x, 0.0);
    EXPECT_NE(child<eng::Node2D>(five, "Parts/Segment1")->get_position().x, 0.0);
    five->die();
    EXPECT_EQ(all<EntityGib>().size(), 5u) << "one corpse per shown segment";
}

// Prickel thrown as an egg: it waits for the ground, then turns toward the player and walks.
TEST_F(EnemyWorld, APrickelEggHatchesOnTheGroundTowardThePlayer) {
    ground(-64, 320);
    spawn({200, GROUND});
    auto* e = enemy<Prickel>("Prickel", {100, GROUND - 30});
    e->in_egg = true;
    tick(2);
    EXPECT_EQ(child<eng::AnimatedSprite2D>(e, "Sprite")->get_animation(), "Egg");
    EXPECT_EQ(e->velocity.x, 0.0);
    tick(40);
    EXPECT_FALSE(e->in_egg);
    EXPECT_EQ(e->direction, 1);
    EXPECT_NEAR(e->velocity.x, 32.0, 1e-9);
}

// Delvish chases the player, easing its speed toward 100 px/s, and a wall in its way throws it
// back in a low hop (50 px/s away from the wall, 100 px/s up).
TEST_F(EnemyWorld, ADelvishChasesAndHopsBackFromWalls) {
    ground(-64, 400);
    box({150, GROUND - 4}, {16, 8});
    spawn({200, GROUND});
    auto* e = enemy<Delvish>("Delvish", {100, GROUND});
    bool hopped = false;
    double fastest = 0.0;
    for (int i = 0; i < 120; ++i) {
        tick();
        fastest = std::max(fastest, e->velocity.x);
        hopped |= e->velocity.y == -100.0 && e->velocity.x < 0.0;
        EXPECT_LT(e->get_position().x, 142.0);
    }
    EXPECT_EQ(e->direction, 1);
    EXPECT_GT(fastest, 55.0);
    EXPECT_LT(fastest, 100.0) << "eases toward the chase speed, one second to close most of the gap";
    EXPECT_TRUE(hopped);
}

// Kablit turns into its lit bomb, which takes its place and direction.
TEST_F(EnemyWorld, AKablitBecomesItsBomb) {
    ground(-64, 320);
    spawn({40, GROUND});
    auto* e = new Kablit();
    e->held_scene = eng::PackedScene::load("Scenes/Test/LitBomb");
    ASSERT_NE(e->held_scene, nullptr);
    e->direction = 1;
    e->set_position({128, GROUND});
    world->add_child(e);
    tick();
    eng::ObjectRef<eng::Node> ref(e);
    e->stomped_on(player);
    EXPECT_TRUE(gone(ref));
    auto bombs = all<TestItem>();
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_EQ(bombs[0]->direction, 1);
    EXPECT_EQ(bombs[0]->get_position(), eng::Vector2(128, GROUND));
}

}  // namespace
}  // namespace kestrin::test
