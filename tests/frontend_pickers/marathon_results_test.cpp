// The results panel of a timed run: PB and new-best marker, target and medal with the time's
// colour, and where Restart leads (straight to the card, or the category first).
#include "pickers_fixture.h"

#include "engine/scene/packed_scene.h"
#include "frontend/marathon_results.h"
#include "level/level_transition.h"

namespace kestrin::test {
namespace {

class Results : public PickerWorld {
public:
    void SetUp() override {
        PickerWorld::SetUp();
        auto scene = eng::PackedScene::load("Scenes/Prefabs/UI/MarathonResults");
        ASSERT_TRUE(scene);
        results = static_cast<MarathonResults*>(title->add_child(scene->instantiate_as<MarathonResults>().release()));
        ASSERT_TRUE(results);
        global->world_num = 1;
        global->level_num = 1;
        global->current_game_mode = Global::MARATHON_PRACTICE;
        SpeedrunHandler::is_warp_run = false;
    }
    MarathonResults* results = nullptr;
};

TEST_F(Results, BestMarkerMedalAndColour) {
    const double gold = SpeedrunHandler::level_gold_warpless_time("KTR1", 1, 1);
    struct Case {
        double timer, best;
        bool new_best;
        int medal;
    };
    for (const Case c : {Case{gold * 2.5, -1, true, -1},         // a first run: its own time is the PB
                         Case{gold * 2, gold * 2 + 0.004, false, 0},  // equal to the hundredth: no new best; bronze
                         Case{gold * 1.5, gold * 2, true, 1},
                         Case{gold, gold * 3, true, 2},
                         Case{gold * 2.5, gold, false, -1}}) {
        SCOPED_TRACE(std::to_string(c.timer) + " after " + std::to_string(c.best));
        SpeedrunHandler::timer = c.timer;
        SpeedrunHandler::best_time = c.best;
        results->open();
        EXPECT_EQ(visible(in(results, "NewBest")), c.new_best);
        EXPECT_EQ(text(results, "PB"), SpeedrunHandler::time_string(c.new_best ? c.timer : c.best));
        EXPECT_EQ(text(results, "Target"), SpeedrunHandler::time_string(gold));
        eng::Node* full = in(in(results, "Medal"), "Full");
        EXPECT_EQ(visible(full), c.medal >= 0);
        if (c.medal >= 0) {
            EXPECT_EQ(region(full), eng::Rect2(8 * c.medal, 8, 8, 8));
        }
        EXPECT_EQ(in(results, "Time")->get("modulate").as_color(), MarathonResults::time_colour(c.medal));
        EXPECT_TRUE(visible(in(results, "LevelSelect")));
    }
    EXPECT_EQ(MarathonResults::time_colour(2).to_html(false), "#ffb259");
    // A full run has no level choice and is judged against the campaign's time.
    global->current_game_mode = Global::MARATHON;
    SpeedrunHandler::is_warp_run = true;
    results->open();
    EXPECT_FALSE(visible(in(results, "LevelSelect")));
    EXPECT_EQ(text(results, "Target"), SpeedrunHandler::time_string(SpeedrunHandler::GOLD_ANY_TIMES("KTR1")));
}

TEST_F(Results, RestartGoesToTheCardOrAsksTheCategory) {
    SpeedrunHandler::best_level_warpless_times[0][0] = 20.5;
    SpeedrunHandler::timer = 25;
    SpeedrunHandler::is_warp_run = true;
    results->open();
    results->check_for_warp();  // 1-1 has no warp
    EXPECT_FALSE(SpeedrunHandler::is_warp_run);
    EXPECT_FALSE(panel<SpeedrunTypeSelect>("MarathonResults/SpeedrunTypeSelect")->is_visible());
    EXPECT_EQ(SpeedrunHandler::timer, 0);
    EXPECT_EQ(SpeedrunHandler::best_time, 20.5);
    EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Levels/KTR1/World1/1-1");
    EXPECT_EQ(Level::start_level_path, "Scenes/Levels/KTR1/World1/1-1");
    EXPECT_TRUE(reach_screen("1-1"));
}

TEST_F(Results, WarpLevelAsksTheCategoryFirst) {
    global->level_num = 2;
    results->open();
    results->check_for_warp();
    auto* category = panel<SpeedrunTypeSelect>("MarathonResults/SpeedrunTypeSelect");
    EXPECT_TRUE(category->is_visible());
    EXPECT_EQ(screen(), "TitleScreen");
    // Another level chosen from the results: only a warp level asks.
    category->close();
    results->check_for_warp_level_select_edition();
    EXPECT_TRUE(panel<SpeedrunTypeSelect>("MarathonResults/SpeedrunTypeSelectLevelSelect")->is_visible());
}

}  // namespace
}  // namespace kestrin::test
