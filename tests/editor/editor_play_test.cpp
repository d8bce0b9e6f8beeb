// Playing the level in the editor: play-test start and stop, sublevel changes, saving through
// the dialog, the level settings, and custom-level play.
#include "editor/editor_toggles.h"
#include "engine/input/input_event.h"
#include "engine/input/touch_screen_button.h"
#include "editor/level_document.h"
#include "editor_fixture.h"
#include "engine/io/files.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/range.h"
#include "entities/block.h"
#include "entities/door.h"
#include "entities/pipe_area.h"
#include "entities/power_up_item.h"
#include "level/checkpoint.h"

#include <sstream>

namespace kestrin::testing {
namespace {

using eng::Vector2;
using eng::Vector2i;

// Fixture for tests that work the whole editor scene. It finds nodes by their name in the scene,
// so a test can set a control as it stands there and see what the editor makes of it.
class EditorPlay : public EditorWorld {
public:
    // Gives null when no node has the name and also when the node is of another type, so T must be
    // the node's class or a base of it, as eng::Range is for the sliders. Callers use the result
    // directly and count on the name being in the scene.
    template <class T>
    T* ui(const char* name) {
        return dynamic_cast<T*>(editor->find_child(name, true, true));
    }
    // The editing aids drawn over the level whose visibility is not `shown`.
    std::string aids_not(bool shown) {
        // The names are gathered, not just counted, so that a comparison with "" prints the
        // offenders: with `shown` false and only the grid still visible the result is " Grid". A
        // node that is not found is listed whichever value `shown` has, so an empty result also
        // proves that the five nodes exist.
        std::string wrong;
        for (const char* name : {"ThemeName", "LayerLabel", "LayerDisplay", "Info", "Grid"}) {
            eng::Node* n = editor->find_child(name, true, true);
            if (!n || n->get("visible").as_bool() != shown) wrong += std::string(" ") + name;
        }
        return wrong;
    }
};

// Entities are put back as they stood when play began, while the tile layers keep what play did to
// them. The brick and the note block lie on different layers, so the restore is seen to reach
// beyond layer 0.
TEST_F(EditorPlay, StoppingAPlayTestRestoresEveryEntityButKeepsTileChanges) {
    eng::Node* brick = put(0, {3, -2}, kBrick);
    eng::Node* note = put(1, {5, -3}, kNoteBlock);
    ASSERT_NE(brick, nullptr);
    ASSERT_NE(note, nullptr);
    const Vector2 brick_at = dynamic_cast<eng::Node2D*>(brick)->get_position();
    const std::string brick_scene = brick->get_scene_file_path();
    const Vector2 player_at = player()->get_position();
    // While editing, the entity layer does not process, so placed entities stay where they were
    // put. Play lifts this and stopping must bring it back.
    ASSERT_EQ(entities(0).get_process_mode(), eng::ProcessMode::DISABLED);
    EXPECT_EQ(aids_not(true), "");

    editor->play_level();
    EXPECT_EQ(editor->current_state, LevelEditor::PLAYTESTING);
    EXPECT_EQ(aids_not(false), "") << "hidden during the play-test";
    EXPECT_TRUE(LevelEditor::playing_level);
    EXPECT_TRUE(global->level_editor_is_playtesting());
    EXPECT_TRUE(global->can_time_tick);
    EXPECT_EQ(global->time, level->time_limit);
    EXPECT_NE(entities(0).get_process_mode(), eng::ProcessMode::DISABLED);
    // The document holds the sublevel as play began.
    const std::string at_start = level_file_text(LevelEditor::level_file);
    // Guards the text comparison at the end, which two empty strings would pass as well.
    EXPECT_NE(at_start.find("\"Levels\""), std::string::npos);

    // Play changes things: the brick is moved, the note block destroyed, the player walks,
    // a tile appears.
    dynamic_cast<eng::Node2D*>(editor->entity_at(0, {3, -2}))->set_position({999, 999});
    // queue_free only marks the node; it goes during the ticks below, so the note block is truly
    // gone before play stops.
    editor->entity_at(1, {5, -3})->queue_free();
    player()->set_position({400, -40});
    tiles(0).set_cell({8, 0}, 0, {1, 0});
    tick(2);

    editor->stop_testing();
    tick();
    EXPECT_EQ(editor->current_state, LevelEditor::IDLE);
    EXPECT_FALSE(LevelEditor::playing_level);
    EXPECT_FALSE(global->can_time_tick);
    EXPECT_EQ(entities(0).get_process_mode(), eng::ProcessMode::DISABLED);
    EXPECT_EQ(aids_not(true), "") << "back when editing";
    // Exactly one: the player from the play-test must not remain beside the restored one. The
    // check is fatal because the next line uses the player.
    ASSERT_EQ(player_count(), 1);
    EXPECT_EQ(player()->get_position(), player_at);
    auto* brick_back = dynamic_cast<eng::Node2D*>(editor->entity_at(0, {3, -2}));
    ASSERT_NE(brick_back, nullptr);
    EXPECT_EQ(brick_back->get_position(), brick_at);
    EXPECT_EQ(brick_back->get_scene_file_path(), brick_scene);
    EXPECT_NE(editor->entity_at(1, {5, -3}), nullptr);
    // The note block is back once, with no second copy beside it.
    EXPECT_EQ(live(1).size(), 1u);
    EXPECT_EQ(tiles(0).get_cell_source_id({8, 0}), 0);
    // The restored layers are the editor's layers: the tools act on them.
    editor->current_layer = 0;
    // If the editor still held the layers from before the restore, this would remove nothing that
    // entity_at can see.
    editor->remove_tile({3, -2});
    tick();
    EXPECT_EQ(editor->entity_at(0, {3, -2}), nullptr);
    // The document reads as it did when play began: neither the tile added in play nor the removal
    // just made has reached it.
    EXPECT_EQ(level_file_text(LevelEditor::level_file), at_start);
}

// On a touch screen the Select button starts and stops the play-test like the play key.
TEST_F(EditorPlay, TheTouchSelectButtonStartsAndStopsThePlayTest) {
    // The search starts at the root of the tree, so the button need not sit below the editor.
    auto* select = dynamic_cast<eng::TouchScreenButton*>(h.tree().get_root()->find_child("Select", true, false));
    ASSERT_NE(select, nullptr);
    eng::InputEventScreenTouch t;
    t.index = 0;
    // The centre of the touch area is in the button's own coordinates; the transform carries it to
    // the global position where the touch has to land.
    t.position = select->get_global_transform().xform(select->get_touch_area().get_center());
    // One turn is a whole tap, press and release with a tick after each. Without the release the
    // second press would not be a new one. The first tap must lead to PLAYTESTING, the second to
    // IDLE.
    for (auto want : {LevelEditor::PLAYTESTING, LevelEditor::IDLE}) {
        t.pressed = true;
        eng::Input::get().parse_input_event(t);
        tick();
        t.pressed = false;
        eng::Input::get().parse_input_event(t);
        tick();
        EXPECT_EQ(editor->current_state, want);
    }
}

TEST_F(EditorPlay, TheEditorPlayKeyStartsAndStopsAndTheDeathOfThePlayerStops) {
    // A checkpoint left from an earlier run; starting the play-test must drop it, or the player
    // could begin in the middle of the level.
    Checkpoint::passed_checkpoints.push_back(eng::Variant("0,(1, 2)"));
    press("editor_play");
    tick();
    release("editor_play");
    EXPECT_EQ(editor->current_state, LevelEditor::PLAYTESTING);
    EXPECT_TRUE(Checkpoint::passed_checkpoints.empty());
    // A tick with the key up, so that the next press counts as a new one.
    tick();
    press("editor_play");
    tick();
    release("editor_play");
    EXPECT_EQ(editor->current_state, LevelEditor::IDLE);

    // A death ends the play-test after its pause; so does a second one.
    for (int round = 0; round < 2; ++round) {
        // The second round shows that the player restored after a death can be played and killed
        // again. 240 ticks are four seconds, enough for the pause after the death.
        editor->play_level();
        player()->die();
        tick(240);
        EXPECT_EQ(editor->current_state, LevelEditor::IDLE) << round;
        EXPECT_EQ(player_count(), 1) << round;
    }
}

// Leaving a sublevel stores its entities and settings, and returning builds them again. The two
// time limits, 250 and 120, differ so that a value carried over from the other sublevel would
// show.
TEST_F(EditorPlay, ChangingSublevelWhileEditingKeepsBothSublevels) {
    put(0, {3, -2}, kBrick);
    level->time_limit = 250;
    editor->transition_to_sublevel(2);
    tick(30);
    EXPECT_EQ(editor->sub_level_id, 2);
    EXPECT_EQ(editor->entity_at(0, {3, -2}), nullptr);
    // Pausing has to be possible again once the change is over.
    EXPECT_TRUE(global->can_pause);
    put(0, {6, -4}, kNoteBlock);
    level->time_limit = 120;

    editor->transition_to_sublevel(0);
    tick(30);
    EXPECT_EQ(editor->sub_level_id, 0);
    EXPECT_NE(editor->entity_at(0, {3, -2}), nullptr);
    EXPECT_EQ(editor->entity_at(0, {6, -4}), nullptr);
    EXPECT_EQ(level->time_limit, 250);
    // The control follows a change made in code; it must read 0 here, or setting it to 2 below
    // would be no change and would start nothing.
    EXPECT_EQ(ui<eng::Range>("SubLevelID")->get_value(), 0.0);
    // The sublevel control leads to the same change.
    ui<eng::Range>("SubLevelID")->set_value(2);
    tick(30);
    EXPECT_EQ(editor->sub_level_id, 2);
    EXPECT_NE(editor->entity_at(0, {6, -4}), nullptr);
    EXPECT_EQ(level->time_limit, 120);
    // There is no going to 7: the editor stays in the sublevel it has.
    editor->transition_to_sublevel(7);
    EXPECT_EQ(editor->sub_level_id, 2);
}

// Stopping does not lead back to the sublevel where play began. The editor stays where the player
// went, and what happened there during play is not written to the document.
TEST_F(EditorPlay, APlayTestThatChangesSublevelEndsThereAndTheDocumentKeepsTheStart) {
    put(0, {3, -2}, kBrick);
    editor->play_level();
    const std::string at_start = level_file_text(LevelEditor::level_file);
    // Set by hand in place of a real trip through a pipe, so no pipe is needed on either side.
    LevelEditor::play_pipe_transition = true;
    editor->transition_to_sublevel(2);
    // The wait is bounded, so a change that never ends fails at the ASSERT below and does not hang
    // the run.
    for (int i = 0; i < 600 && editor->changing_sublevel; ++i) tick();
    ASSERT_FALSE(editor->changing_sublevel);
    EXPECT_EQ(editor->sub_level_id, 2);
    EXPECT_EQ(editor->entity_at(0, {3, -2}), nullptr);
    put(0, {9, -1}, kBrick);  // stands for an entity of the new sublevel
    editor->stop_testing();
    tick();
    EXPECT_EQ(editor->sub_level_id, 2);
    EXPECT_EQ(level_file_text(LevelEditor::level_file), at_start);
    EXPECT_EQ(player_count(), 1);
}

// Pipes and doors placed with the editor's own tool, their settings in the level file (through
// fixture scenes that give them a property exposer).
class EditorTrips : public EditorPlay {
public:
    static constexpr const char* kPipe = "Scenes/Test/ExposedPipeArea";
    static constexpr const char* kDoor = "Scenes/Test/ExposedDoor";
    void SetUp() override {
        // The base comes first: it makes the loader whose map is replaced below.
        EditorPlay::SetUp();
        std::string json = kEditorMapJson;
        // Put in just before the closing brace of the base map, hence the comma at the start of
        // the inserted text.
        json.insert(json.rfind('}'), R"(, "AG": ["Scenes/Test/ExposedPipeArea", "0,8"],
                                          "AH": ["Scenes/Test/ExposedDoor", "0,8"])");
        const EntityIDMap map = EntityIDMap::parse(json, "editor trip map");
        // Three holders need the same map: the mapper, the property exposer and this editor's
        // loader. If one kept the base map, the two added scenes would be unknown to it.
        EntityIDMapper::set_map(map);
        PropertyExposer::set_map(map);
        loader->map = map;
        // These are statics and outlive a test. A trip left pending would change how the next play
        // start treats the player, so they are cleared both here and in TearDown; -1 means that no
        // trip is pending.
        PipeArea::exiting_pipe_id = -1;
        Door::exiting_door_id = -1;
        Door::unlocked_doors.clear();
    }
    void TearDown() override {
        PipeArea::exiting_pipe_id = -1;
        Door::exiting_door_id = -1;
        Door::unlocked_doors.clear();
        EditorPlay::TearDown();
    }
    // Places the scene with offset {0, 8}, the same as the "0,8" it has in the map from SetUp,
    // then sets the properties on the live node. They reach the level file when the sublevel is
    // stored, so place() has to come before to_sublevel(). Returns null, with a failure noted, if
    // nothing was placed.
    eng::Node2D* place(const char* scene, Vector2i cell, std::initializer_list<std::pair<const char*, eng::Variant>> props) {
        auto* n = dynamic_cast<eng::Node2D*>(put(0, cell, scene, {0, 8}));
        EXPECT_NE(n, nullptr) << scene;
        if (n)
            for (const auto& [name, value] : props) n->set(name, value);
        return n;
    }
    // Changes sublevel and waits for the end of it. A failing ASSERT leaves only this helper, not
    // the test that called it, and the macro needs the void return type.
    void to_sublevel(int s) {
        editor->transition_to_sublevel(s);
        for (int i = 0; i < 600 && editor->changing_sublevel; ++i) tick();
        ASSERT_FALSE(editor->changing_sublevel);
        ASSERT_EQ(editor->sub_level_id, s);
    }
    // Runs the game until the condition holds (at most ten seconds of ticks).
    bool run_until(const std::function<bool()>& done) {
        // The condition is tested before a tick, so one that already holds costs no time, and once
        // more after the last tick, so a change made by that tick still counts.
        for (int i = 0; i < 600; ++i) {
            if (done()) return true;
            tick();
        }
        return done();
    }
};

// The two pipes belong together by their shared pipe_id of 7: the entry in sublevel 0 names
// sublevel 2 as its target, and the exit waits there.
TEST_F(EditorTrips, APipeTripIntoAnotherSublevelLetsThePlayerOutOfItsExitPipe) {
    place(kPipe, {4, 0}, {{"pipe_id", 7}, {"target_sub_level", 2}});
    to_sublevel(2);
    eng::Node2D* exit = place(kPipe, {12, -3},
                              {{"pipe_id", 7}, {"exit_only", true}, {"enter_direction", int(PipeArea::UP)}});
    // Copied as a value, because the pipe in play is built anew from the document and this node is
    // not the one the player will meet.
    const Vector2 exit_at = exit->get_global_position();
    // Leaving sublevel 2 stores the exit pipe in the document, from which the trip brings it back.
    to_sublevel(0);
    // Looked up again after the round trip: its target of 2 must have come back out of the level
    // file.
    auto* entry = dynamic_cast<PipeArea*>(editor->entity_at(0, {4, 0}));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->target_sub_level, 2);

