// The pickers' rules on their own: which choices are open, which medals and badges a set of
// best times shows, the score text and the rank frames.
#include <gtest/gtest.h>

#include "frontend/level_select.h"
#include "frontend/marathon_panels.h"
#include "frontend/picker_art.h"
#include "frontend/speedrun_handler.h"
#include "frontend/world_select.h"
#include "level/disco_level.h"

namespace kestrin {
namespace {

TEST(PickerRules, LocksFollowTheVisitedFlags) {
    struct Case {
        const char* flags;
        int index;
        bool debug;
        bool level_open, world_open;
    };
    // Level index i against flag i; a world opens on any flag; the first slot and debug always.
    for (const Case c : {Case{"0000", 0, false, true, true}, Case{"0000", 1, false, false, false},
                         Case{"0000", 3, true, true, true}, Case{"0100", 1, false, true, true},
                         Case{"0100", 2, false, false, true}, Case{"0001", 3, false, true, true},
                         Case{"1000", 3, false, false, true}}) {
        SCOPED_TRACE(std::string(c.flags) + " at " + std::to_string(c.index) + (c.debug ? " debug" : ""));
        EXPECT_EQ(LevelSelect::level_open(c.flags, c.index, c.debug), c.level_open);
        EXPECT_EQ(WorldSelect::world_open(c.flags, c.index, c.debug), c.world_open);
    }
    // Flags shorter than the level (a damaged save) lock it instead of reading past the end.
    EXPECT_FALSE(LevelSelect::level_open("1", 3, false));
}

TEST(PickerRules, MedalIconsFillByBestTime) {
    using A = std::array<bool, 3>;  // bronze, silver, gold
    struct Case {
        double best, gold;
        A level, full_run;
    };
    for (const Case c : {Case{-1, 20, A{}, A{}},                  // no best
                         Case{20, 20, A{true, true, true}, A{true, true, true}},
                         Case{30, 20, A{true, true, false}, A{true, true, false}},
                         Case{40, 20, A{true, false, false}, A{true, false, false}},  // exactly twice: bronze
                         Case{50, 20, A{}, A{}},                                      // 2.5 times: none
                         Case{10, -1, A{}, A{}}}) {                                   // no gold time
        SCOPED_TRACE(std::to_string(c.best) + " against " + std::to_string(c.gold));
        EXPECT_EQ(LevelSelect::medals_shown(c.best, c.gold), c.level);
        EXPECT_EQ(MarathonSelect::medals_shown(c.best, c.gold), c.full_run);
    }
}

TEST(PickerRules, ScoreTextAndRankFrames) {
    EXPECT_EQ(LevelSelect::score_text(0), "SCORE: -----");
    EXPECT_EQ(LevelSelect::score_text(-5), "SCORE: -----");
    EXPECT_EQ(LevelSelect::score_text(1234), "SCORE: 01234");
    EXPECT_EQ(LevelSelect::score_text(123456), "SCORE: 123456");
    EXPECT_EQ(LevelSelect::rank_frame('Z'), 0);
    EXPECT_EQ(LevelSelect::rank_frame('F'), 1);
    EXPECT_EQ(LevelSelect::rank_frame('S'), 6);
    EXPECT_EQ(LevelSelect::rank_frame('P'), 7);
    EXPECT_EQ(LevelSelect::rank_frame('?'), 0);
}

// The world badge is the lowest medal over the four levels; a level without one empties it.
TEST(PickerRules, WorldBadgeIsTheLowestLevelMedal) {
    SpeedrunHandler::best_level_any_times.clear();
    SpeedrunHandler::best_level_warpless_times = SpeedrunHandler::empty_level_table();
    auto& w2 = SpeedrunHandler::best_level_warpless_times[1];
    const auto& gold = SpeedrunHandler::LEVEL_GOLD_WARPLESS_TIMES("KTR1")[1];
    w2 = {gold[0], gold[1] * 2, gold[2] * 2, gold[3] * 2};  // one gold, three bronze
    EXPECT_EQ(WorldSelect::world_medal("KTR1", 2), SpeedrunHandler::BRONZE);
    w2[3] = -1;
    EXPECT_EQ(WorldSelect::world_medal("KTR1", 2), SpeedrunHandler::NO_MEDAL);
    w2 = {gold[0], gold[1], gold[2], gold[3]};
    EXPECT_EQ(WorldSelect::world_medal("KTR1", 2), SpeedrunHandler::GOLD);
    // 1-2 has a warp: its any% medal counts too, and without an any% best the badge is empty.
    auto& w1 = SpeedrunHandler::best_level_warpless_times[0];
    const auto& gold1 = SpeedrunHandler::LEVEL_GOLD_WARPLESS_TIMES("KTR1")[0];
    w1 = {gold1[0], gold1[1], gold1[2], gold1[3]};
    EXPECT_EQ(WorldSelect::world_medal("KTR1", 1), SpeedrunHandler::NO_MEDAL);
    SpeedrunHandler::best_level_any_times["1-2"] = SpeedrunHandler::level_gold_any_time("KTR1", "1-2") * 1.5;
    EXPECT_EQ(WorldSelect::world_medal("KTR1", 1), SpeedrunHandler::SILVER);
    SpeedrunHandler::best_level_warpless_times = SpeedrunHandler::empty_level_table();
    SpeedrunHandler::best_level_any_times.clear();
}

TEST(PickerRules, WorldRankIsTheLowestRankedLevel) {
    const std::string saved = DiscoLevel::level_ranks;
    DiscoLevel::level_ranks = std::string(32, 'Z');
    EXPECT_EQ(WorldSelect::world_rank(1), 0);
    DiscoLevel::level_ranks[2] = 'S';
    EXPECT_EQ(WorldSelect::world_rank(1), 6);
    DiscoLevel::level_ranks[0] = 'C';
    EXPECT_EQ(WorldSelect::world_rank(1), 3);
    DiscoLevel::level_ranks[4] = 'P';  // world 2 alone
    EXPECT_EQ(WorldSelect::world_rank(2), 7);
    DiscoLevel::level_ranks = saved;
}

TEST(PickerRules, ThemeCellsAndLevelIcons) {
    EXPECT_EQ(WorldSelect::THEME_RECTS("Overworld"), eng::Rect2(0, 0, 32, 32));
    EXPECT_EQ(WorldSelect::THEME_RECTS("Mystery"), WorldSelect::THEME_RECTS("NoSuchTheme"));
    EXPECT_NE(WorldSelect::THEME_RECTS("Volcano"), WorldSelect::THEME_RECTS("Mystery"));
    // A few fixed rows of the icon table: [time of day, [column, row]].
    eng::Dictionary icons = LevelSelect::LEVEL_ICONS();
    auto entry = [&](const char* campaign, int world, int level) {
        return icons.get(campaign).as_array()[size_t(world - 1)].as_array()[size_t(level - 1)];
    };
    EXPECT_EQ(entry("KTR1", 8, 4), eng::Variant(eng::Array{"night", eng::Array{1, 6}}));
    EXPECT_EQ(entry("KTRVX", 9, 2), eng::Variant(eng::Array{"night", eng::Array{3, 6}}));
    EXPECT_EQ(entry("KTRVX", 13, 3), eng::Variant(eng::Array{"day", eng::Array{2, 7}}));
    EXPECT_EQ(entry("KTRQ", 3, 1), eng::Variant(eng::Array{"day", eng::Array{3, 0}}));
    EXPECT_EQ(entry("KTRNOX", 1, 2), eng::Variant(eng::Array{"night", eng::Array{0, 4}}));
    EXPECT_EQ(icons.get("KTRVX").as_array().size(), 13u);
}

// A pack's icon document merges its rows into the table key by key and replaces the rest.
TEST(PickerRules, IconDocumentMergesDictionariesAndReplacesValues) {
    eng::Variant field = eng::Dictionary{{"KTR1", eng::Array{1}}, {"KTRQ", eng::Dictionary{{"a", 1}, {"b", 2}}}};
    picker_art::merge_into(field, eng::Dictionary{{"KTRQ", eng::Dictionary{{"b", 3}}}, {"KTRNOX", 4}});
    const eng::Dictionary& d = field.as_dictionary();
    EXPECT_EQ(d.get("KTR1"), eng::Variant(eng::Array{1}));
    EXPECT_EQ(d.get("KTRQ"), eng::Variant(eng::Dictionary{{"a", 1}, {"b", 3}}));
    EXPECT_EQ(d.get("KTRNOX").as_int(), 4);
    picker_art::merge_into(field, eng::Array{});  // not a dictionary: replaced whole
    EXPECT_TRUE(field.is(eng::VariantType::ARRAY));
}

}  // namespace
}  // namespace kestrin
