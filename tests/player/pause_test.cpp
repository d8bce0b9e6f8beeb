/*
 * Runs a level scene headless and drives its pause panels through input actions, a touch event and
 * direct calls, then checks the panel, `global` and the scene tree after a counted number of
 * ticks. Each test begins with start_level(), which loads the scene and looks up the panel that
 * the rest of the test reads. Sixty ticks make one second, so the tick counts between presses
 * decide whether a press falls inside or after the panel's delays.
 */
#include "engine/input/input_event.h"
#include "engine/input/touch_screen_button.h"
#include "frontend/story_pause.h"
#include "player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

class Pause : public PlayerWorld {
protected:
    // Takes two ticks, one with the action held and one after its release, so successive taps are
    // separate presses. The name is used as given, whereas press() in the base class appends "_0".
    void tap(const std::string& action) {
        Input::get().action_press(action);
        tick();
        Input::get().action_release(action);
        tick();
    }
    Level* level = nullptr;
    Player* p = nullptr;
    StoryPause* panel = nullptr;
    // Can run again within one test. The panel hangs under `global` rather than under the level,
    // so its pointer stays usable after the level has been replaced.
    void start_level() {
        level = dynamic_cast<Level*>(h.load_scene("Scenes/Levels/KTR1/World1/1-1"));
        ASSERT_NE(level, nullptr);
        p = level->get_node_as<Player>(NodePath("Player"));
        panel = global->get_node_as<StoryPause>(NodePath("GameHUD/StoryPause"));
        ASSERT_NE(panel, nullptr);
        global->can_pause = true;
        tick();
    }
};

// The touch Start button pauses like the pause key: the story panel opens.
TEST_F(Pause, TheTouchStartButtonOpensThePanel) {
    start_level();
    auto* start = dynamic_cast<TouchScreenButton*>(h.tree().get_root()->find_child("Start", true, false));
    ASSERT_NE(start, nullptr);
    InputEventScreenTouch t;
    t.index = 0;
    // The area's centre is in the button's own space; the global transform turns it into the
    // position the event carries.
    t.position = start->get_global_transform().xform(start->get_touch_area().get_center());
    t.pressed = true;
    Input::get().parse_input_event(t);
    tick();
    t.pressed = false;
    Input::get().parse_input_event(t);
    tick();
    EXPECT_TRUE(panel->is_visible());
    EXPECT_TRUE(global->game_paused);
}

// The pause press opens the story panel and that same press never closes it; the cursor keeps
// within the list and resume lets the game run again a moment later.
TEST_F(Pause, OpensOnPauseMovesWithinItsListAndResumes) {
    start_level();
    tap("pause");
    EXPECT_TRUE(panel->is_visible());
    EXPECT_TRUE(h.tree().is_paused());
    EXPECT_TRUE(global->game_paused);
    tap("pause");  // inside the first 0.1 s: ignored
    EXPECT_TRUE(panel->is_visible());
    // With the two ticks of the second tap this makes at least 8 since the panel opened, past the
    // 6 that 0.1 s takes.
    tick(6);
    ASSERT_TRUE(panel->active);
    tap("ui_up");
    EXPECT_EQ(panel->selected_index, 0);
    // Five presses for a list whose last index is 3: the selection stops there instead of wrapping
    // to 0.
    for (int i = 0; i < 5; ++i) tap("ui_down");
    EXPECT_EQ(panel->selected_index, 3);
    auto* cursor = panel->get_node_as<Control>(NodePath("Control/Cursor"));
    auto* quit = panel->get_node_as<Control>(NodePath("Panel/Options/Quit"));
    EXPECT_EQ(cursor->get_global_position(), quit->get_global_position() + Vector2(-10, 4));
    for (int i = 0; i < 3; ++i) tap("ui_up");
    tap("ui_accept");  // resume
    EXPECT_FALSE(panel->is_visible());
    EXPECT_EQ(panel->selected_index, 0);
    // Resume hides the panel at once but leaves the tree paused for a few more ticks.
    EXPECT_TRUE(h.tree().is_paused());
    tick(8);
    EXPECT_FALSE(h.tree().is_paused());
    EXPECT_FALSE(global->game_paused);
}