    editor->play_level();
    ASSERT_NE(player()->find_power_state("Big"), nullptr);
    // Big, because a plain play start makes the player Small; only a state other than Small can
    // show that the trip kept it.
    player()->set_power_state(player()->find_power_state("Big"));
    player()->enter_pipe(entry);
    // The id alone is not enough: it may already read 2 while the change is still running.
    ASSERT_TRUE(run_until([&] { return editor->sub_level_id == 2 && !editor->changing_sublevel; }));
    // The hand-over is answered: the exit pipe takes the player, the pending id is gone.
    EXPECT_FALSE(LevelEditor::play_pipe_transition);
    EXPECT_EQ(PipeArea::exiting_pipe_id, -1);
    EXPECT_TRUE(global->can_pause);
    // Only x is compared, since the exit pipe faces up and the player is moving along y.
    EXPECT_NEAR(player()->get_global_position().x, exit_at.x, 1.0);
    ASSERT_TRUE(run_until([&] { return player()->states()->is_state("Normal"); }));
    EXPECT_EQ(player()->get_power_state(), player()->find_power_state("Big"));

    editor->stop_testing();
    tick();
    EXPECT_EQ(editor->sub_level_id, 2);
    EXPECT_EQ(player_count(), 1);
    // A play start with a trip pending keeps the power state the player has.
    player()->set_power_state(player()->find_power_state("Big"));
    PipeArea::exiting_pipe_id = 7;
    player()->editor_level_start();
    EXPECT_EQ(player()->get_power_state(), player()->find_power_state("Big"));
    // The same call with no trip pending is an ordinary start and puts the player back to Small.
    PipeArea::exiting_pipe_id = -1;
    player()->editor_level_start();
    EXPECT_EQ(player()->get_power_state(), player()->find_power_state("Small"));
}

// The doors pair up by door_id 3; only the first names a target sublevel, so the trip goes one
// way, from 0 to 1.
TEST_F(EditorTrips, ADoorTripIntoAnotherSublevelEndsAtThePartnerAndStoppingForgetsTheKeys) {
    place(kDoor, {4, 0}, {{"door_id", 3}, {"sublevel_id", 1}});
    to_sublevel(1);
    eng::Node2D* partner = place(kDoor, {10, -2}, {{"door_id", 3}});
    const Vector2 partner_at = partner->get_global_position();
    to_sublevel(0);

    editor->play_level();
    auto* door = dynamic_cast<Door*>(editor->entity_at(0, {4, 0}));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->sublevel_id, 1);
    // The list holds door ids, so the entry 3 makes this door count as unlocked and the player can
    // pass without a key.
    Door::unlocked_doors.push_back(eng::Variant(3));
    door->player_enter(player());
    ASSERT_TRUE(run_until([&] { return editor->sub_level_id == 1 && !editor->changing_sublevel; }));
    // The partner door clears the pending id when it takes the player, so -1 marks the arrival.
    ASSERT_TRUE(run_until([&] { return Door::exiting_door_id == -1; }));
    EXPECT_FALSE(LevelEditor::play_door_transition);
    // Put at the partner door, then free to move: at most a step of gravity away.
    EXPECT_EQ(player()->get_global_position().x, partner_at.x);
    EXPECT_NEAR(player()->get_global_position().y, partner_at.y, 2.0);

