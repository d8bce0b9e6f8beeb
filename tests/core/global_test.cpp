/*
 * Checks Global by setting its public fields, calling it and stepping frames, with lambdas that
 * count how often its signals fire. Sixty steps make one second, which is how the timer tests turn
 * frames into seconds. The tally tests also start coroutines on nodes, since a sequence belongs to
 * the node that started it. Some state lives outside the fixture, in static members of level
 * classes and in the Input singleton, so it is not renewed with each test's tree.
 */
#include "core_fixture.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "entities/door.h"
#include "entities/key_item.h"
#include "level/checkpoint.h"
#include "level/level.h"
#include "level/level_persistance.h"

using namespace eng;
using kestrin::Global;
using kestrin::SoundProbe;

class GlobalTest : public CoreFixture {
protected:
    void SetUp() override { boot(); }
};

// A coin count of 100 or more is broken up by the setter: 250 gives two lives and leaves 50, so 3
// lives become 5. In challenge mode and in KTRNOX the hundreds are still taken off, but no lives
// are given.
TEST_F(GlobalTest, CoinSetterGivesLivesPerHundredWhereAllowed) {
    struct Case {
        Global::GameMode mode;
        const char* campaign;
        int64_t coins;
        int64_t lives_after;
        int64_t coins_after;
    };
    const Case cases[] = {
        {Global::CAMPAIGN, "KTR1", 250, 5, 50},  {Global::CAMPAIGN, "KTR1", 99, 3, 99},
        {Global::CAMPAIGN, "KTR1", 100, 4, 0},   {Global::CHALLENGE, "KTR1", 250, 3, 50},
        {Global::CAMPAIGN, "KTRNOX", 250, 3, 50},
    };
    for (const auto& c : cases) {
        global->lives = 3;
        // Mode and campaign have to be in place before set_coins, because the setter decides about
        // the lives at once.
        global->current_game_mode = c.mode;
        global->current_campaign = c.campaign;
        global->set_coins(c.coins);
        EXPECT_EQ(global->lives, c.lives_after) << c.campaign << " " << c.coins;
        EXPECT_EQ(global->get_coins(), c.coins_after);
    }
    // With infinite lives the 300 coins still wrap to 0 while the lives stay at 3.
    settings->set_setting("difficulty", "inf_lives", 1);
    global->current_game_mode = Global::CAMPAIGN;
    global->current_campaign = "KTR1";
    global->lives = 3;
    global->set_coins(300);
    EXPECT_EQ(global->lives, 3);
    EXPECT_EQ(global->get_coins(), 0);
}

// Each unit of time is worth 50 points, so 300 units add 15000 to the 1000 already there. Counting
// 300 units in 2.5 s means two units per frame.
TEST_F(GlobalTest, TallyCountsTimeIntoScoreAndEndsOnce) {
    auto* loop = global->add_child(new SoundProbe());
    // The two probes sit under Global by name and are added before the tally starts, so its play
    // and stop calls reach them.
    loop->set_name("ScoreTally");
    auto* end = global->add_child(new SoundProbe());
    end->set_name("ScoreTallyEnd");
    global->score = 1000;
    global->time = 300;
    int finished = 0;
    global->score_tally_finished.connect([&] { ++finished; });
    bool caller_resumed = false;
    auto* caller = h.tree().get_root()->add_child(new Node());
    // The coroutine reaches its captures through this lambda object, which therefore has to stay
    // alive until the sequence has ended; a temporary lambda would leave it with dangling
    // references.
    auto first = [&]() -> Task {
        co_await global->tally_time();
        caller_resumed = true;
    };
    caller->start(first());
    EXPECT_TRUE(global->tallying_score);
    EXPECT_EQ(loop->plays, 1);
    // A second tally returns at once and does not restart the first.
    bool second_done = false;
    auto second = [&]() -> Task {
        co_await global->tally_time();
        second_done = true;
    };
    caller->start(second());
    // True without any frame stepped: the second call finds a tally running and completes
    // immediately, leaving the first with its single loop sound.
    EXPECT_TRUE(second_done);
    h.tree().set_pause(true);  // the tally runs on while paused
    h.step(150);               // 300 clock steps take 2.5 s
    EXPECT_EQ(global->score, 1000 + 300 * 50);
    EXPECT_EQ(global->time, 0);
    EXPECT_FALSE(global->tallying_score);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(end->plays, 1);
    EXPECT_EQ(loop->stops, 1);
    // The caller is an ordinary node, unlike the tally that runs through the pause, so its
    // resumption is looked for only after the tree is released and one more frame has passed.
    h.tree().set_pause(false);
    h.step(1);
    EXPECT_TRUE(caller_resumed);
}

