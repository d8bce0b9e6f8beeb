// Challenge mode: what one attempt adds to a level's records and which medals it flashes, the
// challenge achievement, and where the results screen leads.
#include <set>

#include "../level/flow_fixture.h"
#include "engine/core/scene_tree.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/challenge_mode_results.h"

using namespace eng;

namespace kestrin::test {

namespace {

using Handler = ChallengeModeHandler;

class Challenge : public FlowWorld {
public:
    void SetUp() override {
        FlowWorld::SetUp();
        global->current_campaign = "KTR1";
        global->current_game_mode = Global::CHALLENGE;
        global->world_num = 1;
        global->level_num = 1;  // target 32000
        Handler::red_coins_collected = {};
        Handler::top_challenge_scores = {};
        Handler::current_run_red_coins_collected = 0;
        global->achievements = std::string(Global::ACHIEVEMENT_COUNT, '0');
    }
    void TearDown() override {
        Handler::red_coins_collected = {};
        Handler::top_challenge_scores = {};
        Handler::current_run_red_coins_collected = 0;
        h.tree().set_time_scale(1.0);
        h.tree().set_pause(false);
        FlowWorld::TearDown();
    }
    ChallengeModeResults* open_results(const std::string& scene = "Scenes/Levels/ChallengeModeResults") {
        global->transition_to_scene(scene);
        if (!run_until_screen("ChallengeModeResults")) return nullptr;
        return dynamic_cast<ChallengeModeResults*>(screen());
    }
    // Runs the results sequence to its end and names the medals that flashed (both hidden and
    // shown while the game stood paused).
    std::set<std::string> run_sequence(ChallengeModeResults* r, int max_ticks = 900) {
        std::set<std::string> hidden, shown, flashed;
        for (int i = 0; i < max_ticks && !r->can_exit; ++i) {
            tick();
            if (!h.tree().is_paused()) continue;
            for (const char* m : {"Coin", "Score", "Talvo"})
                if (auto* medal = r->get_node_as<Node2D>(NodePath(std::string("Medals/") + m)))
                    (medal->is_visible() ? shown : hidden).insert(m);
        }
        for (const auto& m : hidden)
            if (shown.count(m)) flashed.insert(m);
        return flashed;
    }
    bool medal_shown(ChallengeModeResults* r, const std::string& m) {
        auto* medal = r->get_node_as<Node2D>(NodePath("Medals/" + m));
        return medal && medal->is_visible();
    }
};

// One attempt at 1-1 (target 32000) against what earlier attempts saved.
struct AttemptCase {
    const char* name;
    double saved_mask, saved_best;
    int64_t run_mask, score;
    std::set<std::string> had;      // medals shown from the start
    std::set<std::string> flashed;  // medals earned for the first time
    double mask_after, best_after;
    friend void PrintTo(const AttemptCase& c, std::ostream* os) { *os << c.name; }
};

class ChallengeAttempt : public Challenge, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(ChallengeAttempt, AddsToTheRecordsAndFlashesOnlyNewMedals) {
    const AttemptCase& c = GetParam();
    Handler::red_coins_collected[0][0] = c.saved_mask;
    Handler::top_challenge_scores[0][0] = c.saved_best;
    Handler::current_run_red_coins_collected = c.run_mask;
    global->score = c.score;
    ChallengeModeResults* r = open_results();
    ASSERT_NE(r, nullptr);
    for (const char* m : {"Coin", "Score", "Talvo"}) EXPECT_EQ(medal_shown(r, m), c.had.count(m) == 1) << m;
    EXPECT_EQ(run_sequence(r), c.flashed);
    ASSERT_TRUE(r->can_exit);
    EXPECT_FALSE(h.tree().is_paused());
    for (const char* m : {"Coin", "Score", "Talvo"}) EXPECT_EQ(medal_shown(r, m), c.had.count(m) || c.flashed.count(m)) << m;
    EXPECT_EQ(r->get_node_as<Node2D>(NodePath("Talvo"))->is_visible(), (c.run_mask & 32) != 0);