    editor->stop_testing();
    // Looked at without a tick in between: stopping itself empties the list before it returns.
    EXPECT_TRUE(Door::unlocked_doors.empty());
    EXPECT_EQ(editor->sub_level_id, 1);
}

TEST_F(EditorPlay, SavingThroughTheDialogWritesThePascalCaseFileAndShowsTheNotice) {
    put(0, {3, -2}, kBrick);
    editor->open_save_dialog();
    EXPECT_EQ(editor->current_state, LevelEditor::SAVE_MENU);
    ui<eng::LineEdit>("LevelName")->set_text("MY LEVEL");
    ui<eng::LineEdit>("LevelAuthor")->set_text("ORLA");
    ui<eng::LineEdit>("Description")->set_text("TWO PIPES");
    ui<eng::Range>("DifficultySlider")->set_value(3);
    int saved = 0;
    // Counted, not just flagged, so a save announced twice would fail.
    editor->level_saved.connect([&]() { ++saved; });
    ui<eng::Button>("Confirm")->press();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(editor->current_state, LevelEditor::TILE_MENU);
    // The file name is made from the level name, with words capitalised and joined: "MY LEVEL"
    // gives "MyLevel.lvl". The name stored in the level keeps its own spelling, as checked below.
    EXPECT_EQ(editor->last_save_notice, "'MyLevel.lvl' Saved.");
    EXPECT_EQ(ui<eng::Node>("SaveDialog")->get("text").as_string(), "'MyLevel.lvl' Saved.");
    EXPECT_EQ(LevelEditor::level_name, "MY LEVEL");
    EXPECT_EQ(LevelEditor::difficulty, 3);
    // Read back from disk, so the checks cover the written file and not merely the values held in
    // memory.
    const LevelFileParse back = read_level_file(h.user_dir() + "/custom_levels/MyLevel.lvl");
    ASSERT_TRUE(back.ok()) << back.error;
    const LevelInfo info = read_level_info(back.document);
    EXPECT_EQ(info.name, "MY LEVEL");
    EXPECT_EQ(info.author, "ORLA");
    EXPECT_EQ(info.difficulty, 3);
    // The game's version as the version file's line reads, without its line break.
    std::string version_line;
    // Extraction with >> stops at white space, which drops the line break. If the file could not
    // be read the string stays empty, and the next check reports that before the versions are
    // compared.
    std::istringstream(eng::fs::read_packaged("version.txt").value_or("")) >> version_line;
    EXPECT_FALSE(version_line.empty());
    EXPECT_EQ(back.document.as_dictionary().get("Version").as_string(), version_line);
    // A run of spaces counts as one gap between words, and small first letters are raised.
    EXPECT_EQ(LevelEditor::level_file_name("a  big level"), "ABigLevel.lvl");
}