// With nothing to count the end signal must still come, or a sequence waiting for the tally would
// hang. The score stays at 5 and no sound children are needed.
TEST_F(GlobalTest, TallyWithNoTimeLeftStillEnds) {
    global->time = 0;
    global->score = 5;
    int finished = 0;
    global->score_tally_finished.connect([&] { ++finished; });
    global->start(global->tally_time());
    h.step(2);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(global->score, 5);
}

TEST_F(GlobalTest, CancelledTallyNeverReleasesItsCallerNorLeaks) {
    global->time = 120;
    int finished = 0;
    global->score_tally_finished.connect([&] { ++finished; });
    bool resumed = false;
    auto* caller = h.tree().get_root()->add_child(new Node());
    auto waiter = [&]() -> Task {
        co_await global->tally_time();
        resumed = true;
    };
    caller->start(waiter());
    // At two units a frame, 10 frames count only about 20 of the 120, so the cancel falls in the
    // middle of the tally.
    h.step(10);
    global->cancel_score_tally();
    // Twice the 60 frames a full tally of 120 would take, so a tally that was still alive would
    // have finished and shown itself here.
    h.step(120);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(global->tallying_score);
    EXPECT_EQ(finished, 0);
    caller->queue_free();  // the waiting sequence goes with its owner
    h.step(1);
    // Zero covers both sequences: the cancelled tally and the waiter that never resumed.
    EXPECT_EQ(h.tree().tasks().active_count(), 0u);
}

// The countdown lasts 10 s: 420 frames use up 7 of them and leave 3. The toggle signal fires when
// the switch turns on and when it runs out, not when a running countdown is renewed.
TEST_F(GlobalTest, PSwitchCountdownHoldsWhilePausedOrHeld) {
    int toggles = 0;
    global->p_switch_toggle.connect([&] { ++toggles; });
    global->activate_p_switch();
    EXPECT_EQ(toggles, 1);
    h.step(60 * 7);  // 3 s left
    EXPECT_NEAR(global->p_switch_timer, 3.0, 1e-6);
    global->activate_p_switch();  // a second switch restarts without a toggle
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(global->p_switch_timer, 10.0);
    h.tree().set_pause(true);
    h.step(60);
    EXPECT_EQ(global->p_switch_timer, 10.0);
    h.tree().set_pause(false);
    global->p_switch_timer_paused = true;
    h.step(60);
    EXPECT_EQ(global->p_switch_timer, 10.0);
    global->p_switch_timer_paused = false;
    // 600 frames are the whole 10 s, so both earlier holds must have cost no time at all.
    h.step(600);
    EXPECT_FALSE(global->p_switch_active);
    EXPECT_EQ(toggles, 2);
}

TEST_F(GlobalTest, UnlockingTheLastButOneUnlocksCompletionist) {
    // Two of the 28 digits are still 0. Unlocking one leaves only the completionist, which is then
    // set by the same call, and the file is written without a separate save.
    global->achievements = std::string(26, '1') + "00";
    global->unlock_achievement(Global::KTRVX_WORLD9);
    EXPECT_EQ(global->achievements, std::string(28, '1'));
    EXPECT_EQ(read("achievements.sav"), std::string(28, '1'));
    global->unlock_achievement(99);  // unknown ids change nothing
    EXPECT_TRUE(h.logged("unknown achievement 99"));
}

// Where both sides hold a dictionary under a key, the two are merged in depth; otherwise the
// source's value replaces the target's, whatever its type. Keys the target already had keep their
// place, so "c" stays before the new "d" although the source lists them the other way round.
TEST_F(GlobalTest, MergeDictMergesNestedAndReplacesTheRest) {
    Dictionary target{{"a", Dictionary{{"x", 1}, {"y", 2}}}, {"b", 1}, {"c", Dictionary{{"z", 1}}}};
    Dictionary source{{"a", Dictionary{{"y", 20}, {"w", 30}}}, {"b", Dictionary{{"q", 1}}}, {"d", 4}, {"c", 7}};
    Global::merge_dict(target, source);
    EXPECT_EQ(Variant(target).to_string(),
              R"({"a": {"x": 1, "y": 20, "w": 30}, "b": {"q": 1}, "c": 7, "d": 4})");
}

TEST_F(GlobalTest, SettersEmitTheirSignals) {
    int theme = 0, chars = 0;
    global->level_theme_changed.connect([&] { ++theme; });
    global->player_characters_changed.connect([&] { ++chars; });
    global->set_level_theme("Snow");
    global->set_player_character(0, 2);
    // Setting a single character emits nothing; only replacing the whole set does.
    EXPECT_EQ(chars, 0);
    global->set_player_characters({1, 1, 1, 1});
    EXPECT_EQ(theme, 1);
    EXPECT_EQ(chars, 1);
    EXPECT_EQ(Global::game_mode_string(Global::MARATHON_PRACTICE), "MarathonPractice");
    EXPECT_EQ(Global::room_string(Global::COIN_HEAVEN), "CoinHeaven");
}

