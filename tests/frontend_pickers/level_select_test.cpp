// The level picker inside the title: locks with the bump, icons by visit, the best times and
// medals of the level under the cursor, the challenge score, and the level number on cancel.
#include "pickers_fixture.h"

#include "frontend/challenge_mode_handler.h"

namespace kestrin::test {
namespace {

using eng::Rect2;

class LevelPicker : public PickerWorld {};

// The challenge flow: world picker, level picker; a level not yet reached refuses, a reached
// one is chosen and the challenge starts through the card.
TEST_F(LevelPicker, ChallengeChoosesAReachedLevelOnly) {
    visit("1100" + std::string(48, '0'));
    title->challenge_hunt_selected();
    auto* worlds = panel<WorldSelect>("ChallengeHunt/WorldSelect");
    auto* levels = panel<LevelSelect>("ChallengeHunt/LevelSelect");
    ASSERT_TRUE(worlds && levels);
    h.step(2);
    ASSERT_TRUE(worlds->active);
    tap("ui_accept");
    EXPECT_FALSE(worlds->is_visible());
    EXPECT_EQ(global->world_num, 1);
    EXPECT_TRUE(levels->is_visible());
    h.step(8);  // 0.1 s before input
    ASSERT_TRUE(levels->active);
    EXPECT_EQ(levels->visited_levels, "1100");

    levels->slot_selected(2);  // not reached
    tap("ui_accept");
    EXPECT_TRUE(levels->active) << "a locked level is refused";
    EXPECT_TRUE(bumped());
    EXPECT_EQ(global->level_num, 3) << "the level number follows the cursor";

    levels->slot_selected(1);
    tap("ui_accept");
    EXPECT_FALSE(levels->is_visible());
    EXPECT_EQ(global->level_num, 2);
    EXPECT_EQ(title->level_id, 2);
    // The level chosen is the one that begins.
    EXPECT_TRUE(reach_screen("1-2"));
}

TEST_F(LevelPicker, IconsShowLocksAndTheTableCell) {
    auto* levels = panel<LevelSelect>("ChallengeHunt/LevelSelect");
    ASSERT_TRUE(levels);
    global->world_num = 8;
    global->level_num = 1;
    visit(std::string(28, '0') + "1001" + std::string(20, '0'));
    levels->open();
    eng::Node* slots = levels->get_node_or_null(eng::NodePath("Slots"));
    auto icon = [&](int i) { return in(slots->get_child(size_t(i)), "Icon"); };
    EXPECT_EQ(sheet_of(icon(0)), "Assets/Sprites/UI/LevelIcons/NightLevelIcons.png");
    // The packaged icon document gives each level the icon of its kind: 8-1 open ground.
    EXPECT_EQ(region(icon(0)), Rect2(168, 0, 56, 32));  // 8-1: night 3, 0
    EXPECT_EQ(sheet_of(icon(1)), "Assets/Sprites/UI/LevelIcons/LockedLevelIcon.png");
    EXPECT_EQ(region(icon(3)), Rect2(112, 128, 56, 32));  // 8-4, a castle: night 2, 4
    // Digits: level i at x = 12 i; world 8 is an Overworld world (first row).
    EXPECT_EQ(region(in(slots->get_child(2), "Number")), Rect2(24, 0, 12, 12));
    levels->close();

    global->debug_mode = true;
    levels->open();
    EXPECT_EQ(sheet_of(icon(1)), "Assets/Sprites/UI/LevelIcons/NightLevelIcons.png") << "debug opens every level";
    levels->close();
    global->debug_mode = false;
}

// The best-time rows of the level under the cursor in a practice marathon.
TEST_F(LevelPicker, PracticeShowsBestTimesAndMedals) {
    auto* levels = panel<LevelSelect>("MarathonMode/LevelSelect");
    ASSERT_TRUE(levels);
    global->current_game_mode = Global::MARATHON_PRACTICE;
    global->world_num = 1;
    global->level_num = 2;
    const double gold_warpless = SpeedrunHandler::level_gold_warpless_time("KTR1", 1, 2);
    SpeedrunHandler::best_level_warpless_times[0][1] = gold_warpless * 1.5;  // silver
    SpeedrunHandler::best_level_any_times["1-2"] = 61.25;                     // no medal
    SpeedrunHandler::best_level_any_times["1-1"] = 10.0;                      // 1-1 has no any% gold time
    levels->open();
    eng::Node* box = levels->get_node_or_null(eng::NodePath("Marathon"));
    ASSERT_TRUE(visible(box));
    EXPECT_EQ(text(box, "WarplessTime"), SpeedrunHandler::time_string(gold_warpless * 1.5));
    EXPECT_EQ(text(box, "AnyTime"), "01:01:25");
    auto full = [&](const char* row, const char* medal) { return visible(in(in(in(box, row), medal), "Full")); };
    EXPECT_TRUE(full("WarplessMedals", "Bronze"));
    EXPECT_TRUE(full("WarplessMedals", "Silver"));
    EXPECT_FALSE(full("WarplessMedals", "Gold"));
    EXPECT_FALSE(full("AnyMedals", "Bronze"));
    EXPECT_EQ(in(box, "AnyRow")->get("modulate").as_color(), eng::Color(1, 1, 1, 1)) << "1-2 has a warp";
    EXPECT_TRUE(visible(in(box, "Flag")));

    levels->slot_selected(0);
    EXPECT_EQ(text(box, "WarplessTime"), "--:--:--");
    EXPECT_EQ(text(box, "AnyTime"), "00:10:00");
    EXPECT_FALSE(full("AnyMedals", "Bronze")) << "no any% gold time: the medals stay empty";
    EXPECT_EQ(in(box, "AnyRow")->get("modulate").as_color(), eng::Color(0.25, 0.25, 0.25, 1));
    levels->slot_selected(3);
    EXPECT_TRUE(visible(in(box, "Axe")));
    EXPECT_FALSE(visible(in(box, "Flag")));
    levels->close();
}

TEST_F(LevelPicker, ChallengeShowsCoinsScoreAndTarget) {
    auto* levels = panel<LevelSelect>("ChallengeHunt/LevelSelect");
    ASSERT_TRUE(levels);
    global->current_game_mode = Global::CHALLENGE;
    global->world_num = 2;
    global->level_num = 1;
    ChallengeModeHandler::red_coins_collected[1][0] = 1 | 4 | 32;  // coins 1 and 3, the egg
    ChallengeModeHandler::top_challenge_scores[1][0] = 40000;      // the target of 2-1
    ChallengeModeHandler::top_challenge_scores[1][1] = 1234;
    levels->open();
    eng::Node* bits = in(levels->get_node_or_null(eng::NodePath("Slots/Slot1")), "ChallengeModeBits");
    ASSERT_TRUE(visible(bits));
    std::string filled;
    for (const char* n : {"1", "2", "3", "4", "5", "6", "Score"}) filled += visible(in(in(bits, n), "Full")) ? '1' : '0';
    EXPECT_EQ(filled, "1010011");
    eng::Node* box = levels->get_node_or_null(eng::NodePath("Challenge"));
    EXPECT_EQ(text(box, "Target"), "/40000");
    EXPECT_EQ(text(box, "BestScore"), "SCORE: 40000");
    levels->slot_selected(1);
    EXPECT_EQ(text(box, "Target"), "/24000");
    EXPECT_EQ(text(box, "BestScore"), "SCORE: 01234");
    levels->slot_selected(2);
    EXPECT_EQ(text(box, "BestScore"), "SCORE: -----");
    levels->close();
    ChallengeModeHandler::red_coins_collected = {};
    ChallengeModeHandler::top_challenge_scores = {};
}

// Cancel restores the level of the first opening one frame later, even after a confirm.
TEST_F(LevelPicker, CancelRestoresTheFirstLevelNumber) {
    auto* levels = panel<LevelSelect>("MarathonMode/LevelSelect");
    ASSERT_TRUE(levels);
    global->world_num = 1;
    global->level_num = 1;
    global->debug_mode = true;
    levels->open();
    h.step(8);
    levels->slot_selected(3);
    tap("ui_accept");
    EXPECT_EQ(global->level_num, 4);
    levels->open();
    h.step(8);
    EXPECT_EQ(levels->selected_level, 3);
    levels->slot_selected(2);
    h.step(1);
    EXPECT_EQ(global->level_num, 3);
    eng::Input::get().action_press("ui_back");
    h.step(1);
    eng::Input::get().action_release("ui_back");
    EXPECT_FALSE(levels->is_visible());
    h.step(2);
    EXPECT_EQ(global->level_num, 1) << "the level of the first opening";
    EXPECT_EQ(levels->starting_value, -1);
    global->debug_mode = false;
}

}  // namespace
}  // namespace kestrin::test
