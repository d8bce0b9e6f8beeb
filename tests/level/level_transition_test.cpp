/*
 * Checks the card shown between levels, first through its static text and table functions, then by
 * loading the real scene and playing it on to the next screen. The scene tests share one pattern:
 * fill the globals and statics, open the card, read its nodes or call transition(), then tick
 * until another screen stands. The order matters, because the card takes its state as it becomes
 * ready, so a value set after open_card() comes too late for what it shows. Much of that state is
 * static and outlives the scene, which is why the fixture and several tests put it back by hand.
 */
#include "core/on_screen_controls.h"
#include "core/settings.h"
#include "engine/io/image_codec.h"
#include "engine/render/atlas_texture.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"
#include "entities/door.h"
#include "editor/level_editor.h"
#include "flow_fixture.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/speedrun_handler.h"
#include "player/character_folder.h"

using namespace eng;

namespace kestrin::test {
namespace {

TEST(CardTexts, WorldLivesAndBestTime) {
    // Worlds from 10 on become letters, so 10 is A and 13 is D, while 9 is still a digit. World -1
    // prints as a blank that keeps the column.
    const std::tuple<int, int, const char*> worlds[] = {{1, 1, "1-1"},  {8, 4, "8-4"},  {10, 2, "A-2"},
                                                        {13, 2, "D-2"}, {-1, 3, " -3"}, {9, 1, "9-1"}};
    for (auto [w, l, want] : worlds)
        EXPECT_EQ(LevelTransition::world_level_text(w, l), want) << w << "-" << l;

    struct Lives {
        int mode;
        int64_t lives;
        bool inf;
        int64_t deaths;
        const char* want;
    };
    // The count is padded to two places, so 3 gives two spaces and 12 gives one. 99 is the last
    // number shown and 100 turns into the crown. Infinite lives win over the count, as with 250 in
    // a marathon. Custom levels and the editor count deaths instead and ignore both the lives and
    // the infinite flag.
    const Lives lives[] = {
        {Global::CAMPAIGN, 3, false, 0, "*  3"},     {Global::CAMPAIGN, 12, false, 0, "* 12"},
        {Global::CAMPAIGN, 99, false, 0, "* 99"},    {Global::CAMPAIGN, 100, false, 0, "*  ♕"},
        {Global::CAMPAIGN, 3, true, 0, "*  ∞"},      {Global::MARATHON, 250, true, 0, "*  ∞"},
        {Global::CUSTOM_LEVEL, 3, true, 7, "☠ * 7"}, {Global::LEVEL_EDITOR, 3, false, 0, "☠ * 0"},
    };
    for (const Lives& c : lives)
        EXPECT_EQ(LevelTransition::lives_text(c.mode, c.lives, c.inf, c.deaths), c.want) << c.want;

    // Hundredths are cut off, not rounded: 83.456 s is 1 minute, 23 seconds and 45 hundredths.
    EXPECT_EQ(LevelTransition::marathon_pb_text(83.456), "PB\n01:23:45");
    EXPECT_EQ(LevelTransition::marathon_pb_text(59.999), "PB\n00:59:99");  // never rounds up to 100
    // Minutes do not roll over into hours: 3725 s is 62 minutes and 5 seconds.
    EXPECT_EQ(LevelTransition::marathon_pb_text(3725.0), "PB\n62:05:00");
    // Zero and negative times both mean that there is no record. The text keeps its line break, so
    // it fills two lines like a real time does.
    EXPECT_EQ(LevelTransition::marathon_pb_text(0.0), "\nNO PB");
    EXPECT_EQ(LevelTransition::marathon_pb_text(-1.0), "\nNO PB");
}

TEST(CardTables, PipeCutscenesAndTheirScenes) {
    struct Case {
        const char* campaign;
        int world, level;
        bool has;
        const char* scene;
    };
    // The same level number can differ by campaign: 1-2 has a cutscene in KTR1 and none in KTRNOX.
    // KTRQ 3-1 has a scene of its own.
    const Case cases[] = {
        {"KTR1", 1, 2, true, "Scenes/Levels/PipeCutscene"},
        {"KTR1", 2, 2, true, "Scenes/Levels/PipeCutsceneWater"},
        {"KTR1", 7, 2, true, "Scenes/Levels/PipeCutsceneWater"},
        {"KTR1", 1, 1, false, ""},
        {"KTRVX", 10, 2, true, "Scenes/Levels/PipeCutscene"},
        {"KTRVX", 11, 2, true, "Scenes/Levels/PipeCutsceneWater"},
        {"KTRQ", 3, 1, true, "Scenes/Levels/KTRQ/CastlePipeCutscene"},
        {"KTRQ", 8, 3, true, "Scenes/Levels/PipeCutscene"},
        {"KTRNOX", 1, 2, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.campaign) + " " + std::to_string(c.world) + "-" + std::to_string(c.level));
        EXPECT_EQ(LevelTransition::has_pipe_cutscene(c.campaign, c.world, c.level), c.has);
        // The scene is looked up only for levels that have one; the empty strings in the table are
        // never compared.
        if (c.has) {
            EXPECT_EQ(LevelTransition::pipe_cutscene_scene(c.campaign, c.world, c.level), c.scene);
        }
    }
    EXPECT_EQ(LevelTransition::PIPE_CUTSCENE_LEVELS("KTRVX").size(), 6u);
    // The indices count from zero, so [7][3] is world 8 level 4 and [2][1] is world 3 level 2. A
    // campaign without targets can still be indexed and gives 0.
    EXPECT_EQ(ChallengeModeHandler::CHALLENGE_TARGETS("KTRQ")[7][3], 18000);
    EXPECT_EQ(ChallengeModeHandler::CHALLENGE_TARGETS("KTR1")[2][1], 65000);
    EXPECT_EQ(ChallengeModeHandler::CHALLENGE_TARGETS("KTRNOX")[0][0], 0);
}

// Adds to the flow fixture the means to open the card and read its nodes by path. A missing node
// gives a plain value instead of a crash, so a failed check names what it looked for.
class Card : public FlowWorld {
protected:
    // These values live in statics and settings, not in the card, so they would carry over into
    // the next test. The base fixture is torn down last, after the resets made here.
    void TearDown() override {
        Settings::get()->set_setting("difficulty", "inf_lives", 0);
        Door::unlocked_doors.clear();
        // A negative time stands for no record, as marathon_pb_text shows.
        SpeedrunHandler::best_time = -1.0;
        ChallengeModeHandler::top_challenge_scores = {};
        ChallengeModeHandler::red_coins_collected = {};
        FlowWorld::TearDown();
    }
    // Uses EXPECT because the fatal ASSERT form cannot stand in a function that returns a value.
    // The result is null when the scene does not load or its root is another class.
    LevelTransition* open_card() {
        auto* card = dynamic_cast<LevelTransition*>(h.load_scene(LevelTransition::SCENE));
        EXPECT_NE(card, nullptr);
        return card;
    }
    // The marker text can match no expected label, so the comparison fails and prints the path.
    std::string text(Node* card, const std::string& path) {
        auto* l = card->get_node_as<Label>(NodePath(path));
        return l ? l->get_text() : "<missing " + path + ">";
    }
    // Reads the node's visible property. A false result also covers a path that finds no node.
    bool shown(Node* card, const std::string& path) {
        Node* n = card->get_node_or_null(NodePath(path));
        return n && n->get("visible").as_bool();
    }
    std::string screen_path() { return screen() ? screen()->get_scene_file_path() : ""; }
};

// The card clears the run's per-level state, marks the level visited, writes the save and shows
// world and lives; leaving it ends the death's hold and lets the touch controls show again.
TEST_F(Card, ReadyResetsTheLevelStateMarksTheLevelAndSaves) {
    struct Case {
        bool passed_checkpoint;
        Array doors_after;
    };
    // After a checkpoint the doors go back to those saved with it, so door-2, opened later, is
    // locked again. Without a checkpoint the list ends empty, although the checkpoint still holds
    // door-1.
    for (const Case& c : {Case{true, Array{"door-1"}}, Case{false, Array{}}}) {
        SCOPED_TRACE(c.passed_checkpoint);
        global->current_game_mode = Global::CAMPAIGN;
        global->world_num = 2;
        global->level_num = 3;
        global->lives = 12;
        // From here on the state is set to the opposite of what the card should leave behind, so a
        // passing check means that the card changed it.
        global->death_load = true;
        global->p_switch_active = true;
        global->p_switch_timer = 4.0;
        Level::can_set_time = false;
        Level::vine_return_level = "Scenes/Levels/KTR1/World2/2-3";
        Level::vine_warp_level = "Scenes/Levels/KTR1/CoinHeaven";
        Level::in_vine_level = true;
        Checkpoint::passed_checkpoints = c.passed_checkpoint ? Array{"somewhere"} : Array{};
        Checkpoint::unlocked_doors = Array{"door-1"};
        Door::unlocked_doors = Array{"door-1", "door-2"};
        OnScreenControls::get()->should_show = true;
        // Starts with no level visited, so the '1' found later can only come from this card.
        SaveManager::get()->visited_levels = std::string(52, '0');
        global->set_player_character(0, 1);
        h.tree().set_pause(true);
        LevelTransition* card = open_card();
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(h.tree().is_paused());
        EXPECT_TRUE(Level::can_set_time);
        EXPECT_TRUE(Level::vine_return_level.empty());
        EXPECT_TRUE(Level::vine_warp_level.empty());
        EXPECT_FALSE(Level::in_vine_level);
        EXPECT_FALSE(global->p_switch_active);
        EXPECT_EQ(global->p_switch_timer, -1.0);
        EXPECT_EQ(Door::unlocked_doors, c.doors_after);
        EXPECT_EQ(global->get_level_theme(), "Underground");
        EXPECT_FALSE(OnScreenControls::get()->should_show);
        int idx = SaveManager::get_level_idx(2, 3);
        EXPECT_EQ(SaveManager::get()->visited_levels[size_t(idx)], '1');
        // Reads the written save back, which shows that the visit reached the file and not just
        // the manager's memory.
        JsonParse saved = json_parse(save_text());
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved.value.as_dictionary().get("LevelsVisited").as_string()[size_t(idx)], '1');
        EXPECT_EQ(text(card, "BG/WorldNum"), "2-3");
        EXPECT_EQ(text(card, "LivesCount"), "* 12");
        EXPECT_TRUE(shown(card, "LivesCount"));
        EXPECT_FALSE(shown(card, "MarathonPB"));
        EXPECT_FALSE(shown(card, "%ChallengeScore"));
        // The hold must last as long as the card is up; it ends only with the free() below.
        EXPECT_TRUE(global->death_load);
        auto* figure = card->get_node_as<TextureRect>(NodePath("Sprite"));
        ASSERT_NE(figure, nullptr);
        auto atlas = std::dynamic_pointer_cast<AtlasTexture>(figure->get_texture());
        ASSERT_TRUE(atlas && atlas->atlas);
        EXPECT_EQ(atlas->atlas->get_path(),
                  "Assets/Sprites/Players/Yarrel/Small.png");  // the chosen character
        // free() takes the card out at once, where queue_free() would need a tick before the two
        // checks after it could hold.
        card->free();
        EXPECT_FALSE(global->death_load);
        EXPECT_TRUE(OnScreenControls::get()->should_show);
    }
}