// Settings are changed through the editor's handlers or its controls and must show at once in the
// level, and for theme, time and campaign also in the global state. Saving and reloading then
// tells the stored settings from the one that lasts only for the session.
TEST_F(EditorPlay, LevelSettingsTakeEffectAtOnceAndLowGravityIsNotSaved) {
    editor->theme_selected(3);
    EXPECT_EQ(level->theme, Level::THEME_IDXS()[3]);
    EXPECT_EQ(global->get_level_theme(), Level::THEME_IDXS()[3]);
    editor->time_selected(1);
    EXPECT_EQ(level->theme_time, "Night");
    EXPECT_EQ(global->get_theme_time(), "Night");
    EXPECT_EQ(bg->get_time_of_day(), 1);
    editor->campaign_selected(2);
    EXPECT_EQ(level->campaign, "KTRQ");
    EXPECT_EQ(global->current_campaign, "KTRQ");
    ui<eng::Button>("Backscroll")->set_pressed(true);
    EXPECT_TRUE(level->can_backscroll);
    // The control takes a positive height; the level stores it negated, 320 as -320, because y
    // grows downwards.
    ui<eng::Range>("HeightLimit")->set_value(320);
    EXPECT_EQ(level->vertical_height, -320);
    ui<eng::Range>("TimeLimit")->set_value(250);
    EXPECT_EQ(level->time_limit, 250);
    editor->music_selected(5);
    EXPECT_EQ(editor->bgm_id, 5);
    editor->music_selected(99);  // out of the list: kept
    EXPECT_EQ(editor->bgm_id, 5);
    EXPECT_EQ(ui<eng::OptionButton>("LevelMusic")->get_item_count(), 24);

    ui<eng::Button>("LowGravity")->set_pressed(true);
    // Half of the usual 10.0, to which the reload below must return.
    EXPECT_EQ(global->entity_gravity, 5.0);
    EXPECT_TRUE(player()->low_gravity);

    // Saved and built again in a fresh editor: the settings come back, low gravity does not.
    saver->save_level("G", "", "", 0);
    // Held here while the old editor is taken down, then given to the static again before the new
    // scene loads.
    const eng::Variant doc = LevelEditor::level_file;
    // remove_child hands over ownership and reset destroys the editor at once. The pointer must
    // not be used again until the new scene is assigned to it.
    editor->get_parent()->remove_child(editor).reset();
    LevelEditor::level_file = doc;
    editor = dynamic_cast<LevelEditor*>(h.load_scene("Scenes/Levels/LevelEditor"));
    ASSERT_NE(editor, nullptr);
    // The new loader needs the test ids before the first tick, or the entities in the document
    // could not be matched to their scenes.
    editor->get_node_as<LevelLoader>(eng::NodePath("LevelLoader"))->map =
        EntityIDMap::parse(kEditorMapJson, "editor test map");
    tick();
    EXPECT_EQ(global->entity_gravity, 10.0);
    EXPECT_EQ(editor->level()->time_limit, 250);
    EXPECT_EQ(editor->level()->vertical_height, -320);
    // The controls must show the loaded values too, not their defaults.
    EXPECT_EQ(ui<eng::Range>("TimeLimit")->get_value(), 250.0);
    EXPECT_EQ(ui<eng::OptionButton>("Campaign")->get_selected(), 2);
}

