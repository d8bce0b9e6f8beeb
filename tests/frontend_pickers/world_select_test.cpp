// The world picker inside the title: the row and its wrap, the extra worlds, "Mystery" and
// the refusal for unvisited worlds, the badges by mode, and the marathon mode switch.
#include "pickers_fixture.h"

#include "frontend/challenge_mode_handler.h"

namespace kestrin::test {
namespace {

using eng::Rect2;

// Helpers number slots from 1, as the scene's node names do, while slot_focused() and
// selected_world count from 0: slot(p, 3) is the slot that slot_focused(2) chooses.
class WorldPicker : public PickerWorld {
public:
    eng::Control* slot(WorldSelect* p, int i) {
        return p->get_node_as<eng::Control>(eng::NodePath("Slots/Slot" + std::to_string(i)));
    }
    // Every slot is dereferenced, so a picker scene must hold all thirteen nodes, including those
    // it hides. Each visible one adds 1 to the count.
    int shown_slots(WorldSelect* p) {
        int n = 0;
        for (int i = 1; i <= 13; ++i) n += slot(p, i)->is_visible();
        return n;
    }
};

TEST_F(WorldPicker, UnvisitedWorldsShowMysteryAndRefuse) {
    auto* worlds = panel<WorldSelect>("ChallengeHunt/WorldSelect");
    ASSERT_TRUE(worlds);
    global->current_game_mode = Global::CHALLENGE;
    // Four flags per world, 4 + 4 + 4 + 40 = 52 for thirteen worlds. The single 1 sits at index 9
    // = 2 * 4 + 1, so world 3 opens through its second level although its first is unvisited.
    visit("0000" + std::string(4, '0') + "0100" + std::string(40, '0'));  // only 3-2 reached
    worlds->open();
    h.step(2);
    ASSERT_TRUE(worlds->active);
    const Rect2 mystery = WorldSelect::THEME_RECTS("Mystery");
    EXPECT_NE(region(in(slot(worlds, 1), "Icon")), mystery) << "the first world always shows its theme";
    EXPECT_EQ(region(in(slot(worlds, 2), "Icon")), mystery);
    EXPECT_EQ(region(in(slot(worlds, 3), "Icon")), WorldSelect::THEME_RECTS("Snow"));
    // Worlds 4 and 5 are both unvisited here, yet they draw from different sheets: the day or
    // night sheet is chosen per world even when the theme stays hidden.
    EXPECT_EQ(sheet_of(in(slot(worlds, 5), "Icon")), WorldSelect::NIGHT_ICONS);
    EXPECT_EQ(sheet_of(in(slot(worlds, 4), "Icon")), WorldSelect::DAY_ICONS);
    // The digit of a "Mystery" world comes from the first row; world 3 is at x = 24.
    EXPECT_EQ(region(in(slot(worlds, 2), "Number")), Rect2(12, 0, 12, 12));
    EXPECT_EQ(region(in(slot(worlds, 3), "Number")), Rect2(24, 36, 12, 12)) << "Snow digits, fourth row";

    // Index 1 is world 2, whose four flags are all 0, so accepting plays the bump and leaves the
    // picker active. Index 2 is world 3: accepting it hides the picker and passes the number 3 to
    // both the global state and the title.
    worlds->slot_focused(1);
    tap("ui_accept");
    EXPECT_TRUE(worlds->active);
    EXPECT_TRUE(bumped());
    worlds->slot_focused(2);
    tap("ui_accept");
    EXPECT_FALSE(worlds->is_visible());
    EXPECT_EQ(global->world_num, 3);
    EXPECT_EQ(title->world_id, 3);
}

TEST_F(WorldPicker, TheRowWrapsAndTheExtraWorldsFollowTheBeatenSecondCampaign) {
    auto* worlds = panel<WorldSelect>("StoryMode/ContinueBeatenGame/WorldSelect");
    ASSERT_TRUE(worlds);
    global->current_campaign = "KTRVX";
    global->current_game_mode = Global::CAMPAIGN;
    // The campaign and the mode already suit the extra worlds, so the unbeaten game alone keeps
    // the row at eight.
    global->game_beaten = false;
    global->world_num = 1;
    worlds->open();
    h.step(2);
    EXPECT_EQ(shown_slots(worlds), 8);
    // Focus neighbours are paths relative to the slot that holds them, hence the comparison with
    // get_path_to() from that same slot.
    EXPECT_EQ(slot(worlds, 1)->focus_neighbor_left, slot(worlds, 1)->get_path_to(slot(worlds, 8)));
    EXPECT_EQ(slot(worlds, 8)->focus_neighbor_right, slot(worlds, 8)->get_path_to(slot(worlds, 1)));
    worlds->close();

    global->game_beaten = true;
    global->world_num = 11;
    worlds->open();
    h.step(2);
    EXPECT_EQ(shown_slots(worlds), 13);
    EXPECT_EQ(worlds->selected_world, 10) << "campaign play keeps an extra world";
    EXPECT_EQ(slot(worlds, 1)->focus_neighbor_left, slot(worlds, 1)->get_path_to(slot(worlds, 13)));
    // With thirteen slots shown, slot 8 is no longer the end of the row: its right neighbour is
    // slot 9, and the wrap moves to slot 13.
    EXPECT_EQ(slot(worlds, 8)->focus_neighbor_right, slot(worlds, 8)->get_path_to(slot(worlds, 9)));
    worlds->close();

    // Outside campaign play only worlds 1 to 8 are offered, whatever the save holds.
    global->current_game_mode = Global::CHALLENGE;
    worlds->open();
    h.step(2);
    EXPECT_EQ(shown_slots(worlds), 8);
    // A saved world past the end of the row falls back to the last one offered, index 7 for world
    // 8.
    EXPECT_EQ(worlds->selected_world, 7);
    worlds->close();
}

TEST_F(WorldPicker, ExtraWorldPickerStartsAtWorldNine) {
    auto* extra = panel<WorldSelect>("ExtraWorldSelect");
    ASSERT_TRUE(extra);
    global->current_campaign = "KTRVX";
    global->current_game_mode = Global::CAMPAIGN;
    global->world_num = 9;
    extra->open();
    h.step(2);
    EXPECT_EQ(shown_slots(extra), 5) << "worlds 9 to 13";
    // This picker's indices start at world 9, so world 9 is index 9 - 9 = 0, and accepting it must
    // add the offset back to give 9 again.
    EXPECT_EQ(extra->selected_world, 0);
    // World 9's digit is the ninth of the strip.
    EXPECT_EQ(region(in(slot(extra, 1), "Number")).position.x, 96);
    tap("ui_accept");
    EXPECT_EQ(global->world_num, 9);
}

TEST_F(WorldPicker, BadgesByMode) {
    global->current_game_mode = Global::CHALLENGE;
    auto* challenge = panel<WorldSelect>("ChallengeHunt/WorldSelect");
    for (int l = 0; l < 4; ++l) {
        // The value is a bit set: 31 fills the five low bits for the coins, and 63 adds the sixth,
        // 32, for the egg. World 2 gets 31 and so shows full coins beside an unfilled egg.
        ChallengeModeHandler::red_coins_collected[0][size_t(l)] = 63;
        ChallengeModeHandler::top_challenge_scores[0][size_t(l)] = ChallengeModeHandler::CHALLENGE_TARGETS("KTR1")[0][size_t(l)];
        ChallengeModeHandler::red_coins_collected[1][size_t(l)] = 31;  // world 2: coins, no eggs
    }
    // All four scores stood exactly at their targets, so this one point on the fourth level is
    // what withholds the whole world's badge.
    ChallengeModeHandler::top_challenge_scores[0][3] -= 1;  // one score short in world 1
    challenge->open();
    // Each badge has its own child named "Full", so the badge is looked up first and the search
    // continues inside it.
    auto full = [&](WorldSelect* p, int s, const char* badge) { return visible(in(in(slot(p, s), badge), "Full")); };
    EXPECT_TRUE(full(challenge, 1, "RedCoins"));
    EXPECT_TRUE(full(challenge, 1, "Egg"));
    EXPECT_FALSE(full(challenge, 1, "Score"));
    EXPECT_TRUE(full(challenge, 2, "RedCoins"));
    EXPECT_FALSE(full(challenge, 2, "Egg"));
    EXPECT_EQ(region(in(in(slot(challenge, 2), "Egg"), "Full")), Rect2(10, 0, 10, 10));
    EXPECT_EQ(in(slot(challenge, 1), "Number")->get("position").as_vector2().y, 10);
    challenge->close();
    // These tables are static and PickerWorld::SetUp resets only the speedrun ones, so the values
    // are cleared here to keep them out of later tests.
    ChallengeModeHandler::red_coins_collected = {};
    ChallengeModeHandler::top_challenge_scores = {};

    // A marathon picker opened from campaign mode switches to the marathon; its medal badge
    // is the lowest medal of the world.
    global->current_game_mode = Global::CAMPAIGN;
    auto* marathon = panel<WorldSelect>("MarathonMode/WorldSelect");
    const auto& gold = SpeedrunHandler::LEVEL_GOLD_WARPLESS_TIMES("KTR1")[1];
    // Index 1 is world 2. One level matches gold and three take exactly twice the gold time, which
    // still earns bronze, so the lowest medal is bronze. World 1 keeps the empty times from SetUp
    // and shows no medal.
    SpeedrunHandler::best_level_warpless_times[1] = {gold[0], gold[1] * 2, gold[2] * 2, gold[3] * 2};
    marathon->open();
    EXPECT_EQ(global->current_game_mode, Global::MARATHON);
    EXPECT_TRUE(full(marathon, 2, "Medal"));
    EXPECT_EQ(region(in(in(slot(marathon, 2), "Medal"), "Full")), Rect2(10, 10, 10, 10)) << "bronze";
    EXPECT_FALSE(full(marathon, 1, "Medal"));
    EXPECT_EQ(in(slot(marathon, 1), "Number")->get("position").as_vector2().y, 17);
    marathon->close();
}

TEST_F(WorldPicker, CancelRestoresTheWorldOneTickLater) {
    auto* worlds = panel<WorldSelect>("ChallengeHunt/WorldSelect");
    global->current_game_mode = Global::CHALLENGE;
    global->world_num = 2;
    // Debug mode opens every world, so world 6 can be used without any visited flags.
    global->debug_mode = true;
    worlds->open();
    h.step(2);
    // Moving the focus is enough to write the world into the global state, 5 + 1 = 6, before
    // anything is accepted. That is why cancelling has something to restore.
    worlds->slot_focused(5);
    h.step(1);
    EXPECT_EQ(global->world_num, 6);
    // Press and release are spelled out so that the picker can be checked one tick after the
    // press: it is hidden by then, and the old world number is checked only after further steps.
    eng::Input::get().action_press("ui_back");
    h.step(1);
    eng::Input::get().action_release("ui_back");
    EXPECT_FALSE(worlds->is_visible());
    h.step(2);
    EXPECT_EQ(global->world_num, 2);
    // Once the world is restored, the remembered starting value is back at -1.
    EXPECT_EQ(worlds->starting_value, -1);
    global->debug_mode = false;
}

}  // namespace
}  // namespace kestrin::test