// The figure is the chosen character's picture as the packs give it: the base pack's for a
// built-in character (the packaged sheet is only a template), the character's own for a custom one.
TEST_F(Card, TheFigureIsTheChosenCharacterFromThePacks) {
    // Two plain colours tell the sources apart: one pixel shows which file the figure came from.
    const uint32_t red = Image::rgba(0xFF, 0, 0), blue = Image::rgba(0, 0, 0xFF);
    // A failed ASSERT in here leaves only the lambda; the test itself runs on.
    auto put = [&](const std::string& dir, const std::string& file, const std::string& bytes) {
        ASSERT_TRUE(fs::make_dirs(dir));
        ASSERT_TRUE(fs::write_file_atomic(dir + "/" + file, bytes));
    };
    // The sheet is two 16x16 frames wide, so the region check below proves that the figure is cut
    // to the first frame and not stretched over the whole picture.
    put(h.user_dir() + "/resource_packs/BaseAssets/Sprites/Players/Yarrel", "Small.png", encode_png(Image(32, 16, red)));
    put(h.user_dir() + "/custom_characters/Mole", "Small.png", encode_png(Image(32, 16, blue)));
    put(h.user_dir() + "/custom_characters/Mole", "CharacterInfo.json", R"({"Name": "Mole"})");
    ResourceSetterNew::character_id = CharacterFolder::id_at;  // as the first player sets it
    // Index 1 is the built-in Yarrel. Index 4 reaches Mole, the custom folder written above.
    const struct {
        int character;
        uint32_t colour;
    } cases[] = {{1, red}, {4, blue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.character);
        global->set_player_characters({c.character, 0, 0, 0});
        LevelTransition* card = open_card();
        ASSERT_NE(card, nullptr);
        auto* figure = card->get_node_as<TextureRect>(NodePath("Sprite"));
        ASSERT_TRUE(figure && figure->get_texture());
        EXPECT_EQ(figure->get_texture()->get_region(), Rect2i(0, 0, 16, 16));
        EXPECT_EQ(figure->get_texture()->get_image().get(0, 0), c.colour);
        card->free();
    }
    // The choice is kept in the global state, not in the card, so it is put back here.
    global->set_player_characters({0, 0, 0, 0});
}

