/*
 * Checks how a castle ends: the axe and the breaking bridge, the attendant behind it, and the
 * screen that follows. The exit tables and text helper are tested as plain functions; the rest
 * runs real scenes tick by tick at 60 ticks a second. The bridge starts the victory and emits
 * level_complete_begin, which the attendant answers, so the attendant tests emit that signal
 * themselves and need no bridge. Many checks rest on tick counts from the moment the axe is
 * touched, so a changed delay in the bridge or the boss shifts the sums here.
 */
#include "core/audio_manager.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/ui/label.h"
#include "entities/drakmor.h"
#include "frontend/credits_level.h"
#include "frontend/speedrun_handler.h"
#include "level/castle_bridge.h"
#include "level/castle_spudge.h"
#include "level/level_end_common.h"
#include "level_end_fixture.h"
#include "player/state_machine.h"

using namespace eng;

namespace kestrin::test {
namespace {

TEST(AttendantExit, OrdinaryAttendantsByModeCampaignAndWorld) {
    // The mode is weighed before the world: world -1 leads to the title screen in the campaign,
    // but to the custom level menu in a custom level. Likewise KTRNOX leads to its disco results,
    // except in marathon practice.
    struct Case {
        int mode;
        const char* campaign;
        int world;
        CastleSpudge::Exit exit;
    } cases[] = {
        {Global::CAMPAIGN, "KTR1", 1, CastleSpudge::NEXT_LEVEL},
        {Global::MARATHON, "KTRQ", 4, CastleSpudge::NEXT_LEVEL},
        {Global::CAMPAIGN, "KTR1", -1, CastleSpudge::TITLE_SCREEN},
        {Global::CAMPAIGN, "KTRNOX", 3, CastleSpudge::DISCO_RESULTS},
        {Global::MARATHON_PRACTICE, "KTRNOX", 3, CastleSpudge::MARATHON_RESULTS},
        {Global::CUSTOM_LEVEL, "KTR1", -1, CastleSpudge::CUSTOM_LEVEL_MENU},
        {Global::LEVEL_EDITOR, "KTR1", 1, CastleSpudge::STOP_TESTING},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CastleSpudge::attendant_exit(c.mode, c.campaign, c.world), c.exit)
            << "mode " << c.mode << " " << c.campaign << " world " << c.world;
}

TEST(AttendantExit, TheEndingByModeCampaignAndWorld) {
    // World 8 is the end for KTR1, while KTRVX goes on to 13. Marathon practice stops at its
    // results even at KTRVX 8.
    struct Case {
        int mode;
        const char* campaign;
        int world;
        CastleSpudge::Exit exit;
    } cases[] = {
        {Global::CAMPAIGN, "KTR1", 8, CastleSpudge::CREDITS},
        {Global::MARATHON, "KTR1", 8, CastleSpudge::MARATHON_RESULTS},
        {Global::MARATHON_PRACTICE, "KTRVX", 8, CastleSpudge::MARATHON_RESULTS},
        {Global::CAMPAIGN, "KTRVX", 8, CastleSpudge::NEXT_LEVEL},  // on to world 9
        {Global::CHALLENGE, "KTRVX", 8, CastleSpudge::NEXT_LEVEL},
        {Global::CAMPAIGN, "KTRVX", 13, CastleSpudge::CREDITS},
        {Global::NONE, "KTR1", 8, CastleSpudge::TITLE_SCREEN},
        {Global::CHALLENGE, "KTRQ", 8, CastleSpudge::TITLE_SCREEN},
        {Global::CUSTOM_LEVEL, "KTR1", 8, CastleSpudge::CUSTOM_LEVEL_MENU},
        {Global::LEVEL_EDITOR, "KTRVX", 8, CastleSpudge::STOP_TESTING},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CastleSpudge::ending_exit(c.mode, c.campaign, c.world), c.exit)
            << "mode " << c.mode << " " << c.campaign << " world " << c.world;
    // Practice shows the speedrun lines without the flag, a marathon needs it, and the campaign
    // ignores it.
    EXPECT_TRUE(CastleSpudge::speedrun_lines(Global::MARATHON_PRACTICE, false));
    EXPECT_TRUE(CastleSpudge::speedrun_lines(Global::MARATHON, true));
    EXPECT_FALSE(CastleSpudge::speedrun_lines(Global::MARATHON, false));
    EXPECT_FALSE(CastleSpudge::speedrun_lines(Global::CAMPAIGN, true));
}

TEST(LevelEndText, PlaceholdersAreReplacedEverywhere) {
    EXPECT_EQ(replace_placeholder("THANK YOU {PLAYER}! {PLAYER}", "PLAYER", "FERROW"), "THANK YOU FERROW! FERROW");
    // The inserted text is not searched again, so a value that holds its own placeholder stays as
    // it is.
    EXPECT_EQ(replace_placeholder("{TIME}", "TIME", "{TIME}"), "{TIME}");  // no endless loop
    // Only the name in braces counts; text without it comes back unchanged.
    EXPECT_EQ(replace_placeholder("NONE", "PLAYER", "X"), "NONE");
}

class Bridge : public LevelEndWorld {
public:
    static constexpr double BRIDGE_X = 480.0;
    // Keeps the bridge for cut_axe() and returns it too, so a test can set its fields before the
    // first tick.
    CastleBridge* place_bridge() { return bridge = place<CastleBridge>("Scenes/Prefabs/LevelEnd/CastleBridge", BRIDGE_X); }
    // Moves the player onto the axe and allows up to three ticks for the contact to register. It
    // stops on the very tick of the touch, so the callers' tick sums start from there. It needs
    // place_bridge() and spawn() first.
    void cut_axe() {
        player->set_position({BRIDGE_X + 24, -16});
        for (int i = 0; i < 3 && !bridge->is_touched(); ++i) tick();
        ASSERT_TRUE(bridge->is_touched());
    }
    CastleBridge* bridge = nullptr;
};

TEST_F(Bridge, WithoutABossTheVictoryStartsAtOnceAndTalliesTheTime) {
    place_bridge();
    spawn({BRIDGE_X - 64, -8});
    tick(2);
    // Counts the signal instead of noting it, so a victory that starts twice is caught.
    int completions = 0;
    global->level_complete_begin.connect([&completions]() { ++completions; });
    cut_axe();
    EXPECT_FALSE(bridge->drakmor_present);
    EXPECT_TRUE(bridge->victory_started());
    EXPECT_FALSE(h.tree().is_paused());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(global->can_time_tick);
    EXPECT_FALSE(global->can_pause);
    EXPECT_TRUE(player->states()->is_state("LevelExit"));
    EXPECT_TRUE(bridge->cam_move);
    EXPECT_EQ(AudioManager::get()->current_music_override, AudioManager::CASTLE_COMPLETE);
    tick(2);
    EXPECT_EQ(bridge->get_node_or_null(NodePath("Axe")), nullptr);
    // The time of 163 runs down at 120 a second, which takes 81 ticks. The 60 before it is the
    // wait ahead of the tally and the 30 is slack. At 50 points a unit the score ends at 8150.
    tick(60 + int(163.0 / 120.0 * 60) + 30);
    EXPECT_EQ(global->time, 0);
    EXPECT_EQ(global->score, 163 * 50);
}

TEST_F(Bridge, WithABossTheGameStandsStillWhileTheBridgeBreaks) {
    place_bridge();
    // The bridge finds its boss by group, so a bare node in that group is enough to start the long
    // version.
    auto* boss = world->add_child(new Node2D());
    boss->add_to_group("Drakmor");
    spawn({BRIDGE_X - 64, -8});
    tick(2);
    cut_axe();
    EXPECT_TRUE(bridge->drakmor_present);
    EXPECT_TRUE(h.tree().is_paused());
    EXPECT_FALSE(bridge->victory_started());
    // 0.5 s, then 14 steps of 0.067 s (5 ticks each), then 1 s.
    tick(30 + 14 * 5 + 2);
    EXPECT_TRUE(h.tree().is_paused());
    // The pieces fade to nothing but stay in the tree, while the chain is removed.
    for (Node* piece : bridge->get_node_or_null(NodePath("Bridge"))->get_children())
        EXPECT_DOUBLE_EQ(static_cast<Node2D*>(piece)->modulate.a, 0.0) << piece->get_name();
    EXPECT_EQ(bridge->get_node_or_null(NodePath("BridgeChain")), nullptr);
    // 102 ticks have passed and the pause should end near 160, so it still holds at 152 and is
    // over at 166.
    tick(50);
    EXPECT_TRUE(h.tree().is_paused());
    tick(14);
    EXPECT_FALSE(h.tree().is_paused());
    EXPECT_TRUE(bridge->victory_started());
    EXPECT_TRUE(player->states()->is_state("LevelExit"));
}

// The real boss: it hangs while the chain and the pieces go, drops through the floor while
// the game still stands still, is left alone by the victory's sweep and goes 5 s after the drop.
TEST_F(Bridge, TheBossHangsThenFallsAndOutlastsTheSweep) {
    place_bridge();
    auto* boss = place<Drakmor>("Scenes/Prefabs/Entities/Enemies/Drakmor", BRIDGE_X - 40);
    spawn({BRIDGE_X - 120, -8});
    tick(2);
    // The boss deletes itself later on; the reference can still be asked whether it lives, where
    // the bare pointer could not.
    ObjectRef<Node> ref(boss);
    cut_axe();
    ASSERT_TRUE(h.tree().is_paused());
    double y = boss->get_position().y;
    // Still inside the first half second (30 ticks), before the bridge starts to break.
    tick(20);
    EXPECT_EQ(boss->get_position().y, y);
    EXPECT_FALSE(boss->is_falling());
    tick(30 + 14 * 5 + 2 - 20 + 30);  // the bridge is gone, 30 ticks of the drop
    ASSERT_TRUE(h.tree().is_paused());
    EXPECT_TRUE(boss->is_falling());
    EXPECT_GT(boss->get_position().y, y + 10);
    // Tick 192, past the end of the pause near 160, so the victory has begun.
    tick(60);
    ASSERT_TRUE(bridge->victory_started());
    // One more tick lets a deletion queued by the sweep take effect, so a boss caught by it would
    // show here.
    tick();
    EXPECT_TRUE(ref.is_valid()) << "the sweep leaves the falling boss";
    EXPECT_FALSE(boss->is_queued_for_deletion());
    // Brings the total to 380 ticks. The drop began near 100 and lasts 300, so the boss is still
    // there now and gone by 420.
    tick(380 - (30 + 14 * 5 + 2 + 30 + 60 + 1));
    EXPECT_TRUE(ref.is_valid());
    tick(40);
    EXPECT_FALSE(ref.is_valid());
}

// The campaign's last bridge ends a full marathon and unlocks the clear achievements.
TEST_F(Bridge, TheLastBridgeEndsTheMarathonAndUnlocksTheClear) {
    global->current_game_mode = Global::MARATHON;
    global->current_campaign = "KTRVX";
    global->world_num = 9;
    // One character for each achievement, with '0' for locked.
    global->achievements = std::string(Global::ACHIEVEMENT_COUNT, '0');
    place_bridge()->end_timer = true;
    spawn({BRIDGE_X - 64, -8});
    tick(2);
    // Started just before the cut, so nothing but the axe can have stopped it.
    SpeedrunHandler::timer_active = true;
    cut_axe();
    EXPECT_FALSE(SpeedrunHandler::timer_active);
    EXPECT_EQ(global->achievements[Global::KTRVX_CLEAR], '1');
    EXPECT_EQ(global->achievements[Global::KTRVX_WORLD9], '1');
    EXPECT_EQ(global->achievements[Global::KTR1_CLEAR], '0');
}

TEST_F(Bridge, TheRaceEndsOnTheWinMusicWithoutATally) {
    global->current_game_mode = Global::WISPEL_RACE;
    place_bridge();
    spawn({BRIDGE_X - 64, -8});
    tick(2);
    cut_axe();
    EXPECT_EQ(AudioManager::get()->current_music_override, AudioManager::RACE_WIN);
    bool left = false;
    // The race leaves after its win music, so this waits up to 30 seconds. Either a running scene
    // change or a log line naming the menu counts as leaving.
    for (int i = 0; i < 60 * 30 && !left; ++i) {
        tick();
        left = global->transitioning_scene || h.logged("WispelRaceMenu");
    }
    EXPECT_TRUE(left);
    // The time still has its starting value, which shows that no tally ran.
    EXPECT_EQ(global->time, 163);
}

using Attendant = LevelEndWorld;

TEST_F(Attendant, StopsThePlayerShowsItsLinesAndLeavesForTheNextLevel) {
    auto* spudge = place<CastleSpudge>("Scenes/Prefabs/LevelEnd/CastleSpudge", 400.0);
    ASSERT_NE(spudge, nullptr);
    spawn({300, -8});
    tick(2);
    // The attendant is seen: its picture, named by path in the scene file, is loaded.
    auto* sprite = spudge->get_node_as<AnimatedSprite2D>(NodePath("Sprite"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->get_current_texture());
    auto* thanks = spudge->get_node_as<Label>(NodePath("StandardMSG/ThankYou"));
    ASSERT_NE(thanks, nullptr);
    EXPECT_EQ(thanks->get_text().find("{PLAYER}"), std::string::npos);
    EXPECT_NE(thanks->get_text().find(player_character_name()), std::string::npos);
    auto* body = spudge->get_node_as<CollisionObject2D>(NodePath("Body"));
    // The body is off layer 1 until the level is complete; from the signal on it blocks the
    // player's way.
    EXPECT_FALSE(body->get_collision_layer_value(1));
    global->level_complete_begin.emit();
    EXPECT_TRUE(body->get_collision_layer_value(1));
    EXPECT_FALSE(thanks->is_visible());
    tick(3 * 60 + 2);
    EXPECT_TRUE(thanks->is_visible());
    EXPECT_FALSE(spudge->get_node_as<CanvasItem>(NodePath("StandardMSG/Line2"))->is_visible());
    EXPECT_FALSE(spudge->get_node_as<CanvasItem>(NodePath("SpeedrunMSG/ThankYou"))->is_visible());
    tick(62);
    EXPECT_TRUE(spudge->get_node_as<CanvasItem>(NodePath("StandardMSG/Line2"))->is_visible());
    // The next level is not chosen while the lines are still being shown, only after the wait that
    // follows.
    EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Levels/KTR1/World1/1-1");
    tick(6 * 60);
    EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Levels/KTR1/World1/1-2");
}

TEST_F(Attendant, TheLastAttendantBeatsTheCampaignAndAPressGoesToTheCredits) {
    auto* spudge = place<CastleSpudge>("Scenes/Prefabs/LevelEnd/CastleSpudge", 400.0);
    ASSERT_NE(spudge, nullptr);
    // Makes this attendant the campaign's last one. It must be set before the signal, which picks
    // the ending and marks the game as beaten at once.
    spudge->play_end_music = true;
    spawn({300, -8});
    tick(2);
    global->game_beaten = false;
    global->level_complete_begin.emit();
    EXPECT_TRUE(global->game_beaten);
    // The speech runs on its own time, so the loop waits for can_menu, with a limit of 40 seconds.
    int frames = 0;
    while (!spudge->can_menu && frames < 60 * 40) tick(), ++frames;
    ASSERT_TRUE(spudge->can_menu);
    EXPECT_EQ(AudioManager::get()->current_music_override, AudioManager::ENDING);
    EXPECT_TRUE(spudge->get_node_as<CanvasItem>(NodePath("EndingSpeech/Line1"))->is_visible());
    CreditsLevel::go_to_title_screen = false;
    tap("jump_0");
    // The press is used up at once, before the credits appear, so a second one cannot start
    // another exit.
    EXPECT_FALSE(spudge->can_menu);
    EXPECT_TRUE(CreditsLevel::go_to_title_screen);
    EXPECT_TRUE(run_until_screen("CreditsLevel", 120));
}

}  // namespace
}  // namespace kestrin::test