TEST_F(GlobalTest, FrameRuleIsPeriodic) {
    int rules = 0;
    global->frame_rule.connect([&] { ++rules; });
    h.step(Global::FRAME_RULE_TICKS * 3);
    EXPECT_EQ(rules, 3);
}

namespace {
// Reads the per-player queries from inside each frame, as game code does.
struct ActionReader : Node {
    // Must be set before the first frame, because _process uses it unchecked.
    Global* g = nullptr;
    std::vector<std::string> seen;
    ActionReader() { set_process(true); }
    void _process(double) override {
        std::string s;
        if (g->player_action_pressed("jump")) s += "held ";
        if (g->player_action_just_pressed("jump", 0)) s += "pressed ";
        if (g->player_action_just_released("jump")) s += "released ";
        if (g->player_action_pressed("jump", 1)) s += "other-player ";
        // Pushed even when empty, so that seen holds exactly one entry per frame.
        seen.push_back(s);
    }
};
}  // namespace

TEST_F(GlobalTest, PlayerActionsArePerPlayerNames) {
    // Action names are the base name, an underscore and the player number. Only player 0's action
    // is pressed here, and the query for player 1 must not answer to it.
    eng::InputMap::get().add_action("jump_0");
    eng::Input::get().attach(h.tree());
    auto* reader = h.tree().get_root()->add_child(new ActionReader());
    reader->g = global;
    eng::Input::get().action_press("jump_0");
    h.step(2);
    eng::Input::get().action_release("jump_0");
    h.step(1);
    EXPECT_EQ(reader->seen, (std::vector<std::string>{"held pressed ", "held ", "released "}));
    // Input is shared by the whole process while the tree belongs to this test, so the two are
    // parted before the fixture goes.
    eng::Input::get().detach();
}

TEST_F(GlobalTest, ResetValuesClearsTheRunStateOfOtherClasses) {
    kestrin::Checkpoint::passed_checkpoints = Array{"a", "b"};
    kestrin::Checkpoint::sublevel_id = 2;
    kestrin::Checkpoint::keys_collected = 3;
    kestrin::Door::unlocked_doors = Array{1};
    kestrin::KeyItem::total_collected = 4;
    kestrin::LevelPersistance::active_nodes.first = Array{"x"};
    kestrin::Level::first_load = false;
    kestrin::Level::in_vine_level = true;
    kestrin::Level::vine_warp_level = "Scenes/Levels/CoinHeaven";
    global->total_deaths = 9;
    // Activated before the counter is connected, so its own toggle is not counted and the expected
    // 0 speaks of the reset alone.
    global->activate_p_switch();
    global->current_campaign = "KTRQ";
    // A negative world shows how the path is joined: "World" and -1 give World-1, then world, dash
    // and level give -1-1.
    global->world_num = -1;
    global->level_num = 1;
    int toggles = 0;
    global->p_switch_toggle.connect([&] { ++toggles; });
    global->reset_values();
    EXPECT_TRUE(kestrin::Checkpoint::passed_checkpoints.empty());
    EXPECT_EQ(kestrin::Checkpoint::sublevel_id, 0);
    EXPECT_EQ(kestrin::Checkpoint::keys_collected, 0);
    EXPECT_TRUE(kestrin::Door::unlocked_doors.empty());
    EXPECT_EQ(kestrin::KeyItem::total_collected, 0);
    EXPECT_TRUE(kestrin::LevelPersistance::active_nodes.first.empty());
    EXPECT_TRUE(kestrin::Level::first_load);
    EXPECT_FALSE(kestrin::Level::in_vine_level);
    EXPECT_EQ(kestrin::Level::vine_warp_level, "");
    EXPECT_EQ(kestrin::Level::start_level_path, "Scenes/Levels/KTRQ/World-1/-1-1");
    EXPECT_EQ(global->total_deaths, 0);
    EXPECT_FALSE(global->p_switch_active);
    EXPECT_EQ(toggles, 0);  // a reset does not toggle the switched blocks back
}

// Works on characters, not bytes: the two bytes of the accented letter become its two-byte
// capital, and the three bytes of the snowman become one space.
TEST_F(GlobalTest, SanitizeUpperCasesAndBlanksWhatTheFontLacks) {
    // "☃" (a snowman) is not in the interface font; accents and line breaks are.
    EXPECT_EQ(global->sanitize_string("h\xC3\xa9llo\xE2\x98\x83w\n!"), "H\xC3\x89LLO W\n!");
    EXPECT_EQ(global->sanitize_string(""), "");
}