// A confirm in the first 0.1 s is dropped; the next one opens the level the card was given.
TEST_F(Card, ConfirmOpensTheLevelOnlyAfterTheFirstTenthOfASecond) {
    global->current_game_mode = Global::CAMPAIGN;
    open_card();
    tap("ui_accept");
    // 20 ticks are a third of a second, well past the first 0.1 s. A press that was merely delayed
    // would have opened the level by now.
    tick(20);
    EXPECT_TRUE(screen()->is_class("LevelTransition"));
    tap("jump_0");
    ASSERT_TRUE(run_until_screen("Level", 30));
    EXPECT_EQ(dynamic_cast<Level*>(screen())->scene_path(), LevelTransition::level_to_transition_to);
    EXPECT_TRUE(global->can_time_tick);
}

// No input is sent. 200 ticks give the card's own timer a little over three seconds.
TEST_F(Card, ItsTimerOpensTheLevelWhenNobodyPresses) {
    open_card();
    EXPECT_TRUE(run_until_screen("Level", 200));
}

TEST_F(Card, ThePipeCutsceneComesFirstOncePerArrivalOutsideTheTimedModes) {
    struct Case {
        const char* campaign;
        int world, level;
        Global::GameMode mode;
        bool seen;
        const char* opens;
    };
    // World and level numbers only decide whether a cutscene comes first. The level behind the
    // card stays the same, so the rows without a cutscene open 1-1 even where the numbers say 1-2.
    const char* level = "Scenes/Levels/KTR1/World1/1-1.scene.json";
    const Case cases[] = {
        {"KTR1", 1, 2, Global::CAMPAIGN, false, "Scenes/Levels/PipeCutscene.scene.json"},
        {"KTR1", 2, 2, Global::CAMPAIGN, false, "Scenes/Levels/PipeCutsceneWater.scene.json"},
        {"KTRQ", 3, 1, Global::CAMPAIGN, false, "Scenes/Levels/KTRQ/CastlePipeCutscene.scene.json"},
        {"KTR1", 1, 2, Global::CAMPAIGN, true, level},
        {"KTR1", 1, 2, Global::MARATHON_PRACTICE, false, level},
        {"KTR1", 1, 2, Global::WISPEL_RACE, false, level},
        {"KTR1", 1, 3, Global::CAMPAIGN, false, level},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.campaign) + " " + std::to_string(c.world) + "-" + std::to_string(c.level) +
                     " mode " + std::to_string(c.mode));
        global->current_campaign = c.campaign;
        global->world_num = c.world;
        global->level_num = c.level;
        global->current_game_mode = c.mode;
        // Has to be set for each case, because playing a cutscene turns it on and would hide the
        // next one.
        PipeCutscene::seen_cutscene = c.seen;
        LevelTransition* card = open_card();
        // Leaves directly, without waiting for the press delay or the timer.
        card->transition();
        run_until_left(card);
        EXPECT_EQ(screen_path(), c.opens);
        // The deletion takes effect during the tick, so the next case opens its card with the old
        // screen gone.
        screen()->queue_free();
        tick();
    }
}

