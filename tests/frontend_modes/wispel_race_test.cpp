// The Wispel race: the start countdown, a win against the rival's colours, and a loss when the
// rival reaches the end of its path first.
#include "../level/flow_fixture.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/ui/label.h"
#include "entities/switches_on_off.h"
#include "frontend/race_wispel.h"
#include "frontend/speedrun_handler.h"
#include "frontend/wispel_race_handler.h"
#include "frontend/wispel_race_menu.h"

using namespace eng;

namespace kestrin::test {

namespace {

using Race = WispelRaceHandler;

class WispelRace : public FlowWorld {
public:
    using FlowWorld::FlowWorld;
    void SetUp() override {
        FlowWorld::SetUp();
        global->current_campaign = "KTR1";
        Race::cleared_wispel_levels = "00000000";
        Race::best_times.fill(-1.0);
        Race::wispel_colour = 0;
        global->achievements = std::string(Global::ACHIEVEMENT_COUNT, '0');
    }
    void TearDown() override {
        Race::cleared_wispel_levels = "00000000";
        Race::best_times.fill(-1.0);
        Race::wispel_colour = 0;
        SpeedrunHandler::timer_active = false;
        SpeedrunHandler::show_timer = false;
        FlowWorld::TearDown();
    }
    // A race level: floor, the player, the rival on a 300 px path, the laugh timer and the
    // handler, which starts the countdown as it becomes ready.
    void build_race(int level_id, const Array& time_needed) {
        make_level("Scenes/Levels/KTR1/YouVSWispel/Wispel1-1");
        cell_floor(0, 40);
        spawn({32, -16});
        path = new RacePath();
        path->set_name("Path");
        path->points = Array{Vector2(100, -64), Vector2(400, -64)};
        world->add_child(path);
        auto scene = PackedScene::load("Scenes/Prefabs/RaceWispel");
        ASSERT_NE(scene, nullptr);
        rival = path->add_child(scene->instantiate_as<RaceWispel>().release());
        rival->time_needed = time_needed;
        rival->path = NodePath("..");
        handler = new Race();
        handler->wispel = NodePath("../Path/RaceWispel");
        handler->level_id = level_id;
        auto* t = new Timer();
        t->set_name("RaceTimer");
        handler->add_child(t);
        t->connect("timeout", handler, "on_timeout");
        world->add_child(handler);
    }
    std::string sprite_animation() { return rival->get_node_or_null(NodePath("Sprite"))->get("animation").as_string(); }
    std::string player_state() { return player->states()->get_state(); }

    RacePath* path = nullptr;
    RaceWispel* rival = nullptr;
    Race* handler = nullptr;
};

// For three seconds the players stand frozen, the clock and the timed blocks are idle and the
// rival waits; then everything starts together.
TEST_F(WispelRace, CountdownHoldsEverythingForThreeSeconds) {
    Race::wispel_colour = 1;  // Green: a 4 s laugh timer
    build_race(2, Array{60.0, 45.0, 30.0, 20.0, 15.0});
    EXPECT_EQ(global->current_game_mode, Global::WISPEL_RACE);
    EXPECT_EQ(Race::current_level_id, 2);
    EXPECT_TRUE(SpeedrunHandler::show_timer);
    tick();
    for (int i = 0; i < 178; ++i) {
        ASSERT_EQ(player_state(), "Freeze") << "tick " << i;
        ASSERT_FALSE(global->can_time_tick);
        ASSERT_TRUE(Race::countdown_active);
        ASSERT_FALSE(TimedWispelBlock::can_tick);
        ASSERT_FALSE(rival->moving);
        tick();
    }
    EXPECT_EQ(sprite_animation(), "Lose");  // the rival waits at the start
    tick(3);
    EXPECT_EQ(player_state(), "Normal");
    EXPECT_TRUE(global->can_time_tick);
    EXPECT_FALSE(Race::countdown_active);
    EXPECT_TRUE(TimedWispelBlock::can_tick);
    EXPECT_TRUE(SpeedrunHandler::timer_active);
    EXPECT_TRUE(rival->moving);
    EXPECT_EQ(sprite_animation(), "Idle");
    auto* t = handler->get_node_as<Timer>(NodePath("RaceTimer"));
    EXPECT_DOUBLE_EQ(t->wait_time, 4.0);
    EXPECT_FALSE(t->is_stopped());
    const double x0 = rival->get_global_position().x;
    tick(60);  // a second of a 45 s flight over 300 px
    EXPECT_NEAR(rival->get_global_position().x - x0, 300.0 / 45.0, 0.5);

    // A laugh in a level without switch blocks shows no warning sign; with one it does.
    auto* sign = rival->get_node_as<Node2D>(NodePath("WarningSign"));
    handler->on_timeout();
    EXPECT_EQ(sprite_animation(), "Laugh");
    EXPECT_FALSE(sign->is_visible());
    tick(61);
    EXPECT_EQ(sprite_animation(), "Idle");
    auto* block = new Node();
    block->add_to_group("WispelSwitchBlocks");
    world->add_child(block);
    handler->on_timeout();
    EXPECT_TRUE(sign->is_visible());
    tick(61);
    EXPECT_FALSE(sign->is_visible());
}

// The countdown of a real race level is heard: a tick as "3", "2" and "1" show, and the start
// sound with "GO!"; each is the race's own sound, synthesised with the others.
TEST_F(WispelRace, CountdownBeepsOnEveryNumberAndOnGo) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/YouVSWispel/Wispel1-1");
    ASSERT_NE(level, nullptr);
    auto* beep = level->get_node_as<AudioStreamPlayer>(NodePath("WispelRace/Beep"));
    auto* text = level->get_node_as<Label>(NodePath("WispelRace/Countdown/Text"));
    ASSERT_TRUE(beep && text);
    std::vector<std::string> heard;  // the number on screen and the file, at each sound's start
    bool was_playing = false;
    for (int i = 0; i < 240; ++i) {
        tick();
        const bool playing = beep->is_playing();
        if (playing && !was_playing) {
            const std::string file = beep->get_stream()->get_path();
            heard.push_back(text->get_text() + " " + file.substr(file.rfind('/') + 1));
        }
        was_playing = playing;
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"3 RaceCountdown.wav", "2 RaceCountdown.wav",
                                               "1 RaceCountdown.wav", "GO! RaceGo.wav"}));
}

