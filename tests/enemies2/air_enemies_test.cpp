// Air and water enemies: the cloud rider's throws and turns, the squid's dart, the shy ghost,
// the lava ember's leap, the bullet and the cannon ball.
#include "../enemies/enemy_fixture.h"
#include "core/audio_manager.h"
#include "core/settings.h"
#include "entities/air_enemies.h"
#include "entities/gadgets.h"
#include "engine/render/line2d.h"

namespace kestrin::test {
namespace {

class AirWorld : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Nimbrel::prickel_amount = 0;
    }
};

// Three eggs of all Nimbrels together at most; the fourth throw waits until one has gone. With
// the first throwing style the egg goes straight up.
TEST_F(AirWorld, NimbrelsThrowAtMostThreeEggsTogether) {
    ground(-64, 320);
    auto* n = enemy<Nimbrel>("Nimbrel", {160, -120});
    spawn({40, GROUND});  // out of the way of the eggs
    tick();
    child<eng::Timer>(n, "ThrowTimer")->stop();
    std::vector<eng::Node2D*> eggs;
    for (int i = 0; i < 3; ++i) eggs.push_back(n->throw_prickel());
    EXPECT_EQ(Nimbrel::prickel_amount, 3);
    auto* egg = dynamic_cast<Prickel*>(eggs[0]);
    ASSERT_NE(egg, nullptr);
    EXPECT_TRUE(egg->in_egg);
    EXPECT_EQ(egg->velocity, eng::Vector2(0, -150));
    n->on_timeout();
    tick(31);
    EXPECT_EQ(Nimbrel::prickel_amount, 3) << "the fourth waits";
    eggs[0]->queue_free();
    tick();
    EXPECT_EQ(Nimbrel::prickel_amount, 2);
    n->on_timeout();
    tick(31);
    EXPECT_EQ(Nimbrel::prickel_amount, 3);
}

// With the second throwing style the egg also flies toward the player.
TEST_F(AirWorld, TheSecondThrowingStyleAimsAtThePlayer) {
    Settings::get()->set_setting("difficulty", "nimbrel_style", 1);
    auto* n = enemy<Nimbrel>("Nimbrel", {160, -120});
    spawn({40, GROUND});
    tick();
    auto* egg = dynamic_cast<Prickel*>(n->throw_prickel());
    Settings::get()->set_setting("difficulty", "nimbrel_style", 0);
    ASSERT_NE(egg, nullptr);
    EXPECT_EQ(egg->velocity, eng::Vector2(-50, -150));
    EXPECT_EQ(egg->direction, -1);
}

// One Nimbrel at a time: a second one that comes on screen while the first exists goes, even
// when the first has left the screen; while an editor edits, none joins.
TEST_F(AirWorld, ASecondNimbrelRemovesItself) {
    auto* a = enemy<Nimbrel>("Nimbrel", {100, -120});
    auto* b = enemy<Nimbrel>("Nimbrel", {1000, -120});
    tick();
    a->on_screen_entered();
    eng::ObjectRef<eng::Node> ra(a), rb(b);
    b->on_screen_entered();
    EXPECT_FALSE(gone(ra));
    EXPECT_TRUE(gone(rb));
}

// It overshoots the aim point by 64 px before turning, and going right its speed grows with the
// distance to the aim point.
TEST_F(AirWorld, ANimbrelTurnsPastTheAimAndCatchesUp) {
    auto* n = enemy<Nimbrel>("Nimbrel", {100, -120});
    spawn({300, GROUND});
    tick();
    player->velocity = {};
    n->direction = -1;
    n->set_position({236, -120});
    tick();
    EXPECT_EQ(n->direction, -1) << "only 64 px past";
    n->set_position({235, -120});
    tick();
    EXPECT_EQ(n->direction, 1);
    n->set_position({100, -120});
    tick();
    EXPECT_EQ(n->velocity.x, std::trunc((300 - player->velocity.x - 100 - 16) * 2));
    n->set_position({290, -120});
    tick();
    EXPECT_EQ(n->velocity.x, 48.0) << "never below 48 px/s";
}

// Sinks to 24 px above the player, then darts up and toward it; exactly above, straight up.
TEST_F(AirWorld, ASquidgeDartsTowardThePlayer) {
    ground(-64, 320);
    auto* s = enemy<Squidge>("Squidge", {160, -60});
    spawn({160, GROUND});
    tick();
    player->set_physics_process(false);
    const double y0 = s->get_position().y;
    tick(10);
    EXPECT_NEAR(s->get_position().y - y0, 32.0 * 10 / 60.0, 0.5);
    s->set_position({160, -24});
    tick();  // it sinks once more in this tick, then darts from there
    EXPECT_FALSE(s->falling);
    double top = s->get_position().y;
    for (int i = 0; i < 46; ++i) tick(), top = std::min(top, s->get_position().y);
    EXPECT_NEAR(s->get_position().x, 160.0, 1e-6) << "straight up";
    EXPECT_NEAR(top, -24.0 + 32.0 / 60.0 - 32.0, 1e-6);
    EXPECT_TRUE(s->falling);
}

// Stands while the player faces it, creeps on when the player turns away.
TEST_F(AirWorld, AWispelCreepsOnlyWhileThePlayerLooksAway) {
    ground(-64, 320);
    auto* w = enemy<Wispel>("Wispel", {60, -40});
    spawn({160, GROUND});
    tick();
    player->set_physics_process(false);
    player->direction = -1;  // facing the ghost
    tick(60);
    EXPECT_NEAR(w->get_position().x, 60.0, 1e-6);
    player->direction = 1;
    tick(60);
    EXPECT_GT(w->get_position().x, 60.0 + 10.0);
    EXPECT_LT(w->velocity.length(), 30.0 + 1e-6);
    EXPECT_EQ(child<eng::AnimatedSprite2D>(w, "Sprite")->get_animation(), "Move");
}