// The cutscene plays once: it leads to the level without a second card, and after a death the
// card goes straight to the level.
TEST_F(Card, TheCutsceneLeadsStraightToTheLevelAndIsSkippedAfterADeath) {
    global->current_game_mode = Global::CAMPAIGN;
    global->world_num = 1;
    global->level_num = 2;
    open_card()->transition();
    ASSERT_TRUE(run_until_screen("PipeCutscene", 30));
    auto* cutscene = dynamic_cast<PipeCutscene*>(screen());
    EXPECT_TRUE(PipeCutscene::seen_cutscene);
    // The cutscene must not use up the first load; the level that follows still needs it.
    EXPECT_TRUE(Level::first_load);
    EXPECT_EQ(global->current_room, Global::PIPE_CUTSCENE);
    // The cutscene does not count as the current level, though it reports its own room type.
    EXPECT_EQ(global->current_level.get(), nullptr);
    EXPECT_EQ(cutscene->get_room_type(), Global::PIPE_CUTSCENE);
    EXPECT_EQ(global->get_level_theme(), "Overworld");
    bool card_between = false;
    // The cutscene is a kind of Level too, so the class test alone would already be true while it
    // plays.
    auto at_level = [&] {
        return screen() && screen()->is_class("Level") && !screen()->is_class("PipeCutscene");
    };
    // Also waits for the scene change to finish, with a limit of 400 ticks so that a stuck
    // cutscene fails the test instead of hanging it.
    for (int i = 0; i < 400 && (!at_level() || global->transitioning_scene); ++i) {
        // Looks on each tick and keeps the result, so a card that shows for a single tick is
        // noticed.
        card_between |= screen() && screen()->is_class("LevelTransition");
        tick();
    }
    EXPECT_FALSE(card_between);
    auto* lv = dynamic_cast<Level*>(screen());
    ASSERT_NE(lv, nullptr);
    ASSERT_FALSE(lv->is_class("PipeCutscene"));
    // A death: the reload passes the card, which now opens the level itself.
    Level::first_load = true;
    lv->reload_level();
    ASSERT_TRUE(run_until_screen("LevelTransition", 30));
    dynamic_cast<LevelTransition*>(screen())->transition();
    run_until_left(screen());
    EXPECT_FALSE(screen()->is_class("PipeCutscene"));
    EXPECT_TRUE(screen()->is_class("Level"));
}