TEST_F(EditorPlay, CustomLevelPlayStartsAtOnceWithoutEditingTools) {
    put(0, {3, -2}, kBrick);
    saver->save_level("PLAY ME", "", "", 0);
    const eng::Variant doc = LevelEditor::level_file;
    editor->get_parent()->remove_child(editor).reset();
    tick();
    // Mode, play flag and document are set before the scene loads, because the editor decides from
    // them as it starts whether to play or to edit.
    global->current_game_mode = Global::CUSTOM_LEVEL;
    LevelEditor::load_play = true;
    LevelEditor::level_file = doc;
    editor = dynamic_cast<LevelEditor*>(h.load_scene("Scenes/Levels/LevelEditor"));
    ASSERT_NE(editor, nullptr);
    editor->get_node_as<LevelLoader>(eng::NodePath("LevelLoader"))->map =
        EntityIDMap::parse(kEditorMapJson, "editor test map");
    tick(2);
    EXPECT_EQ(editor->current_state, LevelEditor::PLAYTESTING);
    EXPECT_TRUE(LevelEditor::playing_level);
    EXPECT_NE(editor->entity_at(0, {3, -2}), nullptr);
    // The menu is absent altogether, whereas the aids in the next check exist but are hidden.
    EXPECT_EQ(editor->find_child("TileMenu", true, true), nullptr);
    EXPECT_EQ(aids_not(false), "");
    // No layers were put aside, as there is no editing state to go back to.
    EXPECT_FALSE(editor->saved_entity_layers[0]);
    // The editor keys do nothing.
    press("editor_play");
    tick();
    release("editor_play");
    EXPECT_EQ(editor->current_state, LevelEditor::PLAYTESTING);
    EXPECT_EQ(level_file_text(LevelEditor::level_file), level_file_text(doc));
    // A static; left set, it would make the editors of later tests start in play.
    LevelEditor::load_play = false;
}