    r->save_results();
    EXPECT_EQ(Handler::red_coins_collected[0][0], c.mask_after);
    EXPECT_EQ(Handler::top_challenge_scores[0][0], c.best_after);
    const std::string save = save_text();
    EXPECT_NE(save.find("\"RedCoins\""), std::string::npos);
    EXPECT_NE(save.find("\"ChallengeScores\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChallengeAttempt,
    ::testing::Values(
        // Two coins saved, three more now: the coin medal is complete and flashes once.
        AttemptCase{"ThreeCoinsCompleteTwoSaved", 3, 10000, 4 | 8 | 16, 5000, {}, {"Coin"}, 31, 10000},
        // Meeting the target exactly earns the score medal.
        AttemptCase{"ScoreAtTheTarget", 0, 0, 0, 32000, {}, {"Score"}, 0, 32000},
        // Below the saved best: the best stays; the saved coin medal shows and does not flash.
        AttemptCase{"LowerScoreKeepsTheBest", 31.0, 40000, 1, 20000, {"Coin", "Score"}, {}, 31, 40000},
        // An equal score rewrites the same value.
        AttemptCase{"EqualScoreRewritten", 0, 15000, 0, 15000, {}, {}, 0, 15000},
        // The egg found for the first time: the figure shows and the egg medal flashes.
        AttemptCase{"FirstEgg", 0, 0, 32, 100, {}, {"Talvo"}, 32, 100},
        // A mask read back as a decimal keeps its bits; an egg found again does not flash.
        AttemptCase{"EverythingAgain", 63.0, 32000, 63, 33000, {"Coin", "Score", "Talvo"}, {}, 63, 33000},
        // All three at once.
        AttemptCase{"AllThreeAtOnce", 0, 0, 63, 50000, {}, {"Coin", "Score", "Talvo"}, 63, 50000}),
    [](const ::testing::TestParamInfo<AttemptCase>& i) { return std::string(i.param.name); });

// Holding jump runs the sequence five times faster (medal flashes included); the exit press
// saves, the menu's first option retries from the card and the second goes to the title; the
// time scale and the HUD come back whichever way the screen is left.
TEST_F(Challenge, ResultsScreenWayOn) {
    for (int option = 0; option < 2; ++option) {
        SCOPED_TRACE(option == 0 ? "retry" : "title");
        Handler::current_run_red_coins_collected = 31;
        global->score = 1234;
        Node* hud = global->get_node_or_null(NodePath("GameHUD"));
        ChallengeModeResults* r = open_results(option == 0 ? "Scenes/Levels/ChallengeModeResults"
                                                           : "Scenes/Levels/ChallengeModeCastleResults");
        ASSERT_NE(r, nullptr);
        if (hud) {
            EXPECT_FALSE(hud->get("visible").as_bool());
        }
        press("jump");
        tick();
        EXPECT_DOUBLE_EQ(h.tree().get_time_scale(), 5.0);
        // The 4 s sequence and one medal flash (0.8 s) take well under a second and a half.
        int ticks = 0;
        while (!r->can_exit && ticks < 90) {
            tick();
            ++ticks;
        }
        EXPECT_TRUE(r->can_exit);
        EXPECT_LT(ticks, 90);
        tick();
        EXPECT_DOUBLE_EQ(h.tree().get_time_scale(), 1.0);  // the end of the sequence stops the hurry
        release("jump");
        tick();
        EXPECT_DOUBLE_EQ(h.tree().get_time_scale(), 1.0);
        tap("jump_0");
        EXPECT_TRUE(r->exiting);
        EXPECT_EQ(Handler::red_coins_collected[0][0], 31);
        EXPECT_EQ(Handler::top_challenge_scores[0][0], 1234);
        auto* menu = r->get_node_as<Control>(NodePath("Menu"));
        for (int i = 0; i < 60 && !menu->is_visible(); ++i) tick();
        ASSERT_TRUE(menu->is_visible());
        tick(10);
        if (option == 1) tap("ui_down");
        tap("ui_accept");
        run_until_left(r, 120);
        if (option == 0) {
            EXPECT_TRUE(screen()->is_class("LevelTransition"));
            EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Levels/KTR1/World1/1-1");
            EXPECT_EQ(global->score, 0);
            EXPECT_EQ(global->player_power_states, "0000");
            EXPECT_EQ(Handler::current_run_red_coins_collected, 0);
        } else {
            EXPECT_TRUE(screen()->is_class("TitleScreen"));
        }
        EXPECT_DOUBLE_EQ(h.tree().get_time_scale(), 1.0);
        if (hud) {
            EXPECT_TRUE(hud->get("visible").as_bool());
        }
        global->current_game_mode = Global::CHALLENGE;
    }
}

// The achievement needs all 32 levels with every item and a best at or above the target.
TEST_F(Challenge, AchievementOnlyWhenEveryLevelIsComplete) {
    struct Case {
        const char* campaign;
        int world, level;  // the one level changed (0 = none)
        double mask, score_delta;
        Global::AchievementID id;
        bool unlocked;
    };
    const Case cases[] = {
        {"KTR1", 0, 0, 63, 0, Global::KTR1_CHALLENGE, true},
        {"KTRVX", 0, 0, 63, 0, Global::KTRVX_CHALLENGE, true},
        {"KTRQ", 8, 4, 62, 0, Global::KTRQ_CHALLENGE, false},   // one egg missing
        {"KTR1", 3, 2, 63, -1, Global::KTR1_CHALLENGE, false},  // one score just short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.campaign) + " " + std::to_string(c.world) + "-" + std::to_string(c.level));
        global->current_campaign = c.campaign;
        global->achievements = std::string(Global::ACHIEVEMENT_COUNT, '0');
        const auto& targets = Handler::CHALLENGE_TARGETS(c.campaign);
        for (size_t w = 0; w < 8; ++w)
            for (size_t l = 0; l < 4; ++l) {
                Handler::red_coins_collected[w][l] = 63.0;
                Handler::top_challenge_scores[w][l] = targets[w][l];
            }
        if (c.world) {
            Handler::red_coins_collected[size_t(c.world - 1)][size_t(c.level - 1)] = c.mask;
            Handler::top_challenge_scores[size_t(c.world - 1)][size_t(c.level - 1)] += c.score_delta;
        }
        Handler::check_for_achievement();
        EXPECT_EQ(global->achievements[size_t(c.id)] == '1', c.unlocked);
    }
}

// Starting a level counts the saved red coins (not the egg) and clears the attempt; damaged
// saved values count as nothing.
TEST_F(Challenge, StartingALevelCountsTheSavedCoins) {
    const struct {
        double saved;
        int coins;
    } cases[] = {{0, 0}, {5, 2}, {63.0, 5}, {32, 0}, {-4, 0}, {std::nan(""), 0}, {1e300, 0}};
    for (const auto& c : cases) {
        Handler::red_coins_collected[1][2] = c.saved;
        Handler::current_run_red_coins_collected = 7;
        Handler::begin_attempt(2, 3);
        EXPECT_EQ(Handler::red_coins, c.coins) << c.saved;
        EXPECT_EQ(Handler::current_run_red_coins_collected, 0);
    }
    Handler::begin_attempt(9, 1);  // outside the tables
    EXPECT_EQ(Handler::red_coins, 0);
}

}  // namespace

}  // namespace kestrin::test