TEST_F(Card, ChallengeModeShowsTheBestScoreTheTargetAndTheSavedCoins) {
    global->current_game_mode = Global::CHALLENGE;
    global->world_num = 1;
    global->level_num = 2;
    ChallengeModeHandler::top_challenge_scores[0][1] = 12345;
    // 37 is 32 + 4 + 1, so bits 0, 2 and 5 are set; bit 5 is the egg.
    ChallengeModeHandler::red_coins_collected[0][1] = 37.0;  // red coins 0 and 2 and the egg
    LevelTransition* card = open_card();
    EXPECT_FALSE(shown(card, "LivesCount"));
    EXPECT_FALSE(shown(card, "Sprite"));
    EXPECT_TRUE(shown(card, "%ChallengeScore"));
    EXPECT_EQ(text(card, "%ChallengeScoreText"), "12345");
    EXPECT_EQ(text(card, "%ChallengeScoreText/Target"), "/ 38000");
    // The two rows are read one after the other in child order, which is also the bit order. Frame
    // 1 means collected, so 37 reads 1, 0, 1, 0, 0, 1.
    std::vector<int64_t> frames;
    for (const char* row : {"%ChallengeCoins", "%ChallengeCoins2"})
        for (Node* coin : card->get_node(NodePath(row))->get_children())
            frames.push_back(coin->get("frame").as_int());
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 0, 1, 0, 0, 1}));
}

