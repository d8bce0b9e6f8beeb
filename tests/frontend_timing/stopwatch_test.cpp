/*
 * Tests the speedrun stopwatch from its time texts and medal limits up to the labels on the HUD.
 * Level entry or start_timer sets the start, ticks work out the timer from the fixture's clock,
 * and run_finished stops the watch and keeps the time if it beats the stored best. Mode and warp
 * flag choose which best that is. The handler's state is static and outlives a single case, so the
 * table-driven tests put it back before each row. Many tests set the timer by hand and end the run
 * without a tick in between.
 */
#include <algorithm>

#include "core/startup.h"
#include "engine/io/json.h"
#include "engine/ui/label.h"
#include "timing_fixture.h"

using namespace eng;
using kestrin::Global;
using kestrin::SpeedrunHandler;

// ---------------------------------------------------------------------------------------------
// Time texts and targets

struct TextCase {
    double time;
    const char* text;
};

TEST(TimeText, MinutesSecondsAndHundredthsRoundedDown) {
    // Hundredths are cut off, not rounded: 75.456 is 1 minute, 15 seconds and 45 hundredths, and
    // 59.999 stays at 00:59:99 instead of carrying over. Minutes don't wrap into hours, so 6000
    // gives 100, and a negative time is shown without its sign.
    const TextCase cases[] = {
        {0, "00:00:00"},       {75.456, "01:15:45"}, {6000, "100:00:00"}, {59.999, "00:59:99"},
        {60, "01:00:00"},      {-1.5, "00:01:50"},   {3600, "60:00:00"},  {0.01, "00:00:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(SpeedrunHandler::time_string(c.time), c.text) << c.time;
    // The split and the joining are checked apart, since callers can use either. Despite its name,
    // "mils" holds hundredths: 45 here, not 456.
    Dictionary d = SpeedrunHandler::format_time(75.456);
    EXPECT_EQ(d.get("mins").as_int(), 1);
    EXPECT_EQ(d.get("secs").as_int(), 15);
    EXPECT_EQ(d.get("mils").as_int(), 45);
    EXPECT_EQ(SpeedrunHandler::gen_time_string(d), "01:15:45");
    // Both -1 and 0 stand for "no best" and give dashes, while time_string shows a 0 as a real
    // time.
    EXPECT_EQ(SpeedrunHandler::best_time_string(-1), "--:--:--");
    EXPECT_EQ(SpeedrunHandler::best_time_string(0), "--:--:--");
}

struct MedalCase {
    double time, gold;
    SpeedrunHandler::Medal medal;
};

TEST(MedalThresholds, GoldSilverBronzeByWholeHundredths) {
    using M = SpeedrunHandler::Medal;
    // The time is cut to whole hundredths before it is compared, and a time equal to the limit
    // still counts. For a gold of 17 the limits are 17, 25.5 and 34, so 17.009 becomes 17.00 and
    // earns gold while 17.01 drops to silver. A time of 0 does count here, unlike in the text for
    // a best.
    const MedalCase cases[] = {
        {17.009, 17, M::GOLD},    {17.01, 17, M::SILVER},      // the hundredth decides
        {25.5, 17, M::SILVER},    {25.51, 17, M::BRONZE},      // silver is 1.5 times gold
        {34, 17, M::BRONZE},      {34.01, 17, M::NO_MEDAL},    // bronze is twice gold
        {0, 17, M::GOLD},         {-1, 17, M::NO_MEDAL},       // a negative record never meets
        {10, -1, M::NO_MEDAL},    {0, -1, M::NO_MEDAL},        // nor does a target below 0
        {390, 390, M::GOLD},      {1320.004, 1320, M::GOLD},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeedrunHandler::medal_for(c.time, c.gold), c.medal) << c.time << " against " << c.gold;
    EXPECT_TRUE(SpeedrunHandler::met_target_time(17.009, 17));
    EXPECT_FALSE(SpeedrunHandler::met_target_time(17.01, 17));
    EXPECT_FALSE(SpeedrunHandler::met_target_time(-1, 17));
    // Cut toward zero, this target would turn into 0 and a time of 0 would meet it; it has to be
    // refused as negative.
    EXPECT_FALSE(SpeedrunHandler::met_target_time(0, -0.001));
}

// ---------------------------------------------------------------------------------------------
// The stopwatch

struct PauseCase {
    Global::GameMode mode;
    bool counts_pause;
};

class StopwatchTest : public TimingFixture {};

TEST_F(StopwatchTest, PauseMenuTimeIsLeftOutExceptInFullRuns) {
    const PauseCase cases[] = {
        {Global::MARATHON_PRACTICE, false}, {Global::WISPEL_RACE, false}, {Global::MARATHON, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Global::game_mode_string(c.mode));
        global->current_game_mode = c.mode;
        global->game_paused = false;
        SR::timer = 0;
        SR::timer_active = false;
        // One step with the watch stopped clears paused_time, so the pause of the previous case
        // isn't taken off this one.
        h.step(1);  // a stopped watch forgets earlier pauses
        EXPECT_EQ(SR::paused_time, 0);
        kestrin::Level::first_load = true;
        kestrin::Level* level = enter_level();
        EXPECT_TRUE(SR::timer_active);
        // start_time is kept in milliseconds, like the fixture's clock, while the timer is in
        // seconds.
        EXPECT_EQ(SR::start_time, double(now_ms));
        tick_after(1000);
        EXPECT_DOUBLE_EQ(SR::timer, 1.0);
        global->game_paused = true;
        // The clock and the ticks disagree on purpose. A full run follows the clock and goes from
        // 1.0 to 2.2, while the other modes stand still at 1.0 during the pause.
        for (int i = 0; i < 60; ++i) tick_after(20);  // 1.2 s of clock, 1 s of ticks
        EXPECT_DOUBLE_EQ(SR::timer, c.counts_pause ? 2.2 : 1.0);
        global->game_paused = false;
        tick_after(300);
        // The pause is added up in ticks: 2.5 s of clock less 60 ticks of 1/60 s leaves 1.5.
        // Summing those fractions brings in rounding errors, hence the tolerance.
        EXPECT_NEAR(SR::timer, c.counts_pause ? 2.5 : 1.5, 1e-9);
        level->free();
    }
}

TEST_F(StopwatchTest, LevelEntryStartsTheWatchOnlyFromZero) {
    global->current_game_mode = Global::MARATHON;
    kestrin::Level* first = enter_level();
    double started = SR::start_time;
    tick_after(5000);
    EXPECT_DOUBLE_EQ(SR::timer, 5.0);
    first->free();
    // The next level of the run (and any reload) keeps counting from the run's start.
    kestrin::Level::first_load = true;
    // A leftover sample shows that a new level drops the old recording even though the watch runs
    // on.
    SR::current_recording = "1=2=0=0=0=1=0,";
    enter_level("Scenes/Levels/KTR1/World1/1-2.scene.json");
    // A restart at this entry would have moved the start by the 5000 ms that have passed, and the
    // timer below would read 1.0 instead of 6.0.
    EXPECT_EQ(SR::start_time, started);
    EXPECT_TRUE(SR::current_recording.empty());
    tick_after(1000);
    EXPECT_DOUBLE_EQ(SR::timer, 6.0);
}

TEST_F(StopwatchTest, StartTimerCountsFromNowAndShowsTheWatch) {
    global->current_game_mode = Global::WISPEL_RACE;
    SR::timer = 42;
    // Neither old value may survive the start. This mode leaves pauses out, so with the 3 s still
    // in place the timer would come to -2.75 instead of 0.25.
    SR::paused_time = 3;
    speedrun->start_timer();
    EXPECT_TRUE(SR::timer_active);
    EXPECT_TRUE(SR::show_timer);
    tick_after(250);
    EXPECT_DOUBLE_EQ(SR::timer, 0.25);
}

// ---------------------------------------------------------------------------------------------
// End of a run

struct FinishCase {
    const char* name;
    Global::GameMode mode;
    bool warp;
    double stored;    // best before the run (-1: none)
    double run;       // the run's time
    double expected;  // best afterwards
    bool recording;   // a recording file is written
};

TEST_F(StopwatchTest, TheBestIsKeptOnlyWhenBetter) {
    // A run must be strictly faster to replace a best: the equal 20 writes no recording. A stored
    // 0 counts as no best, just like -1. Recordings are written for practice runs alone, and a
    // race changes no best at all.
    const FinishCase cases[] = {
        {"first practice run", Global::MARATHON_PRACTICE, false, -1, 20, 20, true},
        {"equal practice run", Global::MARATHON_PRACTICE, false, 20, 20, 20, false},
        {"faster practice run", Global::MARATHON_PRACTICE, false, 20, 19.5, 19.5, true},
        {"slower practice run", Global::MARATHON_PRACTICE, false, 20, 25, 20, false},
        {"first any% practice run", Global::MARATHON_PRACTICE, true, -1, 30, 30, true},
        {"faster any% practice run", Global::MARATHON_PRACTICE, true, 30, 29, 29, true},
        {"faster full run", Global::MARATHON, true, 400, 390, 390, false},
        {"slower full run", Global::MARATHON, false, 1000, 1100, 1000, false},
        {"first full run", Global::MARATHON, false, 0, 1500, 1500, false},
        {"race", Global::WISPEL_RACE, false, 50, 40, 50, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        global->world_num = 1;
        global->level_num = 2;
        global->current_game_mode = c.mode;
        SR::is_warp_run = c.warp;
        bool practice = c.mode == Global::MARATHON_PRACTICE;
        // The any% bests are a map in which a missing key means no best, so -1 is never stored
        // there; the warpless table has a slot for each level and does hold the -1.
        if (practice && c.warp && c.stored > 0) SR::best_level_any_times["1-2"] = c.stored;
        if (practice && !c.warp) SR::best_level_warpless_times[0][1] = c.stored;
        // The conditional picks the variable itself, so the assignment writes to one of the two
        // full-run bests.
        if (!practice) (c.warp ? SR::marathon_best_any_time : SR::marathon_best_warpless_time) = c.stored;
        std::string file = fs::user_path(std::string("marathon_recordings/KTR1/1-2") + (c.warp ? "warp" : "") + ".json");
        // A file left by an earlier row would make the check below pass or fail for the wrong
        // reason: the equal run follows a row that has just written this very file.
        fs::remove_file(file);
        SR::timer_active = true;
        SR::ghost_active = true;
        SR::timer = c.run;
        speedrun->run_finished();
        EXPECT_FALSE(SR::timer_active);
        EXPECT_FALSE(SR::ghost_active);
        EXPECT_EQ(SR::timer, c.run);
        // get_best_time goes by the mode and the warp flag, so it reads back the same slot that
        // was filled above. For the race that is the full-run best of 50, which a time of 40 must
        // not replace.
        EXPECT_EQ(SR::get_best_time(), c.mode == Global::WISPEL_RACE ? c.stored : c.expected);
        EXPECT_EQ(fs::file_exists(file), c.recording);
        // A full run earns its campaign's run achievement whatever the time.
        EXPECT_EQ(global->achievements[Global::KTR1_RUN], c.mode == Global::MARATHON ? '1' : '0');
        // The save is written after a slower run too: 1100 against 1000 still has to leave 1000 in
        // the file.
        if (c.mode == Global::MARATHON) {
            JsonParse save = json_parse(read("saves/KTR1.sav"));
            ASSERT_TRUE(save.ok());
            EXPECT_EQ(save.value.as_dictionary().get(c.warp ? "BestAnyTime" : "BestWarplessTime").as_float(), c.expected);
        }
    }
}

TEST_F(StopwatchTest, APracticeRunEndingAtTheFlagIsFiledWarpless) {
    global->current_game_mode = Global::MARATHON_PRACTICE;
    global->world_num = 4;
    global->level_num = 2;
    SR::is_warp_run = true;  // picked any% at the start
    SR::timer_active = true;
    SR::timer = 24;
    SR::is_warp_run = false;  // what the flagpole does before it ends the run
    // The warp flag counts as it stands when the run ends, not as it was picked at the start. The
    // 24 therefore goes to [3][1] of the warpless table, and the file name has no "warp".
    speedrun->run_finished();
    EXPECT_EQ(SR::best_level_warpless_times[3][1], 24);
    EXPECT_TRUE(SR::best_level_any_times.empty());
    EXPECT_TRUE(fs::file_exists(fs::user_path("marathon_recordings/KTR1/4-2.json")));
}

TEST_F(StopwatchTest, ARunEndsOnceAndOnlyWhileTheWatchRuns) {
    global->current_game_mode = Global::MARATHON;
    SR::timer_active = true;
    SR::timer = 500;
    speedrun->run_finished();
    // With the save gone, a second end that wrote anything would be noticed by the file coming
    // back.
    ASSERT_TRUE(fs::remove_file(fs::user_path("saves/KTR1.sav")));
    SR::timer = 300;  // a castle axe after the run ended
    // 300 would beat the 500, so the stopped watch is the one thing that keeps it from being
    // stored.
    speedrun->run_finished();
    EXPECT_EQ(SR::marathon_best_warpless_time, 500);
    EXPECT_FALSE(fs::file_exists(fs::user_path("saves/KTR1.sav")));
    // The end goes through the live service by name too.
    SR::timer_active = true;
    // The static call has to find the running service by itself. The timer is still 300 and the
    // watch is active again, so this time the best does change.
    SpeedrunHandler::end_run();
    EXPECT_FALSE(SR::timer_active);
    EXPECT_EQ(SR::marathon_best_warpless_time, 300);
}

// ---------------------------------------------------------------------------------------------
// Medal achievements

// Stores bests at `factor` times every gold of the campaign.
static void store_bests(const std::string& campaign, double factor) {
    // The keys come from the gold table, so a level without an any% target gets no entry. With a
    // factor of 1.0 or 1.5 each time sits exactly on the gold or silver limit, which still counts.
    for (const auto& [key, gold] : SpeedrunHandler::LEVEL_GOLD_ANY_TIMES(campaign))
        SpeedrunHandler::best_level_any_times[key] = gold * factor;
    const auto& golds = SpeedrunHandler::LEVEL_GOLD_WARPLESS_TIMES(campaign);
    for (size_t w = 0; w < 8; ++w)
        for (size_t l = 0; l < 4; ++l) SpeedrunHandler::best_level_warpless_times[w][l] = golds[w][l] * factor;
    SpeedrunHandler::marathon_best_any_time = SpeedrunHandler::GOLD_ANY_TIMES(campaign) * factor;
    SpeedrunHandler::marathon_best_warpless_time = SpeedrunHandler::GOLD_WARPLESS_TIMES(campaign) * factor;
}

struct MedalAchievementCase {
    const char* name;
    const char* campaign;
    double factor;
    // Runs after the bests are stored and damages one of them. It is a plain function pointer, so
    // the lambdas can't capture and have to reach the state through statics.
    void (*spoil)();
    bool bronze, silver, gold;
};

TEST_F(StopwatchTest, MedalAchievementsNeedEveryLevelAndBothFullRuns) {
    // The weakest result decides for the whole campaign, and a better medal brings the lower ones
    // with it. 50 * 1.6 is 80, past the silver limit of 75 but within the bronze limit of 100, so
    // that one level costs both silver and gold. A single missing best costs all three.
    const MedalAchievementCase cases[] = {
        {"all golds", "KTR1", 1.0, [] {}, true, true, true},
        {"all golds of the second campaign", "KTRVX", 1.0, [] {}, true, true, true},
        {"all silvers", "KTRQ", 1.5, [] {}, true, true, false},
        {"one level only bronze", "KTR1", 1.0, [] { SR::best_level_warpless_times[7][3] = 50 * 1.6; }, true, false, false},
        {"one any% level missing", "KTR1", 1.0, [] { SR::best_level_any_times.erase("4-2"); }, false, false, false},
        {"no warpless full run", "KTR1", 1.0, [] { SR::marathon_best_warpless_time = -1; }, false, false, false},
        {"fourth campaign has no medals", "KTRNOX", 1.0, [] {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        global->current_campaign = c.campaign;
        if (std::string(c.campaign) != "KTRNOX") store_bests(c.campaign, c.factor);
        c.spoil();
        speedrun->check_for_medal_achievement();
        // The achievements of one tier lie side by side in campaign order, so the same offset
        // works from each KTR1 entry. The campaign without medals falls back to 0, where nothing
        // may be set.
        int base = std::string(c.campaign) == "KTRVX" ? 1 : std::string(c.campaign) == "KTRQ" ? 2 : 0;
        EXPECT_EQ(global->achievements[size_t(Global::KTR1_BRONZE + base)] == '1', c.bronze);
        EXPECT_EQ(global->achievements[size_t(Global::KTR1_SILVER + base)] == '1', c.silver);
        EXPECT_EQ(global->achievements[size_t(Global::KTR1_GOLD + base)] == '1', c.gold);
        // The total catches an achievement given to another campaign or of another kind, which the
        // three checks above would not see.
        EXPECT_EQ(std::count(global->achievements.begin(), global->achievements.end(), '1'),
                  int(c.bronze) + int(c.silver) + int(c.gold));
    }
}

// ---------------------------------------------------------------------------------------------
// The HUD's stopwatch

TEST_F(StopwatchTest, TheHudShowsTheWatchAndTheDifferenceToTheBest) {
    Node* hud = h.load_scene("Scenes/Prefabs/GameHUD");
    ASSERT_NE(hud, nullptr) << (h.messages().empty() ? "" : h.messages().back());
    // The % prefix looks a node up by its unique name, wherever it sits in the scene. A missing
    // node or one of another type gives null, so the loop below checks each name before the test
    // uses it.
    auto label = [&](const char* name) { return dynamic_cast<Label*>(hud->get_node_or_null(NodePath(std::string("%") + name))); };
    for (const char* n : {"Time", "Stopwatch", "PB", "IGT", "ModernPB", "ModernIGT", "ModernTime"}) ASSERT_TRUE(label(n)) << n;
    h.step(1);
    EXPECT_FALSE(label("Stopwatch")->is_visible());

    struct HudCase {
        double timer, best;
        bool pb_shown;
        const char* pb_text;
        Color colour;
    };
    // The difference is the timer less the best, cut to hundredths: 75.456 - 70 gives +00:05:45 in
    // red. A tie counts as not slower and shows a minus sign in green.
    const HudCase cases[] = {
        {75.456, 70, true, "+00:05:45", Color(1, 0, 0, 1)},
        {60, 70, true, "-00:10:00", Color(0, 1, 0, 1)},
        {70, 70, true, "-00:00:00", Color(0, 1, 0, 1)},
        {12, 0, false, nullptr, {}},   // no best: no difference
        {12, -1, false, nullptr, {}},
    };
    global->current_game_mode = Global::MARATHON_PRACTICE;
    SR::show_timer = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        SR::timer = c.timer;
        SR::best_time = c.best;
        h.step(1);
        EXPECT_FALSE(label("Time")->is_visible());
        EXPECT_TRUE(label("Stopwatch")->is_visible());
        EXPECT_EQ(label("Stopwatch")->get_text(), SpeedrunHandler::time_string(c.timer));
        EXPECT_EQ(label("ModernTime")->get_text(), "\xE2\x8F\xB2" + SpeedrunHandler::time_string(c.timer));
        EXPECT_EQ(label("PB")->is_visible(), c.pb_shown);
        EXPECT_EQ(label("ModernPB")->is_visible(), c.pb_shown);
        if (c.pb_shown) {
            EXPECT_EQ(label("PB")->get_text(), c.pb_text);
            EXPECT_EQ(label("PB")->get_font_color(), c.colour);
        }
    }
    // Without a player the level clock beside the watch is see-through; with one it shows.
    EXPECT_EQ(label("IGT")->get("modulate").as_color().a, 0);
    // The two level clocks are hidden in different ways: IGT through the alpha of its modulate
    // colour, ModernIGT through its visibility. Both have to be checked.
    EXPECT_FALSE(label("ModernIGT")->is_visible());
    auto* player = h.tree().get_root()->add_child(new Node2D());
    // Membership of the group is enough for the HUD to count this bare node as a player.
    player->add_to_group("Players");
    global->time = 321;
    h.step(1);
    EXPECT_EQ(label("IGT")->get("modulate").as_color().a, 1);
    // The literal is split because a hex escape takes in all the hex digits that follow, so the
    // 321 would become part of the last byte.
    EXPECT_EQ(label("IGT")->get_text(), "\xE2\x8F\xB2" "321");
    EXPECT_TRUE(label("ModernIGT")->is_visible());
}

TEST(StopwatchService, StartsWithTheOtherServicesAfterTheSaves) {
    eng::testing::Harness h;
    kestrin::start_services(h.tree());
    std::vector<std::string> names;
    for (Node* c : h.tree().get_root()->get_children()) names.push_back(c->get_name());
    // Gives the position among the root's children, or the number of children if the name is
    // missing. The ASSERT below therefore rules out a missing handler, and a missing SaveManager
    // fails the order check.
    auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    ASSERT_LT(at("SpeedrunHandler"), ptrdiff_t(names.size()));
    EXPECT_LT(at("SaveManager"), at("SpeedrunHandler"));
    EXPECT_EQ(SpeedrunHandler::get(), h.tree().get_root()->get_node_or_null(NodePath("SpeedrunHandler")));
    // It runs through pauses.
    h.tree().set_pause(true);
    // The handler has to keep ticking in a pause, both to add up the paused time and to let a full
    // run count on.
    EXPECT_TRUE(SpeedrunHandler::get()->can_process());
}

struct LevelMedalCase {
    const char* name;
    int world, level;
    double warpless, any;  // stored bests, -1: none
    SpeedrunHandler::Medal medal;
};

TEST(LevelMedals, ALevelHoldsTheLowestMedalOfItsCategories) {
    using M = SpeedrunHandler::Medal;
    // "KTR1" 1-2: warpless gold 24, any% gold 25. 1-1: warpless gold 17, no any% gold.
    const LevelMedalCase cases[] = {
        {"both gold", 1, 2, 24, 25, M::GOLD},
        {"any% only silver", 1, 2, 24, 37.5, M::SILVER},
        {"no any% best", 1, 2, 24, -1, M::NO_MEDAL},
        {"no warp: any% ignored", 1, 1, 17, -1, M::GOLD},
        {"no warpless best", 1, 1, -1, -1, M::NO_MEDAL},
        {"extra world has no target", 9, 1, 10, -1, M::NO_MEDAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This test has no fixture to reset the static tables, so it empties them before each row
        // and again at the end, or its bests would leak into other tests.
        SpeedrunHandler::best_level_warpless_times = SpeedrunHandler::empty_level_table();
        SpeedrunHandler::best_level_any_times.clear();
        // World 9 lands in row 8, so the table must have rows beyond the eight worlds that have
        // medal targets.
        SpeedrunHandler::best_level_warpless_times[size_t(c.world - 1)][size_t(c.level - 1)] = c.warpless;
        if (c.any > 0) SpeedrunHandler::best_level_any_times[SpeedrunHandler::level_key(c.world, c.level)] = c.any;
        // The lower of the two medals wins: 24 is gold for 1-2, but 37.5 is 1.5 times 25 and so
        // only silver. For 1-1, which has no any% gold, the missing any% best takes nothing away.
        EXPECT_EQ(SpeedrunHandler::level_medal("KTR1", c.world, c.level), c.medal);
    }
    SpeedrunHandler::best_level_warpless_times = SpeedrunHandler::empty_level_table();
    SpeedrunHandler::best_level_any_times.clear();
}
