// Throwers and falling hazards: the hammer's arc, floor hops, icicles, crushers, plants, and
// what a stomp does to each kind.
#include "../enemies/enemy_fixture.h"
#include "entities/gadgets.h"
#include "entities/hazards.h"
#include "entities/throwers.h"

namespace kestrin::test {
namespace {

// What a real fall onto each kind does: killed with a bounce, nothing, or a hurt player.
struct StompCase {
    const char* scene;
    enum { KILLED, NOTHING, HURTS } outcome;
    double y = EnemyWorld::GROUND;  // where it is placed (an icicle hangs above the ground)
};

class StompTable : public EnemyWorld, public ::testing::WithParamInterface<StompCase> {};

TEST_P(StompTable, AFallOntoTheEnemy) {
    const StompCase c = GetParam();
    ground(-64, 320);
    auto* e = enemy(c.scene, {160, c.y});
    spawn({40, GROUND});
    tick();
    eng::ObjectRef<eng::Node> ref(e);
    // Close above it, so that even the bullet has not flown away from under the player.
    player->set_position({e->get_position().x, e->get_position().y - 24});
    player->velocity = {0, 60};
    bool bounced = false;
    for (int i = 0; i < 40 && !bounced && !player->is_dead; ++i) {
        tick();
        bounced = player->velocity.y < 0;
    }
    switch (c.outcome) {
    case StompCase::KILLED:
        EXPECT_TRUE(bounced);
        EXPECT_TRUE(gone(ref));
        EXPECT_EQ(player->stomp_combo, 1);
        break;
    case StompCase::NOTHING:
        EXPECT_FALSE(bounced);
        EXPECT_FALSE(gone(ref));
        EXPECT_FALSE(player->is_dead);
        break;
    case StompCase::HURTS:
        EXPECT_TRUE(player->is_dead);
        EXPECT_FALSE(gone(ref));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StompTable,
                         ::testing::Values(StompCase{"Maulwick", StompCase::KILLED}, StompCase{"Spike", StompCase::KILLED},
                                           StompCase{"Bolthatch", StompCase::NOTHING},
                                           StompCase{"BolthatchStompable", StompCase::KILLED},
                                           StompCase{"Wispel", StompCase::HURTS}, StompCase{"Icicle", StompCase::HURTS, -40},
                                           StompCase{"Zipshot", StompCase::KILLED},
                                           StompCase{"Scenes/Prefabs/Entities/Objects/CannonBall", StompCase::KILLED}),
                         [](const auto& info) {
                             std::string n = info.param.scene;
                             return n.substr(n.rfind('/') + 1);
                         });

// The thrown hammer: 120 px/s forward and 200 up, then entity gravity, straight through a wall.
TEST_F(EnemyWorld, AThrownHammerArcsThroughAWall) {
    ground(-64, 320);
    box({200, -40}, {16, 80});  // a wall in its way
    auto* m = enemy<Maulwick>("Maulwick", {160, GROUND});
    spawn({260, GROUND});
    tick(2);
    ASSERT_EQ(m->direction, 1);
    auto* h = dynamic_cast<Hammer*>(m->spawn_hammer());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->velocity, eng::Vector2(120, -200));
    auto* spin = child<eng::AnimatedSprite2D>(h, "Sprite");
    EXPECT_TRUE(spin->flip_h) << "drawn heading right";
    EXPECT_EQ(spin->speed_scale, -1.0);
    const eng::Vector2 from = h->get_position();
    tick(30);
    EXPECT_GT(h->get_position().x, 216.0) << "passed the wall";
    EXPECT_NEAR(h->get_position().x - from.x, 120.0 * 0.5, 0.5);
    // 30 ticks: rising at -200 + 10 per tick, the height is the sum of the speeds so far.
    double y = 0, v = -200;
    for (int i = 0; i < 30; ++i) y += v / 60.0, v += 10;
    EXPECT_NEAR(h->get_position().y - from.y, y, 0.5);
    EXPECT_EQ(h->velocity.y, v);
}

// On the level's ground line with no floor above it always hops up in place; with a floor above
// it passes through it while rising fast and lands on top; up there, with nothing above, it
// always drops back down through that floor.
TEST_F(EnemyWorld, AMaulwickHopsBetweenFloorsThroughTheBlocks) {
    ground(-64, 320);
    auto* m = enemy<Maulwick>("Maulwick", {60, GROUND});
    tick(2);
    for (int i = 0; i < 12; ++i) {
        m->jumping = false;
        m->set_position({60, GROUND});
        m->velocity = {};
        tick();
        m->jump();
        EXPECT_EQ(m->jump_direction, -1) << "never down from the ground line";
    }
    m->queue_free();
    box({160, -56}, {64, 16});  // a floor whose top is at y = -64
    auto* up = enemy<Maulwick>("Maulwick", {160, GROUND});
    tick(2);
    bool passed = false;
    for (int i = 0; i < 20 && !up->jumping; ++i) {
        up->jump();
        if (!up->jumping) tick();
    }
    ASSERT_TRUE(up->jumping);
    ASSERT_EQ(up->jump_direction, -1);
    for (int i = 0; i < 120 && up->jumping; ++i) {
        tick();
        passed |= up->passes_blocks();
    }
    EXPECT_TRUE(passed);
    EXPECT_FALSE(up->jumping);
    EXPECT_NEAR(up->get_position().y, -64.0, 1.0) << "stands on the floor above";

    for (int i = 0; i < 12; ++i) {
        up->jumping = false;
        up->jump();
        EXPECT_EQ(up->jump_direction, 1) << "nothing above to hop up to";
        up->jumping = false;
        up->set_position({160, -64});
        up->velocity = {};
        tick();
    }
    up->jump();
    for (int i = 0; i < 120 && up->jumping; ++i) tick();
    EXPECT_FALSE(up->jumping);
    EXPECT_NEAR(up->get_position().y, GROUND, 1.0) << "down through its floor to the ground";
}

// Pacing moves only its picture and hit area; once charged it stops pacing, chases at 50 px/s
// and hops over a wall without passing through it.
TEST_F(EnemyWorld, AChargedMaulwickChasesAndHopsAWall) {
    ground(-64, 400);
    box({232, -8}, {16, 16});  // a low wall
    auto* m = enemy<Maulwick>("Maulwick", {160, GROUND});
    spawn({380, GROUND});
    tick();
    for (const char* t : {"Timer", "JumpTimer", "HammerTimer"}) child<eng::Timer>(m, t)->stop();
    auto* joint = child<eng::Node2D>(m, "MovementJoint");
    double paced = 0;
    for (int i = 0; i < 40; ++i) tick(), paced = std::max(paced, std::abs(joint->get_position().x));
    EXPECT_GT(paced, 4.0);
    EXPECT_EQ(m->get_position().x, 160.0) << "the body stays put while pacing";
    m->charge();
    tick();
    EXPECT_EQ(joint->get_position(), eng::Vector2());
    EXPECT_EQ(m->velocity.x, 50.0);
    bool hopped = false, passed = false, over = false;
    for (int i = 0; i < 120 && !over; ++i) {
        tick();
        hopped |= m->jumping && m->wall_jump;
        passed |= m->passes_blocks();
        over = m->get_position().x > 240.0 && m->get_position().y < -16.0;  // above the wall's far side
    }
    EXPECT_TRUE(hopped);
    EXPECT_FALSE(passed);
    EXPECT_TRUE(over);
}

// Falls for a player 32 px to its side below it, not for one above; twice the entity gravity;
// breaks on the floor and takes a walker with it.
TEST_F(EnemyWorld, AnIcicleFallsWhenThePlayerPassesBelow) {
    ground(-64, 320);
    auto* ice = enemy<Icicle>("Icicle", {160, -120});
    auto* walker = enemy("Stumpel", {160, GROUND});
    child<BasicEnemyMovement>(walker, "BasicEnemyMovement")->can_move = false;
    auto& kills = record_kills(walker);
    spawn({40, GROUND});
    tick();
    player->set_position({192, -140});  // above it
    player->velocity = {};
    tick();
    EXPECT_FALSE(ice->falling);
    player->set_position({192, GROUND});
    tick();
    EXPECT_TRUE(ice->falling);
    EXPECT_EQ(ice->velocity.y, 20.0) << "twice the entity gravity";
    player->set_position({40, GROUND});
    tick();
    EXPECT_EQ(ice->velocity.y, 40.0);
    eng::ObjectRef<eng::Node> ref(ice);
    for (int i = 0; i < 60 && !gone(ref); ++i) tick();
    EXPECT_TRUE(gone(ref));
    EXPECT_EQ(kills.size(), 1u) << "the falling icicle killed the walker";
}

// Breaks soft blocks in its path, lands on solid ground, rises back and is armed again only
// half a second after it is home.
TEST_F(EnemyWorld, ACrushardDropsBreaksBricksAndRearms) {
    ground(-64, 320);
    auto* brick = block("Brick", {160, -40});
    eng::ObjectRef<eng::Node> brick_ref(brick);
    auto* c = enemy<Crushard>("Crushard", {160, -100});
    spawn({40, GROUND});
    tick();
    player->set_position({184, GROUND});  // 24 px aside: just within reach
    tick();
    EXPECT_EQ(c->current_state, Crushard::FALLING);
    player->set_position({40, GROUND});  // out from under it
    for (int i = 0; i < 120 && c->current_state == Crushard::FALLING; ++i) tick();
    EXPECT_TRUE(gone(brick_ref));
    EXPECT_EQ(c->current_state, Crushard::LANDED);
    EXPECT_NEAR(c->get_position().y, GROUND, 1.0);
    tick(61);
    EXPECT_EQ(c->current_state, Crushard::RISING);
    for (int i = 0; i < 200 && c->current_state == Crushard::RISING; ++i) tick();
    EXPECT_EQ(c->current_state, Crushard::IDLE);
    EXPECT_EQ(c->get_position().y, -100.0);
    player->set_position({184, GROUND});
    EXPECT_FALSE(c->can_fall) << "not armed at once";
    tick(20);
    EXPECT_EQ(c->current_state, Crushard::IDLE);
    tick(15);
    EXPECT_EQ(c->current_state, Crushard::FALLING) << "armed again 0.5 s later, the player still below";
}

// An upright plant waits for the player to be 24 px away sideways; a side plant also for 24 px
// of height between them.
TEST_F(EnemyWorld, AGnashbloomRisesOnlyWithThePlayerFarEnough) {
    ground(-64, 320);
    auto* up = enemy<Gnashbloom>("Gnashbloom", {160, GROUND});
    auto* side = enemy<Gnashbloom>("Gnashbloom", {260, -100});
    side->plant_direction = Gnashbloom::Left;
    spawn({40, GROUND});
    tick();
    player->set_position({150, GROUND});
    EXPECT_FALSE(up->may_rise());
    player->set_position({200, -90});
    EXPECT_TRUE(up->may_rise());
    EXPECT_FALSE(side->may_rise()) << "within 24 px of its height";
    player->set_position({200, -60});
    EXPECT_TRUE(side->may_rise());
    player->set_position({250, -60});
    EXPECT_FALSE(side->may_rise()) << "within twice its range sideways";
    player->set_position({100, GROUND});
    child<eng::Timer>(up, "Timer")->stop();
    up->on_timeout();
    EXPECT_TRUE(up->is_rising());
    tick(30);
    EXPECT_NEAR(child<eng::Node2D>(up, "Sprite")->get_position().y, 0.0, 0.5) << "out of its pipe";
    tick(130);
    EXPECT_FALSE(up->is_rising());
}

// Peeks and throws by turns; the wrench flies its way through everything.
TEST_F(EnemyWorld, ABolthatchPeeksAndThrowsByTurns) {
    ground(-64, 320);
    auto* b = enemy<Bolthatch>("Bolthatch", {160, GROUND});
    spawn({40, GROUND});
    tick(2);
    auto* timer = child<eng::Timer>(b, "Timer");
    timer->stop();
    b->on_timeout();
    EXPECT_EQ(child<eng::AnimatedSprite2D>(b, "Sprite")->get_animation(), "Idle");
    tick(61);
    EXPECT_EQ(b->count, 1);
    EXPECT_TRUE(all<Wrench>().empty());
    timer->stop();
    b->on_timeout();
    EXPECT_EQ(b->count, -1);
    tick(31);
    ASSERT_EQ(all<Wrench>().size(), 1u);
    Wrench* w = all<Wrench>()[0];
    EXPECT_EQ(w->direction, -1) << "toward the player";
    tick(31);
    EXPECT_EQ(b->count, 0) << "a peek comes next";
    const double x = w->get_position().x;
    tick(6);
    EXPECT_NEAR(w->get_position().x, x - 10.0, 0.01);
}

// A standing Spike throws its ball half a second after the wind-up, rolling toward the player.
TEST_F(EnemyWorld, ASpikeThrowsARollingBall) {
    ground(-64, 320);
    auto* s = enemy<Spike>("Spike", {160, GROUND});
    spawn({260, GROUND});
    tick(2);
    child<eng::Timer>(s, "ThrowTimer")->stop();
    s->throw_ball();
    tick(29);
    EXPECT_TRUE(all<SpikeBall>().empty());
    tick(2);
    ASSERT_EQ(all<SpikeBall>().size(), 1u);
    EXPECT_EQ(all<SpikeBall>()[0]->velocity.x, 100.0);
}

// The walking bomb's scene turns into its lit bomb under a stomp.
TEST_F(EnemyWorld, AKablitBecomesItsBomb) {
    ground(-64, 320);
    auto* k = enemy<Kablit>("Kablit", {160, GROUND});
    spawn({40, GROUND});
    tick();
    eng::ObjectRef<eng::Node> ref(k);
    k->stomped_on(player);
    tick();
    EXPECT_TRUE(gone(ref));
    bool bomb = false;
    for (eng::Node* n : world->get_children()) bomb |= n->is_class("KablitHeld");
    EXPECT_TRUE(bomb);
}

}  // namespace
}  // namespace kestrin::test
