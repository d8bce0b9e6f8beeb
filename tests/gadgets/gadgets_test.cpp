// Launchers and hazards: spring and bumper strengths, the trampoline's hold and release, the
// wind's conditions, the burner's burning window, the fire bar's turning chain and its two looks, the cannon's directions and limits, and the
// spike ball's rolling and breaking.
#include "core/settings.h"
#include "level/checkpoint.h"
#include "core/audio_manager.h"
#include "engine/core/timer.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/render/cpu_particles2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/render/animated_sprite2d.h"
#include "entities/block.h"
#include "entities/fire_bar.h"
#include "entities/gadgets.h"
#include "entities/gadgets_bomb.h"
#include "entities/gadgets_checkpoint_flag.h"
#include "frontend/wispel_race_handler.h"
#include "gadget_world.h"

using namespace eng;

namespace kestrin::test {

// A stand-in for a cannon's shot: the fields the cannon sets.
class TestShot : public Node2D {
    ENG_CLASS(TestShot, Node2D)
public:
    // The cannon cannot know this test class, so the fields are bound under string names and can
    // be set through them. Renaming a property here would cut that link.
    static void bind(ClassBuilder<TestShot>& b) {
        b.property("direction_vector", &TestShot::direction_vector);
        b.property("velocity", &TestShot::velocity);
        b.property("direction", &TestShot::direction);
    }
    Vector2 direction_vector;
    Vector2 velocity;
    // Zero is a value no sideways shot produces, so a vertical shot that leaves the field alone
    // can be told from one that sets it to 1 or -1.
    int direction = 0;
};
// Registration is what lets the parsed JSON scene below name "TestShot" as its root type.
ENG_REGISTER(TestShot)

namespace {

class GadgetTest : public GadgetWorld {
public:
    // A player that only the gadgets move: its own steps are off (its tasks still run).
    void still_player(const Vector2& at) {
        spawn(at);
        // Disabled only after spawn, so the player is fully set up in the world but no longer
        // falls or steers. Velocities and positions checked later then come from the gadget alone.
        player->set_process_mode(ProcessMode::DISABLED);
        player->velocity = Vector2();
    }
};

TEST_F(GadgetTest, SpringsLaunchByKindAndHeldJump) {
    struct Case {
        const char* scene;
        bool jump;
        double vy;
    };
    // A default-constructed player supplies the expected strengths, so the test follows the class
    // when they are tuned instead of repeating the numbers.
    const Player defaults;
    // Negated because y grows downwards: a launch upwards is a negative velocity.
    const double low = -defaults.BOUNCE_HEIGHT, high = -defaults.BOUNCE_JUMP_HEIGHT;
    const Case cases[] = {
        {"Gadgets/SpringBlock", false, low},
        {"Gadgets/SpringBlock", true, high},
        {"Gadgets/SuperSpringBlock", false, low * SpringBlock::SUPER_FACTOR},
        {"Gadgets/SuperSpringBlock", true, high * SpringBlock::SUPER_FACTOR},
    };
    still_player({8, -16});
    for (const Case& c : cases) {
        // Placed far from the player, who stays near x 8, so the direct call below is the only
        // thing that can set off the spring.
        auto* spring = place<SpringBlock>(c.scene, {200, 0});
        if (c.jump) press("jump");
        const int64_t score = global->score;
        spring->on_player_entered(player);
        tick(2);
        // Exact equality holds two ticks after the call only because the player's own steps are
        // off and no gravity eats into the launch.
        EXPECT_DOUBLE_EQ(player->velocity.y, c.vy) << c.scene << " jump " << c.jump;
        EXPECT_EQ(global->score, score) << "no combo points";
        release("jump");
        // Freeing is deferred, so the tick after it is needed before the next case places a spring
        // on the same spot.
        spring->queue_free();
        tick();
    }
}

TEST_F(GadgetTest, APlayerDroppedOnTheSuperSpringFliesUp) {
    place<SpringBlock>("Gadgets/SuperSpringBlock", {8, -8});
    spawn({8, -40});
    // Keeps the most negative vertical velocity seen, which is the fastest upward speed. The
    // launch happens at an unknown tick within the second, so sampling only at the end would miss
    // it.
    double lowest = 0;
    for (int i = 0; i < 60; ++i) {
        tick();
        lowest = std::min(lowest, player->velocity.y);
    }
    EXPECT_LT(lowest, -player->BOUNCE_HEIGHT * 1.25);  // well past a plain bounce, less a tick of fall
}

TEST_F(GadgetTest, BumperPushesByWhereThePlayerTouches) {
    struct Case {
        Vector2 offset;  // player's feet from the bumper's centre
        bool jump;
        Vector2 velocity;
        const char* sound;
    };
    const double vx = 100;  // the player's speed before the touch
    // Above the bumper the player keeps 0.8 of the sideways speed, so 100 becomes 80. From the
    // side or below, the old speed is dropped and replaced by the push.
    const Case cases[] = {
        {{0, -10}, false, {vx * 0.8, Bumper::LOW_STRENGTH}, "bumper"},
        {{0, -10}, true, {vx * 0.8, Bumper::HIGH_STRENGTH}, "bumper_high"},
        {{10, 0}, false, {Bumper::SIDE_PUSH, 0}, "bumper"},  // the push away only
        {{-10, 0}, true, {-Bumper::SIDE_PUSH, Bumper::SIDE_JUMP}, "bumper_high"},
        {{0, 10}, false, {0, Bumper::SIDE_PUSH}, "bumper"},
    };
    still_player({0, 0});
    for (const Case& c : cases) {
        // Subtracting the offset puts the player exactly that far from the centre. With the player
        // at (0, 0) and offset (10, 0) the bumper sits at (-10, 0), so the player touches its
        // right side and is pushed right.
        auto* bumper = place<Bumper>("Gadgets/Bumper", player->get_global_position() - c.offset);
        if (c.jump) press("jump");
        player->velocity = Vector2(vx, 0);
        // The same player serves all cases, so the jump flag and gravity are put back first.
        // Otherwise a case with jump held would leave values that the next one without it would
        // fail on.
        player->has_jumped = false;
        player->gravity = player->FALL_GRAVITY;
        // Called directly and checked before any tick, so no overlap can add a second bounce to
        // the result.
        bumper->bounce_player(player);
        EXPECT_NEAR(player->velocity.x, c.velocity.x, 1e-9) << c.offset.x << "," << c.offset.y << " " << c.jump;
        EXPECT_NEAR(player->velocity.y, c.velocity.y, 1e-9) << c.offset.x << "," << c.offset.y << " " << c.jump;
        EXPECT_EQ(player->has_jumped, c.jump);
        EXPECT_EQ(player->gravity, c.jump ? player->JUMP_GRAVITY : player->FALL_GRAVITY);
        EXPECT_TRUE(AudioManager::get()->active_sfxs.count(c.sound)) << c.sound;
        release("jump");
        bumper->queue_free();
        tick();
    }
}

TEST_F(GadgetTest, ABumperBouncesAPlayerStillTouchingItAgain) {
    still_player({20, 0});
    place<Bumper>("Gadgets/Bumper", {28, 0});
    tick(2);  // the overlap begins: first bounce
    EXPECT_NE(player->velocity, Vector2());
    // Cleared so that whatever speed is found afterwards must come from a second bounce. The
    // player is left of the bumper, 20 against 28, hence the negative push.
    player->velocity = Vector2();
    tick(3);  // off for a tick, on again: the player is still there
    EXPECT_NEAR(player->velocity.x, -Bumper::SIDE_PUSH, 1e-9);
}

TEST_F(GadgetTest, TheTrampolineHoldsThenLaunchesByHeldJump) {
    for (bool jump : {false, true}) {
        auto* tramp = place<Trampoline>("Gadgets/Trampoline", {8, -8});
        auto* joint = tramp->get_node_as<Node2D>(NodePath("PlayerCollision/PlayerJoint"));
        ASSERT_NE(joint, nullptr);
        spawn({8, -30});
        // Sideways speed is given on purpose: the check for zero after the catch shows that the
        // trampoline takes it away.
        player->velocity = Vector2(60, 0);
        // Waits for the catch itself instead of a fixed tick count. The limit of 60 keeps a missed
        // catch from hanging the test, and the assertion after it reports that.
        for (int i = 0; i < 60 && tramp->players.empty(); ++i) tick();
        ASSERT_FALSE(tramp->players.empty());
        EXPECT_TRUE(player->spring_bouncing);
        EXPECT_EQ(player->velocity.x, 0);
        // Each tick the player is put at the skin's height, before the skin moves on.
        for (int i = 0; i < 5 && !tramp->players.empty(); ++i) {
            // Read before the tick, because the player is placed at the height the skin has at
            // that moment and the skin then moves on. Reading it afterwards would compare against
            // the next height.
            const double skin = joint->get_global_position().y;
            tick();
            // The trampoline may let the player go by itself during the tick, and a released
            // player no longer follows the skin.
            if (!tramp->players.empty()) {
                EXPECT_DOUBLE_EQ(player->get_global_position().y, skin);
            }
        }
        // The skin rests at -16, 8 above the trampoline's centre at -8. A larger y is lower, so
        // this asks for more than one pixel of sinking.
        EXPECT_GT(joint->get_global_position().y, -16.0 + 1.0);  // it sank
        ASSERT_FALSE(tramp->players.empty()) << "released before the test could release it";
        if (jump) press("jump");
        // Releases by hand at a known moment, so the velocity can be compared before a tick of
        // gravity changes it.
        tramp->bounce_players();
        EXPECT_DOUBLE_EQ(player->velocity.y, jump ? tramp->bounce_height : Trampoline::PLAIN_BOUNCE);
        EXPECT_EQ(player->has_jumped, jump);
        EXPECT_TRUE(AudioManager::get()->active_sfxs.count(jump ? "spring" : "bump"));
        EXPECT_TRUE(tramp->players.empty());
        // The flag outlives the launch and clears only after the player has risen away, so it is
        // polled for up to half a second.
        for (int i = 0; i < 30 && player->spring_bouncing; ++i) tick();
        EXPECT_FALSE(player->spring_bouncing);  // free again once out of its reach
        release("jump");
        player->queue_free();
        tramp->queue_free();
        tick();
    }
}

TEST_F(GadgetTest, WindBlowsOnlyFreePlayersInTheNormalState) {
    struct Case {
        const char* name;
        bool spring_bouncing;
        const char* state;
        double moved;
    };
    // The wind moves a free player 30 pixels a second to the right, which at 60 ticks a second is
    // 0.5 pixels in the single tick measured.
    const Case cases[] = {
        {"free", false, "Normal", 30.0 / 60.0},
        {"on a spring", true, "Normal", 0},
        {"frozen", false, "Freeze", 0},
    };
    still_player({0, 0});
    auto* wind = place<WindArea>("Gadgets/WindArea", {0, 0});
    // Gives the area time to notice the player, so the first case does not measure a tick without
    // wind.
    tick(2);
    for (const Case& c : cases) {
        player->spring_bouncing = c.spring_bouncing;
        player->states()->transition_to(c.state);
        const double x = player->get_position().x;
        tick();
        EXPECT_NEAR(player->get_position().x - x, c.moved, 1e-9) << c.name;
    }
    auto* particles = wind->get_node_as<CPUParticles2D>(NodePath("Particles"));
    EXPECT_TRUE(particles->is_emitting());
    // Far outside the area: the particles must stop once no player is in it.
    player->set_position({1000, 0});
    tick(2);
    EXPECT_FALSE(particles->is_emitting());
}

TEST_F(GadgetTest, TheBurnerHurtsFromAQuarterSecondToOneAndThreeQuarters) {
    auto* burner = place<Burner>("Gadgets/Burner", {200, 0});
    auto* timer = burner->get_node_as<Timer>(NodePath("Timer"));
    // The scene's own timer would otherwise start a cycle at an unplanned moment and shift the
    // window measured from the call below.
    timer->stop();
    burner->do_cycle();
    // At 60 ticks a second the flame should start at tick 15 and end at tick 105. Each edge is
    // probed one tick before and one after it.
    const std::pair<int, bool> at[] = {{14, false}, {16, true}, {104, true}, {106, false}};
    int now = 0;
    for (auto [t, burning] : at) {
        // The list holds absolute ticks, so only the difference is run: 14, 2, 88 and 2.
        tick(t - now);
        now = t;
        EXPECT_EQ(burner->is_burning(), burning) << "tick " << t;
    }
    EXPECT_FALSE(timer->is_stopped());  // the next cycle is on its way

    // The race's starting countdown skips a cycle, but the next one is still on its way.
    WispelRaceHandler::countdown_active = true;
    // Stopped first, so that finding the timer running afterwards proves the skipped cycle started
    // it again.
    timer->stop();
    burner->do_cycle();
    // Tick 30 lies well inside the window in which a normal cycle would burn.
    tick(30);
    // The flag is static and would carry over into later cycles and tests, so it is reset before
    // anything is checked.
    WispelRaceHandler::countdown_active = false;
    EXPECT_FALSE(burner->is_burning());
    EXPECT_FALSE(timer->is_stopped());

    // A player in the flame while it burns is hurt.
    spawn({200, -20});
    // Held in the air above the burner. Otherwise the player would fall out of the flame before it
    // lights.
    player->set_process_mode(ProcessMode::DISABLED);
    timer->stop();
    burner->do_cycle();
    // Five ticks past the start of the flame at tick 15.
    tick(20);
    EXPECT_TRUE(player->is_dead);
}

// The balls of a fire bar's chain, in chain order.
std::vector<Node2D*> fire_balls(FireBar* bar) {
    // Stays empty when the bar has no Arm. The cast is unchecked, so the Arm's children must all
    // be Node2D. Balls already queued for deletion are skipped, since they remain in the tree
    // until the tick ends.
    std::vector<Node2D*> out;
    if (auto* arm = bar->get_node_as<Node2D>(NodePath("Arm")))
        for (Node* n : arm->get_children())
            if (!n->is_queued_for_deletion()) out.push_back(static_cast<Node2D*>(n));
    return out;
}

TEST_F(GadgetTest, TheFireBarTurnsItsChainSteadilyAndBurnsThePlayer) {
    struct Case {
        int length, direction;
        double start, after_one_second;
        size_t balls;
    };
    // The bar turns 100 degrees a second and wraps at 360: 90 - 100 gives 350, and 300 + 100 gives
    // 40. The length is held between 1 and 16 balls, so 40 gives 16 and 0 gives 1.
    const Case cases[] = {{6, 1, 0, 100, 6}, {3, -1, 90, 350, 3}, {40, 1, 300, 40, 16}, {0, 1, 0, 100, 1}};
    for (const Case& c : cases) {
        // Built without place(), which adds the node at once, so that length, direction and start
        // angle are set before the bar enters the world.
        auto node = PackedScene::load("Scenes/Prefabs/Entities/Gadgets/FireBar")->instantiate_as<FireBar>();
        node->length = c.length;
        node->direction = c.direction;
        node->start_angle = c.start;
        node->set_position({100, 0});
        auto* bar = world->add_child(node.release());
        tick(60);
        EXPECT_NEAR(bar->angle(), c.after_one_second, 0.5) << c.length;
        auto balls = fire_balls(bar);
        ASSERT_EQ(balls.size(), c.balls) << c.length;
        // The chain is straight: its last ball lies along the bar's angle from the block's centre.
        const double r = FireBar::BALL_SPACING * double(c.balls - 1), a = deg_to_rad(bar->angle());
        EXPECT_LE((balls.back()->get_global_position() - Vector2(100 + r * std::cos(a), r * std::sin(a))).length(), 0.5);
        bar->queue_free();
        tick();
    }

    // A still player beside the block, where the chain sweeps after a quarter turn, is burnt.
    place<FireBar>("Gadgets/FireBar", {100, 0});
    // Straight below the block, which is 90 degrees because y grows downwards. At 100 degrees a
    // second the bar has turned 50 degrees after 30 ticks and about 117 after 70, so it passes the
    // player between the two checks.
    still_player({100, 40});
    tick(30);
    EXPECT_FALSE(player->is_dead);
    tick(40);
    EXPECT_TRUE(player->is_dead);
}

TEST_F(GadgetTest, TheFireBarStyleSettingPicksTheLookOfEveryBall) {
    for (int style : {0, 1}) {
        // Set before the bar is placed, so the balls are made with this style.
        Settings::get()->set_setting("visuals", "firebar_style", style);
        auto* bar = place<FireBar>("Gadgets/FireBar", {100, 0});
        tick();
        const char* shown = style == 0 ? "Classic" : "Modern";
        const char* gone = style == 0 ? "Modern" : "Classic";
        auto balls = fire_balls(bar);
        ASSERT_EQ(balls.size(), 6u);
        for (Node2D* ball : balls) {
            auto* sprite = ball->get_node_as<AnimatedSprite2D>(NodePath(shown));
            ASSERT_NE(sprite, nullptr) << ball->get_name() << " style " << style;
            EXPECT_TRUE(sprite->get_sprite_frames()) << shown << " has no picture";
            // The unused look must be gone from the ball altogether, not merely hidden.
            EXPECT_EQ(ball->get_node_or_null(NodePath(gone)), nullptr) << ball->get_name() << " style " << style;
        }
        bar->queue_free();
        tick();
    }
    // The settings object is shared, so the classic look is put back for whatever runs next.
    Settings::get()->set_setting("visuals", "firebar_style", 0);
}

TEST_F(GadgetTest, TheCannonFiresAlongItsHeadUpToThreeShots) {
    auto shot = std::make_shared<PackedScene>();
    std::vector<std::string> errors;
    ASSERT_TRUE(shot->parse(R"({"root": {"name": "Shot", "type": "TestShot"}})", "test shot", errors));
    struct Case {
        int head;
        Vector2 dir;
        int direction;  // 0: left as it was
    };
    // The head counts eighths of a turn clockwise from straight up: 2 is right, 4 down, 6 left.
    // Diagonals are not normalised, so head 1 gives (1, -1). The shot's direction follows the sign
    // of x.
    const Case cases[] = {{0, {0, -1}, 0}, {1, {1, -1}, 1}, {2, {1, 0}, 1}, {4, {0, 1}, 0}, {6, {-1, 0}, -1}, {7, {-1, -1}, -1}};
    for (const Case& c : cases) {
        auto* cannon = place<Cannon>("Gadgets/Cannon", {0, -100});
        cannon->item = shot;
        cannon->head_angle = c.head;
        auto* fired = dynamic_cast<TestShot*>(cannon->shoot());
        ASSERT_NE(fired, nullptr) << c.head;
        EXPECT_EQ(fired->direction_vector, c.dir);
        // Scales each axis, so head 1 gives (100, -100) and a diagonal shot is faster than a
        // straight one.
        EXPECT_EQ(fired->velocity, c.dir * 100.0);
        EXPECT_EQ(fired->direction, c.direction);
        EXPECT_EQ(fired->get_global_position(), Vector2(0, -100) + c.dir * 4.0);  // not the cannon ball
        fired->queue_free();
        cannon->queue_free();
        tick();
    }

    auto* cannon = place<Cannon>("Gadgets/Cannon", {0, -100});
    cannon->item = shot;
    std::vector<Node2D*> alive;
    // Four attempts against a limit of three: the last returns null and is not collected.
    for (int i = 0; i < 4; ++i)
        if (Node2D* s = cannon->shoot()) alive.push_back(s);
    EXPECT_EQ(alive.size(), 3u);
    alive[0]->queue_free();
    tick();
    // The count falls when a shot leaves the world, not when its removal is requested, hence the
    // tick before this check.
    EXPECT_EQ(cannon->amount, 2);
    EXPECT_NE(cannon->shoot(), nullptr);  // a place came free
    // Removes all shots first, so that the refusal below can only come from the box and not from
    // the limit of three.
    while (cannon->amount > 0) {
        for (Node2D* s : all<TestShot>()) s->queue_free();
        tick();
    }
    box({0, -122}, {16, 16});  // right in front of the barrel
    tick();
    EXPECT_EQ(cannon->shoot(), nullptr);
}

TEST_F(GadgetTest, ASpikeBallFallsOnlyAfterAFloorAndBreaksOnAWall) {
    cell_floor(-4, 20);
    box({200, -24}, {16, 48});  // the wall
    auto* ball = place<SpikeBall>("Gadgets/SpikeBall", {20, -40});
    ball->velocity = Vector2(0, 0);
    tick(20);
    EXPECT_DOUBLE_EQ(ball->get_position().y, -40);  // no gravity before it has touched a floor
    // A steady downward speed without gravity: y velocity must still be exactly 30 after 20 ticks
    // in the air.
    ball->velocity = Vector2(60, 30);
    tick(20);
    EXPECT_DOUBLE_EQ(ball->velocity.y, 30);
    for (int i = 0; i < 60 && !ball->can_gravity; ++i) tick();
    EXPECT_TRUE(ball->can_gravity);
    // The ball deletes itself when it breaks, which would leave the plain pointer dangling. The
    // reference can still be asked whether the ball exists.
    ObjectRef<SpikeBall> ref(ball);
    // At 60 pixels a second, 300 ticks cover 300 pixels, while the wall is less than 180 away.
    for (int i = 0; i < 300 && ref.is_valid(); ++i) tick();
    EXPECT_FALSE(ref.is_valid());  // rolled into the wall and broke
}

TEST_F(GadgetTest, ASpikeBallHurtsAPlayerAndBreaksOnAnInvincibleOne) {
    for (bool invincible : {true, false}) {  // a hit pauses the game: last
        still_player({100, 0});
        player->is_invincible = invincible;
        auto* ball = place<SpikeBall>("Gadgets/SpikeBall", {100, -8});
        ObjectRef<SpikeBall> ref(ball);
        tick(2);
        EXPECT_EQ(player->is_dead, !invincible);
        EXPECT_EQ(ref.is_valid(), !invincible);
        // On an invincible player the ball has already broken and must not be touched again.
        if (ref.is_valid()) ball->queue_free();
        player->queue_free();
        tick();
    }
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

TEST_F(GadgetTest, TheLitBombFlashesForItsLastTwoSecondsAndBlowsUpOnce) {
    cell_floor(-4, 20);
    auto* bomb = place<KablitHeld>("Gadgets/KablitHeld", {40, 0});
    // With 2.5 seconds on the fuse, the last two begin after 0.5 seconds, at tick 30. The checks
    // at ticks 20 and 40 lie on either side.
    bomb->timer = 2.5;
    auto* sprite = bomb->get_node_as<AnimatedSprite2D>(NodePath("Sprite"));
    tick(20);
    EXPECT_NE(sprite->get_animation(), "Flash");
    tick(20);
    EXPECT_EQ(sprite->get_animation(), "Flash");
    ObjectRef<KablitHeld> ref(bomb);
    EXPECT_LT(bomb->get_position().x, 40.0);  // it walks while it burns
    Vector2 last;
    for (int i = 0; i < 200 && ref.is_valid(); ++i) {
        // Noted before every tick, because the bomb is gone once it has blown up. The final value
        // is where it stood when the blast was made.
        last = ref.get()->get_global_position();
        tick();
    }
    ASSERT_FALSE(ref.is_valid());
    const auto blasts = all<Explosion>();
    // Exactly one blast may exist. Its place is BLAST_RISE above the bomb's last position, upwards
    // being negative y.
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0]->get_global_position(), last + Vector2(0, -KablitHeld::BLAST_RISE));
    for (int i = 0; i < 120 && !all<Explosion>().empty(); ++i) tick();
    EXPECT_TRUE(all<Explosion>().empty());  // the blast fades by itself
}

TEST_F(GadgetTest, AKickSendsTheBombAwayFromTheKicker) {
    for (double kicker_x : {20.0, 60.0}) {
        auto* bomb = place<KablitHeld>("Gadgets/KablitHeld", {40, -40});
        auto* kicker = world->add_child(new Node2D());
        kicker->set_position({kicker_x, -40});
        bomb->kick(kicker);
        // A kicker at 20 stands left of the bomb at 40 and sends it right (1), and one at 60 sends
        // it left (-1).
        const int away = kicker_x < 40 ? 1 : -1;
        // Compared straight after the kick, before a tick can change the velocity.
        EXPECT_EQ(bomb->velocity, Vector2(KablitHeld::KICK_SPEED * away, KablitHeld::KICK_HOP));
        EXPECT_EQ(bomb->direction, away);
        bomb->queue_free();
        kicker->queue_free();
        tick();
    }
}

TEST_F(GadgetTest, ABlastBreaksDestructableBlocksOnly) {
    auto* brick = place<Block>("Blocks/Brick", {40, -40});
    auto* hard = place<Block>("Blocks/Brick", {56, -40});
    // Both blocks come from the same scene and differ only in this flag, so it alone decides which
    // survives.
    hard->destructable = false;
    ObjectRef<Block> brick_ref(brick), hard_ref(hard);
    // Halfway between the blocks, 8 pixels from either centre, so distance cannot explain a
    // different outcome.
    place<Explosion>("Gadgets/Explosion", {48, -40});
    tick(3);
    EXPECT_FALSE(brick_ref.is_valid());
    EXPECT_TRUE(hard_ref.is_valid());
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {

// A stand-in for the checkpoint a flag sits in: it only tells whether it was passed.
class TestCheckpoint : public Node2D {
    ENG_CLASS(TestCheckpoint, Node2D)
public:
    // Bound by name so that a flag can read it from a parent whose class it does not know.
    static void bind(ClassBuilder<TestCheckpoint>& b) { b.property("passed", &TestCheckpoint::passed); }
    bool passed = false;
};
ENG_REGISTER(TestCheckpoint)

namespace {

TEST_F(GadgetTest, TheCheckpointFlagTurnsToThePassedFlagAfterItsWave) {
    auto scene = std::make_shared<PackedScene>();
    std::vector<std::string> errors;
    // The root starts invisible, so finding it visible later shows that the flag turned it on.
    // "Hit" has two frames at speed 10 and does not loop, so the wave lasts 0.2 seconds, or 12
    // ticks; the checks at ticks 2 and 32 fall before and after its end.
    ASSERT_TRUE(scene->parse(R"({
        "resources": {
            "Plain": {"type": "AtlasTexture", "properties": {"atlas": "Assets/Sprites/Gadgets/CheckpointFlag.png", "region": [0, 0, 16, 32]}},
            "Frames": {"type": "SpriteFrames", "properties": {"animations": [
                {"name": "Idle", "speed": 5, "loop": true, "frames": [{"texture": {"$sub": "Plain"}, "duration": 1}]},
                {"name": "Hit", "speed": 10, "loop": false, "frames": [{"texture": {"$sub": "Plain"}, "duration": 1},
                                                                     {"texture": {"$sub": "Plain"}, "duration": 1}]}]}}
        },
        "root": {"name": "Checkpoint", "type": "TestCheckpoint", "properties": {"visible": false}, "children": [
            {"name": "Sprite", "type": "AnimatedSprite2D", "properties": {"sprite_frames": {"$sub": "Frames"}, "animation": "Idle"}},
            {"name": "Activated", "type": "Sprite2D"},
            {"name": "CheckpointFlag", "type": "CheckpointFlag"}
        ]}})",
                             "test checkpoint", errors))
        << (errors.empty() ? "" : errors[0]);
    for (bool passed_before : {false, true}) {
        auto inst = scene->instantiate_as<TestCheckpoint>();
        // Set before the checkpoint enters the world: the flag picks its look on entry, and the
        // visibility checks follow with no tick between.
        inst->passed = passed_before;
        auto* cp = world->add_child(inst.release());
        auto* plain = cp->get_node_as<AnimatedSprite2D>(NodePath("Sprite"));
        auto* activated = cp->get_node_as<CanvasItem>(NodePath("Activated"));
        EXPECT_TRUE(cp->is_visible());
        EXPECT_EQ(activated->is_visible(), passed_before);
        EXPECT_EQ(plain->is_visible(), !passed_before);
        if (!passed_before) {
            cp->get_node_as<CheckpointFlag>(NodePath("CheckpointFlag"))->activate(nullptr);
            EXPECT_EQ(plain->get_animation(), "Hit");
            tick(2);
            EXPECT_FALSE(activated->is_visible());  // still waving
            tick(30);
            EXPECT_TRUE(activated->is_visible());
            EXPECT_FALSE(plain->is_visible());
        }
        cp->queue_free();
        tick();
    }
    EXPECT_EQ(CheckpointFlag::flag_document(1), "Assets/Sprites/Players/Yarrel/CheckpointFlag.json");

    // The packaged flag checkpoint: crossing it waves the flag and raises the passed one.
    Settings::get()->set_setting("difficulty", "checkpoint_style", 1);
    global->current_game_mode = Global::CAMPAIGN;
    cell_floor(-4, 20);
    auto* flag = place<Checkpoint>("Gadgets/CheckpointFlag", {64, 0});
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->is_flag());
    auto* activated = flag->get_node_as<CanvasItem>(NodePath("Activated"));
    EXPECT_FALSE(activated->is_visible());
    spawn({40, 0});
    // Spawned beside the flag and then moved onto it, so that the player enters the area after the
    // checkpoint is ready.
    player->set_position({64, 0});
    tick(40);
    EXPECT_TRUE(flag->passed);
    EXPECT_TRUE(activated->is_visible());
    // Style and game mode are shared state and are put back for the tests that follow.
    Settings::get()->set_setting("difficulty", "checkpoint_style", 0);
    global->current_game_mode = Global::NONE;
    EXPECT_EQ(CheckpointFlag::flag_document(7), "");  // a custom character keeps the scene's flag
}

}  // namespace
}  // namespace kestrin::test