TEST_F(EditorPlay, EntityHelpersFollowPlayStartAndStop) {
    // The nodes go to the editor with add_child, which then owns them, so nothing here deletes
    // them.
    auto* relay = new LevelEditorToggleDetection();
    auto* shown = new LevelEditorVisibleNode();
    auto* elevator = new EditorLinkedElevator();
    editor->add_child(relay);
    editor->add_child(shown);
    editor->add_child(elevator);
    std::vector<std::string> heard;
    relay->toggled.connect([&]() { heard.push_back("toggled"); });
    relay->level_start.connect([&]() { heard.push_back("start"); });
    relay->editor_start.connect([&]() { heard.push_back("editor"); });
    EXPECT_TRUE(shown->is_visible());
    tick();
    editor->play_level();
    EXPECT_FALSE(shown->is_visible());
    editor->stop_testing();
    EXPECT_TRUE(shown->is_visible());
    // Starting gives "toggled" before "start", stopping gives "editor" before "toggled". Listeners
    // can depend on this order, so it is compared as a whole.
    EXPECT_EQ(heard, (std::vector<std::string>{"toggled", "start", "editor", "toggled"}));
    // Sizes out of range are moved to the nearest bound: width 12 becomes 8 and left height 0
    // becomes 1. The right height was not set and keeps its 2.
    elevator->set("width", 12);
    elevator->set("left_height", 0);
    EXPECT_EQ(elevator->get_width(), 8);
    EXPECT_EQ(elevator->get_left_height(), 1);
    EXPECT_EQ(elevator->get_right_height(), 2);
}