// Racing the ghost, the card loads this level's best recording and leaves its playback to the
// level's start.
TEST_F(Card, MarathonPracticeShowsTheBestTimeAndStartsAfresh) {
    global->current_game_mode = Global::MARATHON_PRACTICE;
    global->current_campaign = "KTR1";
    global->world_num = 1;
    global->level_num = 2;
    const std::string rel = SpeedrunHandler::recording_file("KTR1", 1, 2, true);
    // The second entry holds the ghost's frames, separated by commas. There are two, which is the
    // ghost_path size expected below.
    ASSERT_TRUE(fs::write_user_file(rel, SpeedrunHandler::compress_recording(
                                             R"([41.5, "0;0;0;0;0;0;1,1;0;0;0;0;0;1", ["Scenes/Levels/KTR1/World1/1-2"], [], ["Idle"]])")));
    SpeedrunHandler::ghost_enabled = true;
    SpeedrunHandler::ghost_path.clear();
    SpeedrunHandler::ghost_idx = 40;
    global->score = 900;
    global->lives = 7;
    // Differs from the 41.5 in the recording, so the text shows that the card prints best_time and
    // that loading the ghost leaves it alone.
    SpeedrunHandler::best_time = 83.456;
    SpeedrunHandler::timer = 12.0;
    SpeedrunHandler::timer_active = true;
    Level::first_load = false;
    LevelTransition* card = open_card();
    EXPECT_TRUE(shown(card, "MarathonPB"));
    EXPECT_FALSE(shown(card, "LivesCount"));
    EXPECT_EQ(text(card, "MarathonPB"), "PB\n01:23:45");
    EXPECT_EQ(global->score, 0);
    EXPECT_EQ(global->lives, 3);
    EXPECT_TRUE(Level::first_load);
    EXPECT_FALSE(SpeedrunHandler::timer_active);
    EXPECT_EQ(SpeedrunHandler::timer, 0.0);
    EXPECT_EQ(SpeedrunHandler::ghost_path.size(), 2u);
    EXPECT_FALSE(SpeedrunHandler::ghost_active);
    EXPECT_EQ(SpeedrunHandler::ghost_idx, -1);
    // The fixture's TearDown does not cover this switch, so the test turns it off itself.
    SpeedrunHandler::ghost_enabled = false;
}

// A custom level's card names its author and the level instead of the world.
TEST_F(Card, ACustomLevelShowsItsAuthorAndName) {
    global->current_game_mode = Global::CUSTOM_LEVEL;
    LevelEditor::level_author = "Mira";
    LevelEditor::level_name = "Cloud Steps";
    LevelTransition* card = open_card();
    EXPECT_FALSE(shown(card, "BG/World"));
    EXPECT_FALSE(shown(card, "BG/WorldNum"));
    EXPECT_TRUE(shown(card, "%CustomLevelAuthor"));
    EXPECT_EQ(text(card, "%CustomLevelAuthor"), "By Mira");
    EXPECT_EQ(text(card, "%CustomLevelName"), "Cloud Steps");
    // The names are static and would otherwise show up on a later custom level's card.
    LevelEditor::level_author.clear();
    LevelEditor::level_name.clear();
}

// A restart goes through the card to the restart scene; a custom level's restart opens the
// editor scene; the race restarts at once without the card.
TEST_F(Card, ReloadGoesThroughTheCardExceptInTheRace) {
    Level* level = make_level("Scenes/Levels/KTR1/World1/1-1");
    Level::start_level_path = "Scenes/Levels/KTR1/World1/1-1";
    h.tree().set_current_scene(level);
    struct Case {
        Global::GameMode mode;
        const char* next;
        const char* screen;
    };
    const Case cases[] = {
        {Global::CAMPAIGN, "Scenes/Levels/KTR1/World1/1-1", "LevelTransition"},
        {Global::CUSTOM_LEVEL, "Scenes/Levels/LevelEditor", "LevelTransition"},
        {Global::WISPEL_RACE, "Scenes/Levels/KTR1/World1/1-1", "Level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        global->current_game_mode = c.mode;
        // A mark left by the old run. The race clears it at once, while on the way through the
        // card it is still there.
        LevelPersistance::active_nodes.first = Array{"used"};
        // Fetched again for each case, because the reload before it replaced the scene.
        auto* current = dynamic_cast<Level*>(screen());
        ASSERT_NE(current, nullptr);
        current->reload_level();
        // The target is fixed during reload_level() itself, before the screen changes.
        EXPECT_EQ(LevelTransition::level_to_transition_to, c.next);
        run_until_left(current);
        EXPECT_TRUE(screen()->is_class(c.screen));
        EXPECT_EQ(LevelPersistance::active_nodes.first.empty(), c.mode == Global::WISPEL_RACE);
        if (!screen()->is_class("Level")) {
            // Back to a level for the next case.
            LevelTransition::level_to_transition_to = "Scenes/Levels/KTR1/World1/1-1";
            // The next case needs a Level as its screen, so the card is played through. The custom
            // level case has left the editor scene as the target, hence the reset above.
            dynamic_cast<LevelTransition*>(screen())->transition();
            ASSERT_TRUE(run_until_screen("Level", 30));
        }
    }
}

}  // namespace
}  // namespace kestrin::test
