// Platforms that move or give way: the cloud's start rule, the elevator's wrap, the sinking
// platform, the rope pulley pair, the donut block's fall and return, the fall-through block.
#include "../player/player_fixture.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/render/animation_player.h"
#include "entities/moving_platforms.h"

using namespace eng;

namespace kestrin::test {
namespace {

class PlatformWorld : public PlayerWorld {
public:
    template <class T>
    T* platform(const std::string& name, const Vector2& at, Node* parent = nullptr) {
        auto scene = PackedScene::load("Scenes/Prefabs/Entities/Platforms/" + name);
        EXPECT_NE(scene, nullptr) << name;
        if (!scene) return nullptr;
        auto node = scene->instantiate_as<T>();
        EXPECT_NE(node, nullptr) << name;
        node->set_position(at);
        return (parent ? parent : world)->add_child(node.release());
    }
    // Ticks until the player stands on something, at most n ticks.
    void land(int n = 60) {
        for (int i = 0; i < n && !player->is_actually_on_floor(); ++i) tick();
        ASSERT_TRUE(player->is_actually_on_floor());
    }
};

TEST_F(PlatformWorld, ACloudStartsWhenLandedOnNotWhenJumpedThrough) {
    auto* cloud = platform<CloudPlatform>("CloudPlatform", {8, -40});
    cell_floor(-4, 8);
    spawn({8, 0});
    player->velocity = Vector2(0, -player->FALL_GRAVITY - 1);  // rising fast through it
    cloud->on_player_entered(player);
    EXPECT_FALSE(cloud->active);
    player->velocity = Vector2(0, -player->FALL_GRAVITY + 1);
    cloud->on_player_entered(player);
    EXPECT_TRUE(cloud->active);
    tick(60);
    EXPECT_NEAR(cloud->get_position().x, 8 + 48.0, 1e-6);
    cloud->reset();
    tick();
    EXPECT_EQ(cloud->get_position(), Vector2(8, -40));
    EXPECT_FALSE(cloud->active);

    // Dropped onto it from above, the player starts it by landing.
    auto* second = platform<CloudPlatform>("CloudPlatform", {200, -40});
    cell_floor(8, 20, 100);  // something to land on if the cloud lets the player through
    player->set_position({200, -80});
    player->velocity = Vector2();
    tick();  // off the old floor
    land();
    EXPECT_NEAR(player->get_position().y, -44, 1.0);  // on the cloud's deck
    EXPECT_TRUE(second->active);
}

TEST_F(PlatformWorld, ElevatorsWrapBetweenTheirTopAndTheBottom) {
    struct Case {
        int direction;
        double start, after_one_tick;
    };
    const double step = ElevatorPlatform::MOVE_SPEED / 60.0;
    const Case cases[] = {
        {1, 0.0, step},
        {1, 64 - step / 2, -244 + step / 2},  // past the bottom: back at the top
        {-1, -100.0, -100 - step},
        {-1, -244 + step / 2, 64 - step / 2},  // past the top: back near the bottom
    };
    for (const Case& c : cases) {
        auto* lift = platform<ElevatorPlatform>("ElevatorPlatform", {0, c.start});
        lift->vertical_direction = c.direction;
        tick();
        EXPECT_NEAR(lift->get_position().y, c.after_one_tick, 1e-6) << c.direction << " from " << c.start;
        lift->queue_free();
    }
}

TEST_F(PlatformWorld, AFallingPlatformSinksOnlyWhileStoodOn) {
    auto* lift = platform<FallingPlatform>("FallingPlatform", {8, -20});
    spawn({8, -40});
    land();
    const double y0 = lift->get_position().y;
    tick(30);
    EXPECT_GT(lift->get_position().y, y0 + 30);
    EXPECT_TRUE(player->is_actually_on_floor());  // carried down with it
    player->set_position({300, -200});            // off and away
    tick(2);
    const double y1 = lift->get_position().y;
    tick(20);
    EXPECT_DOUBLE_EQ(lift->get_position().y, y1);
}

TEST_F(PlatformWorld, RopePulleysBalanceThenBothFallWhenOneSideReachesTheTop) {
    auto make_side = [&](const std::string& name, double x) {
        auto* side = new RopeElevatorPlatform();
        side->set_name(name);
        side->set_position({x, 0});
        auto* body = new AnimatableBody2D();
        body->set_name("Platform");
        body->set_position({0, -100});
        side->add_child(body);
        world->add_child(side);
        return side;
    };
    auto* left = make_side("Left", 0);
    auto* right = make_side("Right", 100);
    left->linked_platform = NodePath("../Right");
    right->linked_platform = NodePath("../Left");
    auto body = [](RopeElevatorPlatform* s) { return s->get_node_as<Node2D>(NodePath("Platform")); };

    // Pushed down and then left alone, the pair slows and comes to rest.
    left->velocity = 30;
    tick();
    EXPECT_NEAR(right->velocity, -left->velocity, 1e-9);
    tick(600);
    EXPECT_LT(std::abs(left->velocity), 0.1);
    EXPECT_NEAR(body(left)->get_position().y + body(right)->get_position().y, -200, 1.0);  // moved oppositely

    // The rising side reaches the rope's top: the rope breaks and both fall, faster and faster.
    body(right)->set_position({0, left->rope_top - 1.0});
    tick();
    EXPECT_TRUE(right->dropped);
    tick();
    EXPECT_TRUE(left->dropped);
    const double y = body(left)->get_position().y, v = left->velocity;
    tick(10);
    EXPECT_GT(left->velocity, v + 40);
    EXPECT_GT(body(left)->get_position().y, y);
}

// The packaged pulley: the side that sank shows the 1000 note at its platform and scores it.
TEST_F(PlatformWorld, ThePulleyScoresOnTheSideThatSank) {
    auto* pair = platform<Node2D>("RopeElevator", {0, 0});
    auto* left = pair->get_node_as<RopeElevatorPlatform>(NodePath("Left"));
    auto* right = pair->get_node_as<RopeElevatorPlatform>(NodePath("Right"));
    ASSERT_TRUE(left && right);
    ASSERT_EQ(left->partner(), right);
    const int64_t score = global->score;
    right->get_node_as<Node2D>(NodePath("Platform"))->set_position({0, double(right->rope_top)});
    tick(2);
    EXPECT_TRUE(left->dropped && right->dropped);
    EXPECT_EQ(global->score, score + 1000);
    tick(20);
    EXPECT_EQ(global->score, score + 1000);  // once
}

TEST_F(PlatformWorld, ADonutFallsOneWayAndGrowsBackSolidAtItsPlace) {
    auto* donut = platform<DonutBlock>("DonutBlock", {8, -8});
    auto* collision = donut->get_node_as<CollisionShape2D>(NodePath("Collision"));
    auto* anims = donut->get_node_as<AnimationPlayer>(NodePath("AnimationPlayer"));
    ASSERT_TRUE(collision && anims);
    spawn({8, -40});
    land();
    for (int i = 0; i < 60 && !donut->falling; ++i) tick();  // the shake ends in the fall
    ASSERT_TRUE(donut->falling);
    EXPECT_TRUE(collision->is_one_way_collision_enabled());
    tick(30);
    EXPECT_GT(donut->get_position().y, 30.0);
    donut->respawn();
    tick();
    EXPECT_FALSE(donut->falling);
    EXPECT_FALSE(collision->is_one_way_collision_enabled());
    EXPECT_EQ(donut->get_position(), Vector2(8, -8));
    EXPECT_EQ(anims->get_current_animation(), "Grow");
}

TEST_F(PlatformWorld, AFallThroughBlockOpensATickAfterItIsStoodOn) {
    auto* block = platform<FallThroughBlock>("FallThroughBlock", {8, -8});
    auto* collision = block->get_node_as<CollisionShape2D>(NodePath("Collision"));
    ASSERT_NE(collision, nullptr);
    spawn({8, -40});
    block->on_player_entered(player);
    EXPECT_FALSE(collision->is_disabled());
    tick();
    EXPECT_TRUE(collision->is_disabled());
    block->on_player_exited(player);
    EXPECT_FALSE(collision->is_disabled());
}

}  // namespace
}  // namespace kestrin::test