// In the play-test the player jumps into a question block placed in the editor; its mushroom
// rises out of it and walks off along the ground.
TEST_F(EditorPlay, AMushroomRisesOutOfAQuestionBlockAndWalksOff) {
    // A floor of 48 tiles, from x -24 to 23, so the mushroom has ground to walk on whichever way
    // it turns.
    for (int x = -24; x < 24; ++x) put_tile(0, {x, 0});
    const Vector2i cell{-15, -4};  // over the player's head
    auto* block = dynamic_cast<Block*>(put(0, cell, kExposedBlock));
    ASSERT_NE(block, nullptr);
    block->set_item(eng::PackedScene::load("Scenes/Prefabs/Entities/Items/SuperMushroom"));
    const Vector2 block_at = block->get_global_position();
    editor->play_level();
    // Half a second for the player to settle on the floor, since a jump needs ground underfoot.
    tick(30);
    press("jump_0");
    tick(20);
    release("jump_0");
    std::vector<SuperMushroom*> found;
    // A std::function and not a plain lambda, because it has to call itself for the children.
    std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
        if (auto* m = dynamic_cast<SuperMushroom*>(n)) found.push_back(m);
        for (eng::Node* c : n->get_children()) walk(c);
    };
    walk(editor);
    ASSERT_EQ(found.size(), 1u) << "the block gave nothing";
    // The reference turns null when the mushroom is freed, for example when the player takes it; a
    // bare pointer would be left dangling in the loop.
    eng::ObjectRef<SuperMushroom> mushroom(found[0]);
    double highest = 0.0;
    for (int i = 0; i < 140 && mushroom; ++i) {
        tick();
        // y grows downwards, so the smallest y is the highest point. The start value 0.0 is the
        // height of the floor.
        if (mushroom) highest = std::min(highest, mushroom->get_global_position().y);
    }
    ASSERT_TRUE(mushroom.get()) << "the player, standing still, took it";
    EXPECT_NEAR(highest, block_at.y - 8, 0.5) << "it rises onto the block";
    // The distance is taken without its sign, so either direction will do.
    EXPECT_GT(std::abs(mushroom->get_global_position().x - block_at.x), 24.0) << "it walks off";
    EXPECT_NEAR(mushroom->get_global_position().y, 0.0, 0.5) << "down onto the ground";
}

}  // namespace
}  // namespace kestrin::testing
