// Combo scoring of the fourth campaign: ranks, the meter, the cash-in, the level end and the
// stored ranks, and the results panel's way on from the last level.
#include "flow_fixture.h"
#include "frontend/challenge_mode_handler.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/label.h"
#include "level/disco_level.h"

using namespace eng;

namespace kestrin::test {
namespace {

// Starts each test in 1-4 of the fourth campaign with a clean rank table. The scoring state is
// static, so teardown switches it off again before the base class takes the world apart.
class Disco : public FlowWorld {
public:
    void SetUp() override {
        FlowWorld::SetUp();
        DiscoLevel::first_load = true;
        // One letter for each of 8 worlds with 4 levels, at index (world - 1) * 4 + (level - 1).
        DiscoLevel::level_ranks = std::string(32, 'Z');
        global->current_campaign = "KTRNOX";
        global->world_num = 1;
        global->level_num = 4;  // S rank at 12000
        global->time = 0;
    }
    void TearDown() override {
        DiscoLevel::active = false;
        DiscoLevel::in_disco_level = false;
        FlowWorld::TearDown();
    }
    DiscoLevel* scoring() {
        auto* d = new DiscoLevel();
        d->set_name("DiscoLevel");
        make_level()->add_child(d);
        return d;
    }
};

// The rank comes from a projected score: score, plus 500 for each combo step, plus 50 for each
// second left. 11500 with one step reaches 12000 and gives P; 12000 with one step but an earlier
// break gives only S.
TEST_F(Disco, RanksFollowTheProjectionAndPNeedsAnUnbrokenCombo) {
    struct Case {
        int64_t score;
        int combo, breaks;
        const char* rank;
    };
    const Case cases[] = {
        {0, 0, 0, "F"},      {2999, 0, 0, "F"}, {3000, 0, 0, "D"}, {9599, 0, 0, "B"},
        {9600, 0, 0, "A"},   {12000, 0, 0, "S"}, {11500, 1, 0, "P"}, {12000, 1, 1, "S"},
    };
    for (const Case& c : cases) {
        global->score = c.score;
        DiscoLevel::combo_amount = c.combo;
        DiscoLevel::combo_breaks = c.breaks;
        EXPECT_EQ(DiscoLevel::live_rank(), c.rank) << c.score << " combo " << c.combo << " breaks " << c.breaks;
    }
    global->time = 100;  // the clock counts 50 a second
    global->score = 4600;
    DiscoLevel::combo_amount = 0;
    // 4600 + 100 x 50 = 9600, which is exactly the lower limit of A, 0.8 of the 12000 needed for
    // S.
    EXPECT_EQ(DiscoLevel::live_rank(), "A");
}

TEST_F(Disco, TheMeterDrainsAndARunOutComboIsCashedInStepByStep) {
    scoring();
    tick();
    EXPECT_EQ(global->score, 0);
    // Only the amount is raised; the scoring node notices the change on its next tick and refills
    // the meter itself.
    DiscoLevel::combo_amount += 3;  // as an entity would
    tick();
    EXPECT_NEAR(DiscoLevel::combo_meter, 100 - 24.0 / 60, 1e-9);  // refilled, then one tick of drain
    tick(59);
    EXPECT_NEAR(DiscoLevel::combo_meter, 76.0, 1e-6);
    // Less than the 0.4 that one tick drains (24 a second at 60 ticks), so the next tick ends the
    // combo.
    DiscoLevel::combo_meter = 0.1;
    tick();
    EXPECT_EQ(DiscoLevel::combo_amount, 0);
    EXPECT_EQ(DiscoLevel::combo_breaks, 1);
    tick(30);  // the 0.5 s wait
    const int64_t before = global->score;
    // The three steps are worth 3 x 500 = 1500. After the wait some of it must still be
    // outstanding, which shows that the sum is paid in parts.
    EXPECT_LT(before, 1500);
    tick(12);
    EXPECT_EQ(global->score, 1500);  // 12 x 125
    // Ticks on past the end of the payout to show that nothing is added beyond the 1500.
    tick(30);
    EXPECT_EQ(global->score, 1500);
}

TEST_F(Disco, TheLevelEndBanksMarksTheNextLevelAndKeepsTheBestRank) {
    struct Case {
        int world, level;
        int visited_index;  // -1: nothing marked
    };
    Node* base = world;
    // 4-4 marks index 16, which is 5-1: (5 - 1) * 4 + 0. 8-4 is the last level and has no next
    // one, so the visited string must stay as it was.
    for (const Case c : {Case{4, 4, 16}, Case{8, 4, -1}}) {
        SCOPED_TRACE(std::to_string(c.world) + "-" + std::to_string(c.level));
        SaveManager* saves = SaveManager::get();
        const std::string visited_before = saves->visited_levels;
        DiscoLevel::first_load = true;
        DiscoLevel* d = scoring();
        tick();
        global->world_num = c.world;  // the level entered as 1-1; this run is elsewhere
        global->level_num = c.level;
        global->time = 0;
        global->score = 10000;
        DiscoLevel::combo_amount = 4;
        // The open combo is paid in full within this call, not in steps: 10000 + 4 x 500 = 12000,
        // which with no break gives P.
        d->level_finished();
        EXPECT_EQ(global->score, 12000);  // 4 x 500 banked at once
        EXPECT_EQ(DiscoLevel::current_rank, "P");
        EXPECT_FALSE(DiscoLevel::can_meter_tick);
        if (c.visited_index >= 0)
            EXPECT_EQ(saves->visited_levels[size_t(c.visited_index)], '1');
        else
            EXPECT_EQ(saves->visited_levels, visited_before);
        EXPECT_TRUE(DiscoLevel::active);  // the rank is final only after the tally
        // Stands in for the score tally of a real level end. The final rank is written only after
        // this signal, so the rank table and the top score are checked after it and one more tick.
        global->score_tally_finished.emit();
        tick();
        EXPECT_FALSE(DiscoLevel::active);
        const size_t index = size_t((c.world - 1) * 4 + (c.level - 1));
        EXPECT_EQ(DiscoLevel::level_ranks[index], 'P');
        EXPECT_EQ(ChallengeModeHandler::top_challenge_scores[size_t(c.world - 1)][size_t(c.level - 1)], 12000);
        // A worse rank later never replaces it.
        DiscoLevel::current_rank = "B";
        DiscoLevel::write_final_rank();
        EXPECT_EQ(DiscoLevel::level_ranks[index], 'P');
        d->get_parent()->queue_free();
        // The level that held the scoring node is about to be freed, so world goes back to the
        // fixture's own node before the next case builds another level.
        world = base;
        tick();
    }
    EXPECT_NE(save_text().find("\"Ranks\""), std::string::npos);
}

TEST_F(Disco, TheResultsPanelShowsScoreMedalAndMessage) {
    auto scene = PackedScene::load("Scenes/Prefabs/UI/DiscoResults");
    ASSERT_NE(scene, nullptr);
    auto* panel = world->add_child(scene->instantiate_as<DiscoResults>().release());
    // Score and rank are set before the panel opens, and the checks below expect its texts and
    // medal to show them.
    global->score = 1234;
    DiscoLevel::current_rank = "A";
    panel->open();
    tick(2);
    EXPECT_TRUE(panel->is_visible());
    EXPECT_EQ(panel->get_node_as<Label>(NodePath("Panel/Score"))->get_text(), "1234");
    // Five cells of 16 px give the 80.
    EXPECT_EQ(panel->get_node_as<Sprite2D>(NodePath("Panel/Medal"))->region_rect.position.x, 80.0);  // cell 4 + 1
    EXPECT_EQ(panel->get_node_as<Label>(NodePath("Panel/RankMessage"))->get_text(), "GREAT MOVES!");
    EXPECT_TRUE(panel->get_node_as<Control>(NodePath("Panel/Buttons/Continue"))->has_focus());
    panel->close();
    EXPECT_FALSE(panel->is_visible());
}

TEST_F(Disco, ContinueFromTheLastLevelGoesToTheTitle) {
    global->world_num = 8;
    global->level_num = 4;
    // Built without the prefab, so it has no labels or buttons; going on has to work from the
    // world and level numbers alone.
    auto* panel = new DiscoResults();
    world->add_child(panel);
    panel->continue_to_next_level();
    EXPECT_TRUE(run_until_screen("TitleScreen", 240));
}

}  // namespace
}  // namespace kestrin::test
