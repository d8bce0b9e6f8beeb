/*
 * Loads the real end-of-run scenes into a simulated world and checks what they do to the run's
 * shared state and to the save file. A test first sets the globals, often through the lost-run
 * helper, then opens a scene, feeds it taps and frames, and reads back the globals and the screen
 * now shown. The order matters because opening a scene already changes state, such as the pause
 * and the number of lives.
 */
#include "level/game_over.h"
#include "core/settings.h"
#include "flow_fixture.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/speedrun_handler.h"
#include "frontend/story_pause.h"

using namespace eng;

namespace kestrin::test {
namespace {

class EndScreens : public FlowWorld {
protected:
    void TearDown() override {
        Settings::get()->set_setting("difficulty", "game_over_behaviour", 0);
        ChallengeModeHandler::current_run_red_coins_collected = 0;
        // Static, so it outlives the fixture: without this the 777 written by the challenge test
        // would still be there for later tests.
        ChallengeModeHandler::top_challenge_scores = {};
        FlowWorld::TearDown();
    }
    // A run that has just lost its last life in world 3, level 4.
    void lost_run() {
        // Every value differs from what a reset leaves (lives 3, score 0, coins 0, powers "0000"),
        // so a field the reset misses shows up.
        global->current_game_mode = Global::CAMPAIGN;
        global->world_num = 3;
        global->level_num = 4;
        global->lives = 0;
        global->score = 5000;
        global->set_coins(42);
        global->player_power_states = "2100";
        Level::start_level_path = "Scenes/Levels/KTR1/World3/3-4";
    }
    GameOver* open_game_over() {
        auto* s = dynamic_cast<GameOver*>(h.load_scene(GameOver::SCENE));
        // A fatal ASSERT needs a void function, so a wrong scene is recorded as a failure here and
        // null is returned.
        EXPECT_NE(s, nullptr);
        return s;
    }
};

TEST_F(EndScreens, GameOverMovesTheRunBackByTheDifficultyRuleAndSavesIt) {
    struct Case {
        int behaviour;
        int world, level;
    };
    // From 3-4, behaviour 0 goes back to the world's first level, 1 stays on the same level and 2
    // returns to 1-1.
    for (const Case c : {Case{0, 3, 1}, Case{1, 3, 4}, Case{2, 1, 1}}) {
        SCOPED_TRACE(c.behaviour);
        Settings::get()->set_setting("difficulty", "game_over_behaviour", c.behaviour);
        lost_run();
        GameOver* screen_ = open_game_over();
        // Set after loading, over the scene's own value, so that the first accepted press leaves
        // the screen instead of opening the menu.
        screen_->has_menu = false;
        screen_->reset_level = true;
        // Eight frames at 60 a second are about 0.13 s, past the first 0.1 s in which presses are
        // dropped.
        tick(8);
        tap("jump_0");
        ASSERT_TRUE(run_until_screen("LevelTransition", 40));
        EXPECT_EQ(global->world_num, c.world);
        EXPECT_EQ(global->level_num, c.level);
        const std::string path = Level::get_scene_string(c.world, c.level);
        EXPECT_EQ(LevelTransition::level_to_transition_to, path);
        EXPECT_EQ(Level::start_level_path, path);
        EXPECT_EQ(global->lives, 3);
        EXPECT_EQ(global->score, 0);
        EXPECT_EQ(global->get_coins(), 0);
        EXPECT_EQ(global->player_power_states, "0000");
        // Reads the file back, so the reset must have reached the disk and not just the globals.
        Dictionary saved = json_parse(save_text()).value.as_dictionary();
        EXPECT_EQ(saved.get("World").as_int(), c.world);
        EXPECT_EQ(saved.get("Level").as_int(), c.level);
        EXPECT_EQ(saved.get("Lives").as_int(), 3);
        screen()->queue_free();
        tick();
    }
}

// The scene's own variant: the first press opens the menu, after which presses of jump do
// nothing to the screen; the menu's second option quits to the title screen.
TEST_F(EndScreens, GameOverMenuTakesOverAfterTheFirstPress) {
    lost_run();
    h.tree().set_pause(true);  // the death's pause
    GameOver* s = open_game_over();
    EXPECT_FALSE(h.tree().is_paused());
    EXPECT_FALSE(SpeedrunHandler::timer_active);
    EXPECT_TRUE(s->has_menu);
    auto* menu = s->get_node_as<StoryPause>(NodePath("Menu"));
    ASSERT_NE(menu, nullptr);
    tap("jump_0");  // within the first 0.1 s: dropped
    EXPECT_FALSE(menu->is_visible());
    tick(8);
    tap("jump_0");
    EXPECT_TRUE(menu->is_visible());
    EXPECT_FALSE(s->has_menu);
    EXPECT_EQ(s->get_node_or_null(NodePath("Timer")), nullptr);
    EXPECT_EQ(menu->selected_index, 0);
    tick(8);
    tap("jump_0");
    tick(20);
    EXPECT_EQ(screen(), s);
    // The selection starts at index 0, so one step down reaches the second option.
    tap("ui_down");
    tap("ui_accept");
    // The old screen is only compared by address from here on, so it may be destroyed while the
    // frames run.
    run_until_left(s);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->get_name(), "TitleScreen");
    EXPECT_EQ(global->lives, 3);
    EXPECT_EQ(global->level_num, 1);
}

TEST_F(EndScreens, GameOverInChallengeModeClearsTheAttemptButKeepsTheLevel) {
    lost_run();
    // Must follow lost_run, which sets campaign mode.
    global->current_game_mode = Global::CHALLENGE;
    // In a campaign this rule would send the run to 1-1, so staying on 3-4 shows that challenge
    // mode ignores it.
    Settings::get()->set_setting("difficulty", "game_over_behaviour", 2);
    ChallengeModeHandler::current_run_red_coins_collected = 9;
    ChallengeModeHandler::top_challenge_scores[0][0] = 777;  // would show in a challenge save
    GameOver* s = open_game_over();
    // Taken after the screen opens, so the comparison covers only what reset_values does; with no
    // save file both reads give an empty string.
    const std::string before = save_text();
    s->reset_values();
    EXPECT_EQ(ChallengeModeHandler::current_run_red_coins_collected, 0);
    EXPECT_EQ(global->lives, 3);
    EXPECT_EQ(global->world_num, 3);
    EXPECT_EQ(global->level_num, 4);
    EXPECT_EQ(Level::start_level_path, "Scenes/Levels/KTR1/World3/3-4");
    EXPECT_EQ(save_text(), before);  // nothing written
}

TEST_F(EndScreens, GameOverKeepsTheLivesWithinZeroToNinetyNine) {
    // Opening the screen does the clamping, before any press: 150 becomes 99 and -2 becomes 0,
    // while 0 stays 0 because the new lives come only with the reset.
    for (auto [before, after] : {std::pair<int64_t, int64_t>{150, 99}, {-2, 0}, {0, 0}}) {
        global->lives = before;
        open_game_over()->queue_free();
        EXPECT_EQ(global->lives, after);
        tick();
    }
}

// Time up resets nothing: the death already took the life; the card then opens the level again.
TEST_F(EndScreens, TimeUpLeadsThroughTheCardAndKeepsTheRun) {
    global->current_game_mode = Global::CAMPAIGN;
    global->lives = 2;
    global->score = 1234;
    global->set_coins(7);
    h.tree().set_pause(true);
    ASSERT_NE(h.load_scene(TimeUp::SCENE), nullptr);
    EXPECT_FALSE(h.tree().is_paused());
    tap("jump_0");
    ASSERT_TRUE(run_until_screen("LevelTransition", 40));
    EXPECT_EQ(global->lives, 2);
    EXPECT_EQ(global->score, 1234);
    EXPECT_EQ(global->get_coins(), 7);
    // Still the path that the fixture's SetUp stored.
    EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Levels/KTR1/World1/1-1");
}

// The death handling sends a run without lives to game over, and one out of time to time up.
TEST_F(EndScreens, ADeathEndsInGameOverOrTimeUp) {
    struct Case {
        int64_t lives, time;
        const char* screen;
    };
    // The first case has time left but loses its only life; the second keeps lives in hand but has
    // no time.
    for (const Case c : {Case{1, 200, "GameOver"}, Case{3, 0, "TimeUp"}}) {
        SCOPED_TRACE(c.screen);
        Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
        ASSERT_NE(level, nullptr);
        tick(2);
        global->current_game_mode = Global::CAMPAIGN;
        global->lives = c.lives;
        global->time = c.time;
        level->get_node_as<Player>(NodePath("Player"))->die();
        ASSERT_TRUE(run_until_screen(c.screen, 400));
        screen()->queue_free();
        tick();
        // Cleared by hand so that the flag cannot carry over into the next case's level load.
        global->death_load = false;
    }
}

}  // namespace
}  // namespace kestrin::test
