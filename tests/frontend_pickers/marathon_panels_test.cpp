// The marathon flow of the title: the marathon picker's choice and full-run medals, the
// category choice on warp levels, the ghost choice when the level has a best, and the start
// of the level run with the best of the chosen category.
#include "pickers_fixture.h"

namespace kestrin::test {
namespace {

class MarathonFlow : public PickerWorld {
public:
    // Steps until the panel takes input (each has its own short delay).
    template <class T>
    void wait_active(T* p) {
        for (int i = 0; i < 20 && !p->active; ++i) h.step();
        ASSERT_TRUE(p->active);
    }
};

TEST_F(MarathonFlow, MarathonPickerLeadsToTheWorldAndLevelPickers) {
    SpeedrunHandler::marathon_best_warpless_time = SpeedrunHandler::GOLD_WARPLESS_TIMES("KTR1") * 1.5;
    SpeedrunHandler::marathon_best_any_time = 0;
    auto* picker = panel<MarathonSelect>("MarathonMode/MarathonSelect");
    ASSERT_TRUE(picker);
    picker->open();
    wait_active(picker);
    auto full = [&](const char* row, const char* medal) { return visible(in(in(in(picker, row), medal), "Full")); };
    EXPECT_TRUE(full("WarplessMedals", "Silver"));
    EXPECT_FALSE(full("WarplessMedals", "Gold"));
    EXPECT_FALSE(full("AnyMedals", "Bronze")) << "0 is no full-run best";
    EXPECT_EQ(text(picker, "AnyBest"), "--:--:--");
    EXPECT_TRUE(visible(in(in(picker, "Full"), "Label")));

    tap("ui_right");
    tap("ui_right");
    EXPECT_EQ(picker->selected, 1) << "held within the two choices";
    EXPECT_TRUE(visible(in(in(picker, "Level"), "Label")));
    EXPECT_FALSE(visible(in(in(picker, "Full"), "Label")));
    EXPECT_EQ(text(picker, "Name"), eng::tr("MARATHON_LEVEL"));

    tap("ui_accept");
    EXPECT_FALSE(picker->is_visible());
    EXPECT_EQ(global->current_game_mode, Global::MARATHON_PRACTICE);
    auto* worlds = panel<WorldSelect>("MarathonMode/WorldSelect");
    ASSERT_TRUE(worlds->is_visible());
    wait_active(worlds);
    tap("ui_accept");
    EXPECT_TRUE(panel<LevelSelect>("MarathonMode/LevelSelect")->is_visible());
    EXPECT_EQ(global->current_game_mode, Global::MARATHON_PRACTICE);

    // The choice is kept for the next opening.
    picker->open();
    EXPECT_EQ(picker->selected, 1);
    picker->close();
}

// On a warp level the category comes first; any% without an any% best skips the ghost and
// starts the run with no best.
TEST_F(MarathonFlow, WarpLevelAsksTheCategory) {
    global->world_num = 1;
    global->level_num = 2;
    SpeedrunHandler::best_level_warpless_times[0][1] = 30.0;  // a warpless best only
    SpeedrunHandler::is_warp_run = true;
    SpeedrunHandler::ghost_enabled = true;
    title->check_for_warpless();
    EXPECT_FALSE(SpeedrunHandler::is_warp_run);
    EXPECT_FALSE(SpeedrunHandler::ghost_enabled);
    auto* category = panel<SpeedrunTypeSelect>("SpeedrunTypeSelect");
    ASSERT_TRUE(category->is_visible());
    EXPECT_FALSE(panel<GhostSelect>("MarathonMode/HasRan/GhostSelect")->is_visible());
    wait_active(category);
    EXPECT_TRUE(visible(in(in(category, "Warpless"), "Cursor")));
    tap("ui_down");
    tap("ui_down");
    EXPECT_EQ(category->selected_index, 1);
    EXPECT_TRUE(visible(in(in(category, "Any"), "Cursor")));
    EXPECT_FALSE(visible(in(in(category, "Warpless"), "Cursor")));
    tap("ui_accept");
    EXPECT_TRUE(SpeedrunHandler::is_warp_run);
    EXPECT_FALSE(panel<GhostSelect>("MarathonMode/HasRan/GhostSelect")->is_visible()) << "no any% best: no ghost";
    eng::Node* chars = title->get_node_or_null(eng::NodePath("MarathonMode/HasWarp/CharacterSelect"));
    ASSERT_TRUE(chars && visible(chars));
    h.step(3);
    tap("ui_accept");
    EXPECT_EQ(SpeedrunHandler::best_time, -1.0);
    EXPECT_TRUE(SpeedrunHandler::show_timer);
    EXPECT_FALSE(SpeedrunHandler::timer_active);
    EXPECT_TRUE(SpeedrunHandler::enable_recording);
    EXPECT_TRUE(reach_screen("1-2")) << "the run went for 1-2's scene";
}

// The warpless category of a warp level with a warpless best offers the ghost.
TEST_F(MarathonFlow, WarplessCategoryWithABestOffersTheGhost) {
    global->world_num = 1;
    global->level_num = 2;
    SpeedrunHandler::best_level_warpless_times[0][1] = 30.0;
    title->check_for_warpless();
    auto* category = panel<SpeedrunTypeSelect>("SpeedrunTypeSelect");
    wait_active(category);
    category->selected_index = 0;
    tap("ui_accept");
    EXPECT_FALSE(SpeedrunHandler::is_warp_run);
    EXPECT_TRUE(panel<GhostSelect>("MarathonMode/HasRan/GhostSelect")->is_visible());
}

// A level without warps skips the category; with a best the ghost is offered, and the run
// starts with that best.
TEST_F(MarathonFlow, LevelWithABestOffersTheGhostAndStartsTheRun) {
    global->world_num = 1;
    global->level_num = 1;
    SpeedrunHandler::best_level_warpless_times[0][0] = 21.5;
    title->check_for_warpless();
    EXPECT_FALSE(panel<SpeedrunTypeSelect>("SpeedrunTypeSelect")->is_visible());
    auto* ghost = panel<GhostSelect>("MarathonMode/HasRan/GhostSelect");
    ASSERT_TRUE(ghost->is_visible());
    wait_active(ghost);
    tap("ui_down");
    tap("ui_accept");
    EXPECT_TRUE(SpeedrunHandler::ghost_enabled);
    EXPECT_FALSE(ghost->is_visible());
    eng::Node* chars = title->get_node_or_null(eng::NodePath("MarathonMode/CharacterSelect"));
    ASSERT_TRUE(chars && visible(chars));
    h.step(3);
    tap("ui_accept");
    EXPECT_EQ(global->current_game_mode, Global::MARATHON_PRACTICE);
    EXPECT_EQ(SpeedrunHandler::best_time, 21.5);
    EXPECT_TRUE(reach_screen("1-1"));
}

// A level never run goes straight to the character choice.
TEST_F(MarathonFlow, LevelWithoutBestGoesToTheCharacter) {
    global->world_num = 1;
    global->level_num = 1;
    title->check_for_warpless();
    EXPECT_FALSE(panel<GhostSelect>("MarathonMode/HasRan/GhostSelect")->is_visible());
    EXPECT_TRUE(visible(title->get_node_or_null(eng::NodePath("MarathonMode/CharacterSelect"))));
}

}  // namespace
}  // namespace kestrin::test
