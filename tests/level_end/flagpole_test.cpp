/*
 * Checks the flagpole from the touch to the end of the time tally. The touch height picks a band,
 * the band picks the points, and the top band may give a life instead. A touch also stops the
 * clock, sweeps enemies and starts the slide, after which the level completes and the remaining
 * time becomes points. The pole has to be placed and the player spawned before touch_at, which
 * uses both.
 */
#include "core/audio_manager.h"
#include "frontend/speedrun_handler.h"
#include "level_end_fixture.h"
#include "player/state_machine.h"

using namespace eng;

namespace kestrin::test {
namespace {

// Heights are negative above the ground line. The classic and modern fields are the points with
// the second argument of points_for false and true.
struct HeightCase {
    double y;
    int band, classic, modern;
};

// One band per 36 px above the ground line, whole bands toward zero, capped at 4.
TEST(FlagpoleHeight, BandsAndPointsByTouchHeight) {
    // -71.9 is 1.99 bands and counts as 1, -400 is 11 and is capped at 4. A touch below the line,
    // at 20, gives band 0, where rounding down would give -1.
    const HeightCase cases[] = {
        {20.0, 0, 100, 100},    {0.0, 0, 100, 100},     {-35.0, 0, 100, 100},    {-36.0, 1, 400, 200},
        {-71.9, 1, 400, 200},   {-72.0, 2, 800, 800},   {-108.0, 3, 2000, 4000}, {-143.0, 3, 2000, 4000},
        {-144.0, 4, 5000, 8000}, {-400.0, 4, 5000, 8000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EndFlagpole::height_band(c.y), c.band) << "y " << c.y;
        EXPECT_EQ(EndFlagpole::points_for(c.y, false), c.classic) << "y " << c.y;
        EXPECT_EQ(EndFlagpole::points_for(c.y, true), c.modern) << "y " << c.y;
    }
}

// The life hangs on the value 8000, so the classic top of 5000 never gives one.
TEST(FlagpoleHeight, OnlyTheTopModernBandGivesALifeAndNotInChallengeRaceOrInfiniteLives) {
    struct Case {
        int points, mode;
        bool inf, life;
    } cases[] = {
        {8000, Global::CAMPAIGN, false, true},   {8000, Global::MARATHON, false, true},
        {8000, Global::CHALLENGE, false, false}, {8000, Global::WISPEL_RACE, false, false},
        {8000, Global::CAMPAIGN, true, false},   {5000, Global::CAMPAIGN, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndFlagpole::points_give_life(c.points, c.mode, c.inf), c.life) << c.points << " mode " << c.mode;
}

using Flagpole = LevelEndWorld;

TEST_F(Flagpole, ATouchScoresStopsTheClockAndSlidesThePlayerDown) {
    place_pole();
    spawn({POLE_X - 64, 0});
    tick(2);
    int reached = 0;
    pole->player_reached.connect([&reached]() { ++reached; });
    player->can_pose = false;  // a sprite set without the door pose hides behind the castle
    // 80 / 36 = 2.2, and band 2 pays 800 in both point tables, so the flagpole setting does not
    // matter here.
    touch_at(-80.0);  // band 2
    ASSERT_TRUE(pole->is_touched());
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(global->score, 800);
    EXPECT_FALSE(global->can_time_tick);
    EXPECT_FALSE(global->can_pause);
    EXPECT_TRUE(player->states()->is_state("FlagPole"));
    EXPECT_NEAR(player->get_position().x, pole->get_node_as<Node2D>(NodePath("Flag"))->get_global_position().x + 3.0, 0.01);
    EXPECT_EQ(AudioManager::get()->current_music_override, AudioManager::FLAG_POLE);
    EXPECT_EQ(player->z_index, -2);
    // The pole answers one touch only.
    pole->player_touch(player);
    // The second touch was called directly, past the hitbox, so the pole itself must remember the
    // first one.
    tick(2);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(global->score, 800);
    EXPECT_EQ(pole->get_node_or_null(NodePath("Hitbox")), nullptr);
}

TEST_F(Flagpole, TheLevelCompletesAfterTheSlideAndTheTimeIsTallied) {
    place_pole();
    spawn({POLE_X - 64, 0});
    tick(2);
    int completions = 0;
    global->level_complete_begin.connect([&completions]() { ++completions; });
    touch_at(-20.0);  // band 0
    ASSERT_EQ(global->score, 100);
    // Five ticks short of the slide's end nothing has completed; the eight that follow cross it.
    tick(int(EndFlagpole::SLIDE_TIME * 60) - 5);
    EXPECT_EQ(completions, 0);
    tick(8);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(player->states()->is_state("LevelExit"));
    EXPECT_EQ(AudioManager::get()->current_music_override, AudioManager::LEVEL_COMPLETE);
    EXPECT_EQ(global->time, 163);  // the tally waits a second
    // 70 ticks outlast the one second pause, so the clock has begun to fall.
    tick(70);
    EXPECT_LT(global->time, 163);
    // The tally takes 120 time units a second, so 163 need about 82 ticks; the 30 extra are slack.
    // Each unit pays 50 points.
    tick(int(163.0 / 120.0 * 60) + 30);
    EXPECT_EQ(global->time, 0);
    EXPECT_EQ(global->score, 100 + 163 * 50);
}

TEST_F(Flagpole, TheTopBandWithFlagpoleLivesGivesALifeInCampaignAndPointsInChallenge) {
    // This setting switches to the modern points, where 160 / 36 = 4.4 gives band 4 and 8000. The
    // fixture resets it after the test.
    set_difficulty("flagpole_lives", 1);
    place_pole();
    spawn({POLE_X - 64, 0});
    tick(2);
    touch_at(-160.0);
    // The life replaces the points, which is why the score stays at 0.
    EXPECT_EQ(global->lives, 4);
    EXPECT_EQ(global->score, 0);

    global->current_game_mode = Global::CHALLENGE;
    // The pole answers a single touch, so the second award is asked for directly.
    EXPECT_EQ(pole->give_points(player), 8000);
    EXPECT_EQ(global->lives, 4);
    EXPECT_EQ(global->score, 8000);
}

// Enemies on screen at the touch are swept away, 500 points each; those off screen stay.
TEST_F(Flagpole, TheTouchSweepsTheEnemiesOnScreen) {
    place_pole();
    spawn({POLE_X - 64, 0});
    auto* near = place<Node2D>("Scenes/Prefabs/Entities/Enemies/Stumpel", POLE_X + 48);
    auto* far = place<Node2D>("Scenes/Prefabs/Entities/Enemies/Stumpel", POLE_X + 900);
    ASSERT_TRUE(near && far);
    // These references can still be asked about an enemy after it is freed, when the plain
    // pointers would dangle.
    ObjectRef<Node2D> near_ref(near), far_ref(far);
    tick(2);
    touch_at(-20.0);
    // 100 for the lowest band and 500 for one enemy: the far one, 900 px past the pole, pays
    // nothing.
    EXPECT_EQ(global->score, 100 + 500);
    tick(1);
    EXPECT_FALSE(near_ref.is_valid());
    EXPECT_TRUE(far_ref.is_valid());
}

// In marathon practice the touch ends the stopwatch and the run counts as warpless.
TEST_F(Flagpole, MarathonPracticeEndsTheTimedRunAtTheTouch) {
    global->current_game_mode = Global::MARATHON_PRACTICE;
    place_pole();
    spawn({POLE_X - 64, 0});
    tick(2);
    ASSERT_NE(SpeedrunHandler::get(), nullptr);
    SpeedrunHandler::timer_active = true;
    // Starts as a warp run so that the touch has something to change.
    SpeedrunHandler::is_warp_run = true;
    // With no earlier best in the table, this run's time is stored as it is, in the slot of the
    // first world's first level.
    SpeedrunHandler::best_level_warpless_times = SpeedrunHandler::empty_level_table();
    touch_at(-20.0);
    EXPECT_FALSE(SpeedrunHandler::timer_active);
    EXPECT_FALSE(SpeedrunHandler::is_warp_run);
    EXPECT_GT(SpeedrunHandler::timer, 0.0);
    EXPECT_DOUBLE_EQ(SpeedrunHandler::best_level_warpless_times[0][0], SpeedrunHandler::timer);
}

TEST_F(Flagpole, TheRaceNeverTalliesTheTime) {
    global->current_game_mode = Global::WISPEL_RACE;
    place_pole();
    spawn({POLE_X - 64, 0});
    tick(2);
    touch_at(-20.0);
    // Slide, pause and tally would be over after 1.5 + 1 + 1.4 = 3.9 s, so a clock still at 163
    // after 6 s shows that no tally ran.
    tick(60 * 6);
    EXPECT_EQ(global->time, 163);
    EXPECT_EQ(AudioManager::get()->current_music_override, AudioManager::RACE_WIN);
}

}  // namespace
}  // namespace kestrin::test
