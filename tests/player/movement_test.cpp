#include <cmath>

#include "core/settings.h"
#include "player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

using Movement = PlayerWorld;

TEST_F(Movement, WalkingOnSeparateCellsIsTickExact) {
    cell_floor(-4, 30);
    spawn({8, 0});
    tick();  // the first tick settles the body onto the floor
    ASSERT_TRUE(player->is_on_floor());
    double x0 = player->get_position().x;
    press("move_right");
    std::vector<double> vx, x;
    bool wall = false, floor = true;
    for (int i = 0; i < 40; ++i) {
        tick();
        vx.push_back(player->velocity.x);
        x.push_back(player->get_position().x - x0);
        wall |= player->is_on_wall();
        floor &= player->is_on_floor();
    }
    const std::pair<int, double> speeds[] = {{1, 8}, {2, 12}, {10, 44}, {22, 92}, {23, 96}, {40, 96}};
    for (auto [t, v] : speeds) EXPECT_DOUBLE_EQ(vx[size_t(t - 1)], v) << "tick " << t;
    EXPECT_NEAR(x[22], 19.933, 0.001);
    EXPECT_NEAR(x[39], 47.133, 0.001);
    EXPECT_FALSE(wall);
    EXPECT_TRUE(floor);
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

// Ticks until the player stands on the floor (at most `limit`).
int ticks_to_land(PlayerWorld& w, Player* p, int limit = 200) {
    for (int i = 1; i <= limit; ++i) {
        w.h.step(1);
        if (p->is_on_floor()) return i;
    }
    return -1;
}

TEST_F(Movement, TunablesOfTheFileAndTheTableAgree) {
    auto text = fs::read_packaged(Player::CLASSIC_PHYSICS_PATH);
    ASSERT_TRUE(text.has_value());
    JsonParse doc = json_parse(*text);
    ASSERT_TRUE(doc.ok()) << doc.error;
    const Dictionary& d = doc.value.as_dictionary();
    ASSERT_EQ(d.size(), Player::TUNABLES().size());
    Player fresh;
    for (size_t i = 0; i < d.size(); ++i) {
        const auto& t = Player::TUNABLES()[i];
        EXPECT_EQ(d.key_at(i).as_string(), t.name);
        EXPECT_DOUBLE_EQ(d.value_at(i).as_float(), t.default_value) << t.name;
        EXPECT_DOUBLE_EQ(fresh.*(t.field), t.default_value) << t.name;
    }
    // A character's values replace the defaults by name; bad entries are named and skipped.
    EXPECT_EQ(fresh.apply_physics(Dictionary{{"WALK_SPEED", 120}, {"NO_SUCH", 1}, {"DECEL", "fast"}}, "Test.json"), 1);
    EXPECT_DOUBLE_EQ(fresh.WALK_SPEED, 120.0);
    EXPECT_TRUE(h.logged("Test.json: unknown physics value 'NO_SUCH'"));
    EXPECT_TRUE(h.logged("'DECEL' is not a number"));
}

TEST_F(Movement, RunningReleasingAndSkidding) {
    cell_floor(-4, 200);
    spawn({8, 0});
    tick();
    press("move_right");
    press("run");
    int t = 0;
    while (player->velocity.x < 96.0 && t < 100) tick(), ++t;
    EXPECT_EQ(t, 23);
    int run_ticks = 0;
    while (player->velocity.x < 160.0 && run_ticks < 100) tick(), ++run_ticks;
    EXPECT_EQ(run_ticks, 52);
    release("run");  // back to walking speed at 4 px/s a tick
    tick();
    EXPECT_DOUBLE_EQ(player->velocity.x, 156.0);
    tick(20);
    EXPECT_DOUBLE_EQ(player->velocity.x, 96.0);
    EXPECT_FALSE(player->is_on_wall());

    // The skid from 150 px/s: the first tick only starts it, then 8 px/s a tick; after 18 skid
    // ticks the speed is 6 and the skid ends; the next tick brings it to -2.
    player->velocity.x = 150.0;
    release("move_right");
    press("move_left");
    tick();
    EXPECT_TRUE(player->skidding);
    EXPECT_DOUBLE_EQ(player->velocity.x, 150.0);
    tick(17);
    EXPECT_TRUE(player->skidding);
    EXPECT_DOUBLE_EQ(player->velocity.x, 14.0);
    tick();
    EXPECT_FALSE(player->skidding);
    EXPECT_DOUBLE_EQ(player->velocity.x, 6.0);
    tick();
    EXPECT_DOUBLE_EQ(player->velocity.x, -2.0);
}

TEST_F(Movement, JumpHeightGrowsWithWholeStepsOfSpeed) {
    spawn({0, -100});
    const std::pair<double, double> cases[] = {{0, -300}, {96, -324}, {99.9, -324}, {100, -332}, {160, -348}, {-160, -348}};
    for (auto [vx, jump] : cases) {
        player->velocity.x = vx;
        EXPECT_DOUBLE_EQ(player->calculate_jump_height(), jump) << vx;
    }
}

TEST_F(Movement, HeldJumpRisesUnderJumpGravityAndLands) {
    cell_floor(-4, 10);
    spawn({8, 0});
    tick();
    press("jump");
    double apex = 0;
    int apex_tick = 0, land = -1;
    for (int t = 1; t <= 80 && land < 0; ++t) {
        tick();
        if (t == 1) {
            EXPECT_DOUBLE_EQ(player->velocity.y, -289.0);
            EXPECT_TRUE(player->has_jumped);
        }
        if (player->get_position().y < apex) apex = player->get_position().y, apex_tick = t;
        if (t > 1 && player->is_on_floor()) land = t;
    }
    EXPECT_NEAR(apex, -65.7, 1e-6);
    EXPECT_EQ(apex_tick, 27);
    EXPECT_EQ(land, 47);
    EXPECT_NEAR(player->get_position().y, 0.0, 1e-6);
}

// The release cut is decided after the tick's gravity: released on the tick after the jump,
// the rising speed -289 first takes jump gravity (-278), then is divided (-185.33); fall
// gravity follows from the next tick (-160.33). (Cut first would give -192.67, then -167.67.)
TEST_F(Movement, TapJumpCutsAfterTheTicksGravity) {
    cell_floor(-4, 10);
    spawn({8, 0});
    tick();
    press("jump");
    tick();
    release("jump");
    tick();
    EXPECT_NEAR(player->velocity.y, -278.0 / 1.5, 1e-9);
    EXPECT_TRUE(player->jump_cancelled);
    EXPECT_DOUBLE_EQ(player->gravity, 25.0);
    tick();
    EXPECT_NEAR(player->velocity.y, -278.0 / 1.5 + 25.0, 1e-9);
    // Letting go while falling only marks the jump as cut.
    player->jump_cancelled = false;
    player->velocity.y = 40.0;
    tick();
    EXPECT_TRUE(player->jump_cancelled);
    EXPECT_DOUBLE_EQ(player->velocity.y, 65.0);
}

TEST_F(Movement, JumpPressedInTheAirIsBufferedForThreeTicks) {
    for (int before = 1; before <= 5; ++before) {
        SCOPED_TRACE(before);
        cell_floor(-4, 10, 0.0);
        spawn({8, -40});
        // Dry fall: the tick that starts on the floor is the one after landing.
        int land = ticks_to_land(*this, player, 100);
        ASSERT_GT(land, 5);
        player->free();
        spawn({8, -40});
        tick(land + 1 - before - 1);
        press("jump");
        tick();
        release("jump");
        tick(before);  // up to and including the first tick that starts on the floor
        bool jumped = player->velocity.y < 0.0;
        EXPECT_EQ(jumped, before <= 3);
        for (Node* c : world->get_children()) c->queue_free();
        tick();
        player = nullptr;
    }
}

TEST_F(Movement, FallSpeedCaps) {
    struct Case {
        bool water, low;
        double cap;
    };
    const Case cases[] = {{false, false, 280.0}, {true, false, 200.0}, {false, true, 280.0 / 1.2}, {true, true, 200.0 / 1.2}};
    spawn({0, -5000});
    for (const auto& c : cases) {
        player->low_gravity = c.low;
        player->in_water = c.water;
        player->velocity = {0, 0};
        for (int i = 0; i < 200; ++i) player->apply_gravity(1.0 / 60);
        EXPECT_NEAR(player->velocity.y, c.cap, 1e-9) << c.water << c.low;
    }
    // Without any help the player falls to 280 px/s through the air.
    player->low_gravity = false;
    player->in_water = false;
    player->velocity = {0, 0};
    tick(30);
    EXPECT_DOUBLE_EQ(player->velocity.y, 280.0);
}

TEST_F(Movement, WaterGravitySwimStrokeAndTheJumpOut) {
    // A pool: a floor at y = 96 and water from y = -40 to 96, a wall-less basin.
    cell_floor(-4, 10, 96);
    box({40, 28}, {160, 136}, 64);  // a water body: only WaterDetect sees layer 7
    spawn({8, 0});
    tick(2);
    EXPECT_TRUE(player->in_water);
    double vy = player->velocity.y;
    tick();
    EXPECT_DOUBLE_EQ(player->velocity.y, vy + 2.5);
    EXPECT_DOUBLE_EQ(player->gravity, 2.5);
    press("jump");
    tick();
    release("jump");
    EXPECT_DOUBLE_EQ(player->velocity.y, -100.0 + 2.5);
    EXPECT_NEAR(normal().swim_up_meter, 0.5 - 1.0 / 60, 1e-9);  // the stroke's tick counts
    // Strokes carry it to the surface; leaving upward faster than 50 px/s turns into a jump.
    bool jumped_out = false;
    for (int i = 0; i < 200 && !jumped_out; ++i) {
        if (i % 10 == 0) press("jump");
        tick();
        release("jump");
        if (!player->in_water && player->velocity.y < -200.0) jumped_out = true;
    }
    EXPECT_TRUE(jumped_out);
    EXPECT_TRUE(player->has_jumped);
}

TEST_F(Movement, StompComboScoresThenLives) {
    spawn({0, -3000});
    global->score = 0;
    global->lives = 3;
    const int64_t expected[] = {100, 200, 400, 500, 800, 1000, 2000, 4000, 5000, 8000};
    for (int64_t pts : expected) {
        int64_t before = global->score;
        player->enemy_bounce_off();
        EXPECT_EQ(global->score - before, pts);
    }
    player->enemy_bounce_off();
    player->enemy_bounce_off();
    EXPECT_EQ(global->lives, 5);
    EXPECT_EQ(player->stomp_combo, 10);
    // With infinite lives a further stomp gives 10000 points instead.
    Settings::get()->set_setting("difficulty", "inf_lives", 1);
    int64_t before = global->score;
    player->enemy_bounce_off();
    EXPECT_EQ(global->score - before, 10000);
    EXPECT_EQ(global->lives, 5);
    // The bounce comes one tick later: 200 px/s, or 300 under jump gravity with jump held.
    player->velocity.y = 100;
    player->enemy_bounce_off(false);
    EXPECT_DOUBLE_EQ(player->velocity.y, 100.0);
    tick();
    EXPECT_NEAR(player->velocity.y, -200.0, 30.0);
    double after_bounce = player->velocity.y;
    press("jump");
    player->enemy_bounce_off(false);
    EXPECT_FALSE(player->jump_cancelled);
    tick();
    EXPECT_DOUBLE_EQ(player->gravity, 11.0);
    EXPECT_LT(player->velocity.y, after_bounce - 90.0);
}

TEST_F(Movement, ComboResetsOnTheFloorUnlessInvincible) {
    cell_floor(-4, 10);
    spawn({8, 0});
    tick();
    player->stomp_combo = 5;
    player->is_invincible = true;
    tick();
    EXPECT_EQ(player->stomp_combo, 5);
    player->is_invincible = false;
    tick();
    EXPECT_EQ(player->stomp_combo, 0);
}

TEST_F(Movement, PitBelowY64KillsUnlessInCoinHeaven) {
    for (bool vine : {false, true}) {
        SCOPED_TRACE(vine);
        h.tree().set_pause(false);
        Level::in_vine_level = vine;
        Level::first_load = Level::can_set_time = false;
        int64_t deaths = global->total_deaths;
        if (player) player->free();
        spawn({8, 0});
        tick(40);  // falls from y 0 with nothing below
        EXPECT_GT(player->get_position().y, 64.0);
        EXPECT_EQ(player->is_dead, !vine);
        EXPECT_EQ(global->total_deaths - deaths, vine ? 0 : 1);
        EXPECT_EQ(player->is_visible(), vine);
        EXPECT_EQ(Level::first_load, !vine);
        EXPECT_EQ(Level::can_set_time, !vine);
        EXPECT_EQ(h.tree().is_paused(), !vine);
    }
    Level::in_vine_level = false;
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

TEST_F(Movement, AirControlBothButtonsAndTheSlowWaterExit) {
    spawn({0, -3000});
    tick();
    // In the air: against the motion 1.5 + 3 px/s a tick; no input keeps the speed.
    player->velocity.x = 60.0;
    press("move_left");
    tick();
    EXPECT_DOUBLE_EQ(player->velocity.x, 55.5);
    release("move_left");
    tick(5);
    EXPECT_DOUBLE_EQ(player->velocity.x, 55.5);
    // Both move buttons held: right wins.
    press("move_left");
    press("move_right");
    tick();
    EXPECT_EQ(player->input_direction, 1);
    EXPECT_DOUBLE_EQ(player->velocity.x, 58.5);
    release("move_left");
    release("move_right");
    // Leaving water upward slowly without up held keeps the speed and falls under fall gravity.
    player->in_water = false;
    player->velocity.y = -30.0;
    player->water_exited();
    tick();
    EXPECT_TRUE(player->has_jumped);
    EXPECT_DOUBLE_EQ(player->gravity, 25.0);
    // The wait resumed before this tick's gravity; jump is not held, so the release cut of
    // the jump out of the water follows in the same tick.
    EXPECT_DOUBLE_EQ(player->velocity.y, (-30.0 + 25.0) / 1.5);
    EXPECT_TRUE(player->jump_cancelled);
}

TEST_F(Movement, UpsideDownPitLineIgnoresTheSwitches) {
    Level* l = make_level();
    l->vertical_height = -208;
    spawn({0, -230});
    player->gravity_vector = {0, -1};
    player->auto_death_pit = false;
    Level::in_vine_level = true;
    tick();
    EXPECT_FALSE(player->is_dead);  // y -230 is above the line -240 only after falling up
    tick(10);
    EXPECT_LT(player->get_position().y, -240.0);
    EXPECT_TRUE(player->is_dead);
    Level::in_vine_level = false;
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

TEST_F(Movement, CharacterPhysicsHoldOutsideTimedModes) {
    global->set_player_character(0, 1);  // Yarrel, whose CharacterInfo.json walks at 120
    for (auto mode : {Global::CAMPAIGN, Global::MARATHON}) {
        global->current_game_mode = mode;
        if (player) player->free();
        spawn({0, -500});
        EXPECT_EQ(player->character, "Yarrel");
        EXPECT_DOUBLE_EQ(player->WALK_SPEED, mode == Global::CAMPAIGN ? 120.0 : 96.0);
        EXPECT_DOUBLE_EQ(player->JUMP_HEIGHT, mode == Global::CAMPAIGN ? 320.0 : 300.0);
    }
    EXPECT_TRUE(h.logged("unknown physics value 'NOT_A_TUNABLE'"));
    // A theme change applies them again under the mode of that moment.
    global->current_game_mode = Global::CAMPAIGN;
    global->set_level_theme("Snow");
    EXPECT_DOUBLE_EQ(player->WALK_SPEED, 120.0);
    global->current_game_mode = Global::NONE;
    global->set_player_character(0, 0);
}

TEST_F(Movement, EditorPlayStartResetsPowerCameraAndState) {
    spawn({500, 0});
    player->starting_power_state = 1;
    Player::camera_right_limit = 400;  // left of the player: cleared
    player->states()->transition_to("Freeze");
    player->editor_level_start();
    EXPECT_EQ(player->get_power_state()->get_name(), "Big");
    EXPECT_TRUE(player->states()->is_state("Normal"));
    EXPECT_TRUE(player->camera()->is_current());
    EXPECT_EQ(Player::camera_right_limit, 99999999);
}

}  // namespace
}  // namespace kestrin::test