// The ring turns 45 degrees a second, the angle falling and kept within 0..360.
TEST_F(AirWorld, TheWispelRingTurns) {
    auto* r = enemy<WispelBuddies>("WispelBuddies", {160, -80});
    tick(60);
    EXPECT_NEAR(child<eng::Node2D>(r, "RotationJoint")->get_rotation_degrees(), 360.0 - 45.0, 1.0);
}

// With no delay it leaps again at once from the lava line; with one second it waits there. A
// placement lower than y -32 is reported.
TEST_F(AirWorld, AScorchetLeapsFromTheLavaLine) {
    for (int delay : {0, 1}) {
        auto packed = eng::PackedScene::load("Scenes/Prefabs/Entities/Enemies/Scorchet");
        auto s_owned = packed->instantiate_as<Scorchet>();
        s_owned->jump_delay = delay;
        s_owned->set_position({100.0 + delay * 50, -100});
        auto* s = world->add_child(s_owned.release());
        int ticks = 0;
        while (s->get_position().y < Scorchet::BASE_LINE && ticks < 200) tick(), ++ticks;
        ASSERT_LT(ticks, 200);
        tick(delay == 0 ? 2 : 56);  // the arrival tick counts toward the second
        if (delay == 0) EXPECT_LT(s->velocity, 0.0) << "leaps at once";
        else EXPECT_GE(s->velocity, 0.0) << "still waiting";
        tick(delay == 0 ? 0 : 6);
        EXPECT_LT(s->velocity, 0.0);
        double top = s->get_position().y;
        for (int i = 0; i < 120; ++i) tick(), top = std::min(top, s->get_position().y);
        EXPECT_NEAR(top, -100.0, 12.0) << "back up to about where it was placed";
        s->queue_free();
    }
    auto packed = eng::PackedScene::load("Scenes/Prefabs/Entities/Enemies/Scorchet");
    auto low = packed->instantiate_as<Scorchet>();
    low->set_position({200, 0});
    world->add_child(low.release());
    tick();
    EXPECT_TRUE(shown("Scorchet is too low! Forgot to update!"));
}

// The bullet flies 90 px/s its way through everything and counts itself while in the level.
TEST_F(AirWorld, AZipshotFliesStraightAndIsCounted) {
    const int before = Zipshot::amount;
    box({200, -40}, {16, 80});
    auto* z = enemy<Zipshot>("Zipshot", {160, -40});
    z->direction = 1;
    EXPECT_EQ(Zipshot::amount, before + 1);
    tick();
    const double x = z->get_position().x;
    tick(60);
    EXPECT_NEAR(z->get_position().x - x, 90.0, 1e-6);
    z->queue_free();
    tick();
    EXPECT_EQ(Zipshot::amount, before);
}

// The bullet booms as it comes on screen in a level, silently while an editor is editing.
TEST_F(AirWorld, AZipshotBoomsOnScreenUnlessAnEditorIsEditing) {
    auto* z = enemy<Zipshot>("Zipshot", {600, -40});
    tick();
    AudioManager* audio = AudioManager::get();
    ASSERT_NE(audio, nullptr);
    global->level_editor = world->add_child(new eng::Node());
    audio->active_sfxs.clear();
    z->on_screen_entered();
    EXPECT_FALSE(audio->active_sfxs.count("cannon"));
    global->level_editor = nullptr;
    z->on_screen_entered();
    EXPECT_TRUE(audio->active_sfxs.count("cannon"));
}

// The gadget cannon's ball flies along the cannon's aim at 70 px/s.
TEST_F(AirWorld, TheCannonFiresACannonBallAlongItsAim) {
    auto packed = eng::PackedScene::load("Scenes/Prefabs/Entities/Gadgets/Cannon");
    ASSERT_NE(packed, nullptr);
    auto cannon_owned = packed->instantiate_as<Cannon>();
    cannon_owned->head_angle = 2;  // right
    cannon_owned->set_position({100, -40});
    auto* cannon = world->add_child(cannon_owned.release());
    tick();
    auto* ball = dynamic_cast<CannonBall*>(cannon->shoot());
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->direction_vector, eng::Vector2(1, 0));
    tick();
    const eng::Vector2 from = ball->get_position();
    tick(60);
    EXPECT_NEAR(ball->get_position().x - from.x, 70.0, 1e-6);
    EXPECT_NEAR(ball->get_position().y, from.y, 1e-6);
}

// The leaping fish heads for the middle of the screen and is gone once it falls below y 64.
TEST_F(AirWorld, ALeapingGillipArcsTowardTheScreenCentre) {
    auto* g = enemy<LeapingGillip>("LeapingGillip", {300, 40});
    EXPECT_EQ(g->direction, -1);
    EXPECT_LT(g->velocity.x, 0.0);
    EXPECT_EQ(child<eng::Line2D>(g, "Path")->get_point_count(), LeapingGillip::PATH_POINTS);
    eng::ObjectRef<eng::Node> ref(g);
    double top = 40;
    for (int i = 0; i < 300 && !gone(ref); ++i) {
        top = std::min(top, g->get_position().y);
        tick();
    }
    EXPECT_TRUE(gone(ref));
    EXPECT_LT(top, -40.0);
}

// The swimming fish goes straight ahead at its speed.
TEST_F(AirWorld, ASwimmingGillipSwimsAhead) {
    auto* g = enemy<Gillip>("GillipStraight", {160, -40});
    tick(60);
    EXPECT_NEAR(g->get_position().x, 160.0 - 20.0, 0.5);
    EXPECT_FALSE(g->is_waving());
}

}  // namespace
}  // namespace kestrin::test
