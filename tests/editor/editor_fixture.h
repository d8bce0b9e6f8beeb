// The packaged level editor scene in a headless game, with an id map that names the block
// scenes and a fixture block that exposes its contents.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "core/startup.h"
#include "editor/entity_id_map.h"
#include "editor/level_editor.h"
#include "editor/level_loader.h"
#include "editor/level_saver.h"
#include "editor/property_exposer.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"
#include "level/checkpoint.h"
#include "level/level.h"
#include "level/level_bg.h"
#include "player/player.h"
#include "../game_tree.h"

namespace kestrin::testing {

// Brings up the level editor scene in a headless game and gives tests short ways to place, find
// and drive things in it. SetUp starts the services, resets the editor's static state, loads the
// scene and only then puts in the small id map below. Placing goes through
// LevelEditor::place_tile, and keys and mouse go through the shared Input, so a test calls tick()
// for the editor to act on them. The node pointers lead into the harness's tree and are of use
// only while h lives.
inline constexpr const char* kEditorMapJson = R"({
    "AA": ["Scenes/Prefabs/Entities/Player", "0,8"],
    "AB": ["Scenes/Prefabs/Entities/Items/SuperMushroom", "0,8"],
    "AC": ["Scenes/Prefabs/Entities/Blocks/Brick", "0,0"],
    "AD": ["Scenes/Test/ExposedQuestionBlock", "0,0"],
    "AE": ["Scenes/Prefabs/Entities/Blocks/NoteBlock", "0,0"],
    "AF": ["Scenes/Test/NoSuchScene", "0,0"]
})";

inline constexpr const char* kBrick = "Scenes/Prefabs/Entities/Blocks/Brick";
inline constexpr const char* kExposedBlock = "Scenes/Test/ExposedQuestionBlock";
inline constexpr const char* kNoteBlock = "Scenes/Prefabs/Entities/Blocks/NoteBlock";

class EditorWorld : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(set_up_game_tree(h), "");
        // Done before the services start, so that nothing an earlier test cached is used again.
        ResourceSetterNew::clear_cache(true);
        start_services(h.tree());
        global = Global::get();
        // Set before the scene loads, so the editor starts up already in editing mode.
        global->current_game_mode = Global::LEVEL_EDITOR;
        // The statics from here on outlive a test; a leftover document, name or play flag would
        // change how the next editor starts.
        LevelEditor::level_file = eng::Variant();
        LevelEditor::playing_level = false;
        LevelEditor::load_play = false;
        LevelEditor::level_name.clear();
        LevelEditor::level_author.clear();
        LevelEditor::level_desc.clear();
        LevelEditor::difficulty = 0;
        Checkpoint::sublevel_id = 0;
        editor = dynamic_cast<LevelEditor*>(h.load_scene("Scenes/Levels/LevelEditor"));
        ASSERT_NE(editor, nullptr) << (h.messages().empty() ? "" : h.messages().back());
        // The mapper, the exposer and the loader must share one map, or an id written by one would
        // mean another scene to the next. It is set after loading because the loader is a node of
        // the scene.
        const EntityIDMap map = EntityIDMap::parse(kEditorMapJson, "editor test map");
        EntityIDMapper::set_map(map);
        PropertyExposer::set_map(map);
        saver = editor->get_node_as<LevelSaver>(eng::NodePath("LevelSaver"));
        loader = editor->get_node_as<LevelLoader>(eng::NodePath("LevelLoader"));
        ASSERT_NE(saver, nullptr);
        ASSERT_NE(loader, nullptr);
        loader->map = map;
        level = editor->level();
        ASSERT_NE(level, nullptr);
        bg = level->get_node_as<LevelBG>(eng::NodePath("LevelBG"));
        ASSERT_NE(bg, nullptr);
        // The editor builds its sublevel one frame after it starts.
        tick();
    }
    void TearDown() override {
        // Input is shared by the whole process, so an action still held would be pressed in the
        // next test.
        eng::Input::get().reset();
        LevelEditor::level_file = eng::Variant();
    }

    // Dereferenced unchecked, so the layer must exist in the editor.
    eng::TileMapLayer& tiles(int layer) { return *editor->tile_layer(layer); }
    eng::Node2D& entities(int layer) { return *editor->entity_layer(layer); }
    // Places an entity scene with the editor's own tool.
    eng::Node* put(int layer, eng::Vector2i cell, const std::string& scene, eng::Vector2i offset = {0, 0}) {
        // place_tile takes only the cell; layer, mode, scene and offset are read from the editor,
        // so they are set first. They keep these values after the call.
        editor->current_layer = layer;
        editor->mode = LevelEditor::MODE_ENTITY;
        editor->current_entity_scene = scene;
        editor->current_spawn_offset = offset;
        editor->place_tile(cell);
        // Reads the cell back from the editor, so the test gets what really stands there.
        return editor->entity_at(layer, cell);
    }
    void put_tile(int layer, eng::Vector2i cell, eng::Vector2i atlas = {0, 0}) {
        editor->current_layer = layer;
        editor->mode = LevelEditor::MODE_TILE;
        editor->current_tile_source = 0;
        editor->current_tile_coords = atlas;
        editor->place_tile(cell);
    }
    // Live, not-yet-freed children of an entity layer.
    std::vector<eng::Node*> live(int layer) {
        std::vector<eng::Node*> out;
        // A node queued for deletion stays a child until it is really freed, so counting right
        // after an erase would include it.
        for (eng::Node* c : entities(layer).get_children())
            if (!c->is_queued_for_deletion()) out.push_back(c);
        return out;
    }
    // True when a label under Global (its message column) shows this text.
    bool shown(const std::string& text) {
        std::function<bool(eng::Node*)> walk = [&](eng::Node* n) {
            // Asks for the property first, as many nodes have no text. A part of the text is
            // enough for a match.
            if (n->has_property("text") && n->get("text").as_string().find(text) != std::string::npos)
                return true;
            for (eng::Node* c : n->get_children())
                if (walk(c)) return true;
            return false;
        };
        return global && walk(global);
    }
    int player_count() { return int(h.tree().get_nodes_in_group("Players").size()); }
    // Null when the group is empty or its first node is not a Player.
    Player* player() { return dynamic_cast<Player*>(h.tree().get_first_node_in_group("Players")); }
    // Moves the mouse over a level pixel (through the view of the editor camera).
    void mouse_at(const eng::Vector2& level_pixel) {
        auto* vp = dynamic_cast<eng::Viewport*>(editor->get_viewport_node());
        eng::InputEventMouseMotion motion;
        // Mouse events use viewport pixels. With the view scrolled 100 pixels right and no zoom,
        // level x 150 becomes 50.
        motion.position = vp->get_canvas_transform().xform(level_pixel);
        eng::Input::get().parse_input_event(motion);
    }
    // The action stays down until release(), so a tick() belongs between the two for the editor to
    // see the press.
    void press(const std::string& action) { eng::Input::get().action_press(action); }
    void release(const std::string& action) { eng::Input::get().action_release(action); }
    void tick(int n = 1) { h.step(n); }

    eng::testing::Harness h{{std::string(KESTRIN_EDITOR_TEST_DIR) + "/fixtures"}};
    Global* global = nullptr;
    LevelEditor* editor = nullptr;
    LevelSaver* saver = nullptr;
    LevelLoader* loader = nullptr;
    Level* level = nullptr;
    LevelBG* bg = nullptr;
};

}  // namespace kestrin::testing