// A win in a given time against the rival's times by colour: the colours beaten, the digit
// that never falls, the best time that an equal time replaces, and the next colour.
TEST_F(WispelRace, WinCountsTheColoursBeaten) {
    const Array times{20.0, 15.0, 10.0, 8.0, 6.0};
    struct Case {
        const char* name;
        int colour;
        double time;
        char digit_before;
        double best_before;
        char digit_after;
        double best_after;
    };
    const Case cases[] = {
        {"WhiteAlsoMeetingGreenAndRed", 0, 9.5, '0', -1.0, '3', 9.5},
        {"SlowerWinBeatsMoreColours", 0, 14.0, '1', 12.0, '2', 12.0},
        {"FewerColoursNeverLowerTheDigit", 0, 19.0, '4', 7.0, '4', 7.0},
        {"EqualTimeReplacesTheBest", 2, 7.0, '3', 7.0, '4', 7.0},
        {"GoldBeatsAllFive", 4, 30.0, '4', 5.0, '5', 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Race::wispel_colour = c.colour;
        Race::cleared_wispel_levels = std::string("0") + c.digit_before + "000000";
        Race::best_times[1] = c.best_before;
        build_race(1, times);
        tick(185);
        ASSERT_TRUE(rival->moving);
        SpeedrunHandler::timer = c.time;
        handler->player_win_race();
        EXPECT_EQ(Race::cleared_wispel_levels[1], c.digit_after);
        EXPECT_DOUBLE_EQ(Race::best_times[1], c.best_after);
        EXPECT_FALSE(SpeedrunHandler::timer_active);
        EXPECT_FALSE(TimedWispelBlock::can_tick);
        EXPECT_FALSE(rival->moving);
        EXPECT_EQ(sprite_animation(), "Lose");
        EXPECT_NE(save_text().find("\"ClearedWispelLevels\""), std::string::npos);
        // Leaving the race raises the colour for the next visit, up to Gold.
        world->queue_free();
        tick();
        world = h.tree().get_root()->get_child(0);
        EXPECT_EQ(Race::wispel_colour, std::min(c.colour + 1, 4));
        // The race's hold on timed blocks ends with it, though this level had none.
        EXPECT_TRUE(TimedWispelBlock::can_tick);
    }
}

// Every level beaten unlocks the race achievement, every level on Gold the gold one.
TEST_F(WispelRace, AchievementsFollowTheDigits) {
    Race::wispel_colour = 4;
    Race::cleared_wispel_levels = "1111111" "0";
    build_race(7, Array{20.0});
    tick(185);
    SpeedrunHandler::timer = 50.0;
    handler->player_win_race();
    EXPECT_EQ(global->achievements[Global::KTR1_WISPEL], '1');
    EXPECT_EQ(global->achievements[Global::KTR1_GOLD_WISPEL], '0');
}

// The rival reaching the end of its path first puts the player out by time-up.
TEST_F(WispelRace, RivalAtTheEndFirstLosesTheRace) {
    Race::wispel_colour = 0;
    build_race(0, Array{1.0});
    tick(181);
    ASSERT_TRUE(rival->moving);
    tick(62);
    EXPECT_FALSE(rival->moving);
    EXPECT_NEAR(rival->get_global_position().x, 400.0, 0.01);
    EXPECT_EQ(sprite_animation(), "Win");
    EXPECT_TRUE(player->is_dead);
    EXPECT_EQ(Race::cleared_wispel_levels, "00000000");
}

// A colour that the scene gives no usable time races at the nearest colour's below it, never
// at no time at all (the rival would win at once, again and again).
TEST_F(WispelRace, MissingTimesFallBackToTheColourBelow) {
    const struct {
        int colour;
        Array times;
        double seconds;
    } cases[] = {{1, {60.0, 45.0, 30.0}, 45.0},
                 {4, {60.0, 45.0, 30.0}, 30.0},
                 {2, {60.0, 45.0, 0.0}, 45.0},
                 {3, {}, RaceWispel::DEFAULT_SECONDS}};
    RaceWispel rival;
    for (const auto& c : cases) {
        Race::wispel_colour = c.colour;
        rival.time_needed = c.times;
        EXPECT_DOUBLE_EQ(rival.path_seconds(), c.seconds) << "colour " << c.colour;
    }
}

// The same menu over a packaged tree whose race 1-2 of the third campaign is a damaged file.
class DamagedRace : public WispelRace {
public:
    DamagedRace() : WispelRace({std::string(KESTRIN_MODES_TEST_DIR) + "/fixtures/damaged_race"}) {}
};

// The menu refuses a locked level and a locked colour with "bump"; with all five colours beaten
// the badge is dim and the picker stands on Gold; a confirmed colour and character open the race,
// and a race that cannot be read leaves the player on the menu.
TEST_F(DamagedRace, MenuLocksAndThePickerOpensOnTheNextColour) {
    // The title's race choice leads here (the title applies the save first).
    global->transition_to_scene("Scenes/Levels/TitleScreen");
    ASSERT_TRUE(run_until_screen("TitleScreen"));
    global->current_campaign = "KTRQ";
    Race::cleared_wispel_levels = "51000000";
    Race::current_level_id = 0;
    screen()->call("go_to_wispel_menu");
    ASSERT_TRUE(run_until_screen("WispelRaceMenu"));
    auto* menu = dynamic_cast<WispelRaceMenu*>(screen());
    auto* picker = menu->get_node_as<WispelSelect>(NodePath("WispelSelect"));
    auto* chars = menu->get_node_as<Control>(NodePath("CharacterSelect"));
    ASSERT_TRUE(picker && chars);
    EXPECT_EQ(global->current_game_mode, Global::WISPEL_RACE);
    auto* badge0 = menu->get_node_as<Node2D>(NodePath("Levels/0/Badge"));
    EXPECT_EQ(badge0->get("frame").as_int(), 4);
    EXPECT_EQ(badge0->get("modulate").as_color(), Color(0.45, 0.45, 0.45, 1));
    EXPECT_TRUE(menu->get_node_as<Node2D>(NodePath("Levels/1/Badge"))->is_visible());   // after a beaten level
    EXPECT_FALSE(menu->get_node_as<Node2D>(NodePath("Levels/3/Badge"))->is_visible());  // after an unbeaten one

    // Level 2-1 (index 4) is locked: its previous level has no colour beaten.
    tap("ui_right");
    EXPECT_EQ(WispelRaceMenu::selected_index, 4);
    tap("ui_accept");
    EXPECT_TRUE(menu->active);
    EXPECT_FALSE(picker->is_visible());

    // Level 1-1, all five beaten: the picker stands on Gold.
    tap("ui_left");
    EXPECT_EQ(menu->get_node_as<Label>(NodePath("PB"))->get_text(), "PB: --:--:--");
    tap("ui_accept");
    ASSERT_TRUE(picker->is_visible());
    tick(2);
    EXPECT_EQ(picker->selected_wispel, 4);
    tap("ui_back");  // cancel: the menu takes input again
    EXPECT_FALSE(picker->is_visible());
    EXPECT_TRUE(menu->active);

    // Level 1-2 has White beaten: the picker opens on Green, Red is locked.
    tap("ui_down");
    tap("ui_accept");
    tick(2);
    EXPECT_EQ(picker->selected_wispel, 1);
    tap("ui_right");
    EXPECT_EQ(Race::wispel_colour, 2);
    tap("ui_accept");
    EXPECT_TRUE(picker->is_visible());
    tap("ui_left");
    tap("ui_accept");
    EXPECT_FALSE(picker->is_visible());
    EXPECT_EQ(Race::wispel_colour, 1);
    ASSERT_TRUE(chars->is_visible());
    tick(5);
    tap("ui_accept");  // the character
    tick(5);
    // The race scene of the campaign at that index is asked for. It cannot be read: the menu
    // says so and takes input again, and back still leads to the title.
    EXPECT_TRUE(h.logged("cannot open the race Scenes/Levels/KTRQ/YouVsWispel/Wispel1-2"));
    EXPECT_EQ(screen(), menu);
    EXPECT_TRUE(menu->active);
    tap("ui_back");
    EXPECT_TRUE(run_until_screen("TitleScreen"));
}

}  // namespace

}  // namespace kestrin::test