TEST_F(Pause, APanelThatCannotExitIgnoresPauseAndBack) {
    start_level();
    panel->can_exit = false;
    panel->open();
    // Waits out the opening delay, so that `can_exit` alone accounts for the ignored presses.
    tick(8);
    tap("pause");
    tap("ui_back");
    EXPECT_TRUE(panel->is_visible());
    EXPECT_TRUE(panel->active);
}

// Restart from the story panel makes the players small; the timed modes' restart keeps powers.
TEST_F(Pause, RestartReloadsTheLevelStoryMakingPlayersSmall) {
    struct Case {
        const char* panel;
        const char* want_powers;
    };
    // The first digit is the first player's power index: "2000" becomes "0000" through StoryPause
    // and stays "2000" through MarathonPause.
    for (const Case c : {Case{"StoryPause", "0000"}, Case{"MarathonPause", "2000"}}) {
        SCOPED_TRACE(c.panel);
        start_level();
        global->player_power_states = "2000";
        auto* handler = global->get_node_or_null(NodePath(std::string("GameHUD/") + c.panel + "/Handler"));
        ASSERT_NE(handler, nullptr);
        global->current_game_mode = Global::CAMPAIGN;
        handler->call("restart_level");
        EXPECT_EQ(global->player_power_states, c.want_powers);
        EXPECT_TRUE(Level::first_load);
        EXPECT_FALSE(global->game_paused);
        h.step(400);
        // `level` still points at the scene from before the restart, so the new one is fetched
        // from `global`.
        auto* again = dynamic_cast<Level*>(global->current_level.get());
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again->get_node_or_null(NodePath("Player")), nullptr);
        global->current_game_mode = Global::NONE;
    }
}

// Restart and quit, chosen with the keys, take the panel down: it must neither stay over the next
// scene nor read its presses (the next accept would restart again).
TEST_F(Pause, RestartAndQuitCloseThePanelAndStopItsInput) {
    struct Case {
        int option;
        const char* next_scene;
    };
    for (const Case c : {Case{1, "Scenes/Levels/KTR1/World1/1-1"}, Case{3, "Scenes/Levels/TitleScreen"}}) {
        SCOPED_TRACE(c.next_scene);
        start_level();
        global->current_game_mode = Global::CAMPAIGN;
        int chosen = 0;
        // Options are indexed from 0 but their signals are numbered from 1: option 1 emits
        // option_2_selected, option 3 emits option_4_selected.
        uint64_t restarts = panel->option_2_selected.connect([&chosen] { ++chosen; });
        uint64_t quits = panel->option_4_selected.connect([&chosen] { ++chosen; });
        tap("pause");
        tick(8);
        for (int i = 0; i < c.option; ++i) tap("ui_down");
        tap("ui_accept");
        EXPECT_EQ(chosen, 1);
        EXPECT_FALSE(panel->is_visible());
        EXPECT_FALSE(panel->active);
        EXPECT_FALSE(global->game_paused);
        h.step(400);
        EXPECT_EQ(h.tree().get_current_scene()->get_scene_file_path(), std::string(c.next_scene) + ".scene.json");
        EXPECT_FALSE(h.tree().is_paused());
        tap("ui_accept");
        EXPECT_EQ(chosen, 1) << "the hidden panel chose again";
        EXPECT_FALSE(panel->is_visible());
        // The panel outlives this pass while the callbacks refer to its local `chosen`, so both
        // must be disconnected before the pass ends.
        panel->option_2_selected.disconnect(restarts);
        panel->option_4_selected.disconnect(quits);
        global->current_game_mode = Global::NONE;
    }
}

}  // namespace
}  // namespace kestrin::test
