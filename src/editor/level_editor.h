// LevelEditor: the controller of the level editor scene. It owns the five tile layers and the
// five entity layers of the level being edited, runs the cursor tools (place, remove, rectangle
// fill and clear, pick, inspect), the clipboards (copy, cut, paste), the editor camera, the
// layer switch and the palette choice by scroll wheel. The level file it edits is class-level
// (level_file) so that it outlives the scene.
//
// Scene contract: a child "Level" (a Level with "LevelBG") holding "TileLayer1".."TileLayer5"
// (TileMapLayers on a 16-pixel grid) and "EntityLayer1".."EntityLayer5" (Node2Ds whose children
// are the placed entities); optional children "Camera", "TileCursor" (with "Previews" -> "-2".."2"
// each with "Overlay", and "Timer"), "MultiSelectRect", "LayerDisplay", "LayerLabel",
// "ThemeName", "Info", "Grid", "ControllerInputWarning", "TileMenu", "TileModifierMenu",
// "LevelSaver", "LevelLoader" (the interface nodes are found by name anywhere in the scene, so
// they may sit under canvas layers). Missing optional nodes are skipped, so tests may build a bare one.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/level_records.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/node2d.h"
#include "engine/core/task.h"
#include "engine/core/variant.h"
#include "entities/music_note_block.h"

namespace eng {
class InputEvent;
class TileMapLayer;
class Camera2D;
}  // namespace eng

namespace kestrin {

class EditorTileSelector;
class Level;
class TilePropertySceneRef;

class LevelEditor : public eng::Node {
    ENG_CLASS(LevelEditor, eng::Node)
public:
    static void bind(eng::ClassBuilder<LevelEditor>& b);
    LevelEditor();
    ~LevelEditor() override;

    enum EditorState {
        IDLE,
        TILE_MENU,
        MODIFYING_TILE,
        SAVE_MENU,
        SELECTING_TILE_SCENE,
        QUITTING,
        PLAYTESTING,
        TRACK_EDITING
    };
    // What a left click places (the palette entry's type).
    enum Mode { MODE_TILE = 0, MODE_ENTITY = 1, MODE_TERRAIN = 2 };

    static constexpr int CAM_MOVE_SPEED_SLOW = 128;
    static constexpr int CAM_MOVE_SPEED_FAST = 256;
    static constexpr eng::Vector2i CURSOR_OFFSET{-8, -8};
    static constexpr eng::Vector2i BOUNDARY_CONNECT_TILE{0, 0};
    static constexpr int BOUNDARY_SOURCE = 6;
    static constexpr int LAYER_COUNT = 5;
    // The editing area (see level_records.h).
    static constexpr int MIN_ROW = kMinRow;
    static constexpr int MAX_ROW = kMaxRow;
    static constexpr int MIN_COLUMN = kMinColumn;
    static constexpr int MAX_COLUMN = kMaxColumn;
    // The tile that belongs to the editor scene and survives every clearing of the layers.
    static constexpr int FIXED_TILE_SOURCE = 0;
    static constexpr eng::Vector2i FIXED_TILE_ATLAS{13, 8};

    using EntityIndex = std::unordered_map<eng::Vector2i, eng::ObjectRef<eng::Node>, eng::Vector2iHash>;

    // ----- State -----
    int current_state = IDLE;
    int mode = MODE_TILE;
    eng::ObjectRef<EditorTileSelector> current_entity_selector;
    std::string current_entity_scene;  // packaged path of the entity to place
    eng::Vector2i current_spawn_offset{0, 8};
    int current_tile_source = 0;
    eng::Vector2i current_tile_coords;
    eng::Vector2i current_tile_flip;  // (horizontal, vertical), each 0 or 1
    int current_terrain_id = 0;
    std::vector<eng::ObjectRef<EditorTileSelector>> tile_list;
    int selected_tile_index = 0;
    eng::Vector2i select_start, select_end;
    bool multi_selecting = false;
    bool inspect_mode = false;
    eng::ObjectRef<eng::Node> current_inspect_tile;
    std::string selection_filter;
    int current_layer = 0;
    std::array<eng::ObjectRef<eng::TileMapLayer>, LAYER_COUNT> tile_layer_nodes;
    std::array<eng::ObjectRef<eng::Node2D>, LAYER_COUNT> entity_layer_nodes;
    std::array<EntityIndex, LAYER_COUNT> entity_tiles;
    // The clipboards live as long as the scene and are never cleared.
    std::unique_ptr<eng::Node> copied_node;
    int copied_tile_source_id = -1;
    eng::Vector2i copied_tile_atlas_coors;
    int copied_tile_terrain_id = -1;
    int sub_level_id = 0;
    int bgm_id = 0;
    // The mouse-cursor image the tools ask for: "inspect", "ruler", "pencil", "eraser" or ""
    // (the system default). The window layer shows it.
    std::string cursor_image;
    // The packaged picture and hot spot of a cursor image name ("" for the system arrow).
    static std::string cursor_picture(const std::string& name);
    static eng::Vector2i cursor_hotspot(const std::string& name);

    // ----- Class-level, outliving the scene -----
    static inline eng::Variant level_file;
    // The play-test runs; music note blocks set to play on load play only then (their flag is
    // this one).
    static inline bool& playing_level = MusicNoteBlock::editor_playing;
    static inline std::string level_name, level_author, level_desc;
    static inline int difficulty = 0;  // 0..4
    // The scene is entered to play a custom level: no snapshots, the document never changes.
    static inline bool load_play = false;
    // A pipe (or a door trip) that leads to another sublevel during play asks for it here.
    static inline bool play_pipe_transition = false;
    static inline bool play_door_transition = false;
    // Property access to the class-level flags (other code reaches the editor by name).
    bool get_playing_level() const { return playing_level; }
    void set_playing_level(bool on) { playing_level = on; }
    bool get_play_pipe_transition() const { return play_pipe_transition; }
    void set_play_pipe_transition(bool on) { play_pipe_transition = on; }
    bool get_play_door_transition() const { return play_door_transition; }
    void set_play_door_transition(bool on) { play_door_transition = on; }
    // The entity layers as play started (or as a sublevel was entered during a play-test);
    // stopping puts them back. Empty while editing.
    std::array<std::unique_ptr<eng::Node>, LAYER_COUNT> saved_entity_layers;
    // Set by transition_to_sublevel while it runs (pausing is forbidden for that time).
    bool changing_sublevel = false;

    // ----- Signals -----
    eng::Signal<EditorTileSelector*> tile_selected;
    eng::Signal<> level_start;
    eng::Signal<> editor_start;
    eng::Signal<> level_saved;

    // Finds the layers and the optional nodes, takes the palette (group "Selectors"), adds the
    // editor's key bindings that the input map lacks, and registers itself with Global.
    void _ready() override;
    void _exit_tree() override;
    // The editor's tick: cursor tools, camera, labels, menu key, layers (see the .cpp).
    void _physics_process(double delta) override;

    // ----- Play (level_editor_play.cpp) -----
    // Starts play: music, a clean run, the entity layers snapshotted (unless load_play) and
    // woken, the current sublevel put into the document (editing only), state PLAYTESTING.
    void play_level();
    // Ends a play-test: the snapshots replace the live entity layers, editing resumes.
    void stop_testing();
    // Builds another sublevel (0..4) into the layers; while editing the current one is put
    // into the document first, during play a pipe or door trip hands over to the new sublevel.
    void transition_to_sublevel(int sub_level);
    // The sublevel control: changes sublevel while editing (not when the loader set it).
    void sublevel_chosen(double value);
    // The level's music from bgm_id.
    void update_music();
    // Save and quit dialogs.
    void open_save_dialog();
    void close_save_menu();
    // Takes the dialog's fields, writes <PascalCase name>.lvl into custom_levels and shows the
    // notice; state TILE_MENU, level_saved emitted. False when the file could not be written.
    bool save_level();
    void quit_editor();
    // Opens the save dialog and goes back to the menu once a save completes.
    void save_level_before_exit();
    void go_back_to_menu();
    // Level settings from the menu's controls.
    void theme_selected(int index);
    void time_selected(int index);
    void music_selected(int index);
    void campaign_selected(int index);
    void backscroll_toggled(bool on);
    void height_limit_changed(double height);
    void time_limit_changed(double time);
    void low_gravity_toggled(bool on);
    // "MY LEVEL" -> "MyLevel.lvl": each word capitalised, the spaces removed.
    static std::string level_file_name(const std::string& level_name);
    // The text the save notice shows last ("'MyLevel.lvl' Saved.").
    std::string last_save_notice;

    // ----- Menu -----
    // Show or hide the tile menu (state TILE_MENU or IDLE); every palette entry is enabled.
    void open_tile_menu();
    void close_tile_menu();
    // Opens the key-binding view ("KeyBindings", a popup panel) over the tile menu; its closing
    // goes back to the tile menu.
    void open_bindings_menu();

    // ----- Palette -----
    // Makes the entry the one a left click places and emits tile_selected.
    void on_tile_selected(EditorTileSelector* entry);
    // Re-reads the palette from the group "Selectors" (group order) and connects every entry.
    void collect_tile_list();

    // ----- Tools, on the current layer -----
    // Places what `mode` says (or the clipboard when use_copy) at the cell.
    void place_tile(eng::Vector2i cell, bool use_copy = false);
    // Empties the cell and frees its entity (never the player).
    void remove_tile(eng::Vector2i cell);
    // Copies the cell's tile, terrain or entity into its clipboard.
    void copy_node(eng::Vector2i cell);
    // Copies the cell; an entity copied this way is removed.
    void cut_node(eng::Vector2i cell);
    // Places the clipboard at the cell.
    void paste_node(eng::Vector2i cell) { place_tile(cell, true); }
    // Makes the cell's tile, terrain or entity the one a left click places.
    void pick_tile(eng::Vector2i cell);
    // Sets the boundary tiles below and left of a cell on the bottom row or the leftmost column.
    void check_connect_boundary_tiles(eng::Vector2i cell, int layer);

    // ----- Inspecting -----
    // Opens the property menu of an entity that has editable properties (state MODIFYING_TILE).
    void open_tile_properties(eng::Node* entity);
    // The entity's registered properties that its exposer lists, in the registry's order, each
    // as {"name", "type", "hint", "hint_string", "class_name"}.
    eng::Array get_tile_properties(eng::Node* entity) const;
    // A scene-reference row of the property menu asks for an entity: the tile menu opens with
    // only the entries the property's filter allows; the next choice goes to the row.
    void open_tile_selection_menu_scene_ref(TilePropertySceneRef* row);

    // ----- Helpers the tools and other nodes use -----
    // The position divided by 16, each part cut toward zero.
    static eng::Vector2i global_position_to_tile_position(const eng::Vector2& position);
    // floor(position / 16): the cell under a level pixel.
    static eng::Vector2i cell_at(const eng::Vector2& position);
    // The cell held to rows -30..1 and columns from -16.
    static eng::Vector2i clamp_to_editing_area(eng::Vector2i cell);
    // The entity of a layer's cell, or null (the index entry of a freed entity is dropped).
    eng::Node* entity_at(int layer, eng::Vector2i cell);
    // The level node ("Level"), or null.
    Level* level() const;
    // The layer nodes of the current layer (null when missing).
    eng::TileMapLayer* tile_layer(int layer) const;
    eng::Node2D* entity_layer(int layer) const;
    // Whether a play-test or custom-level play is running (Global asks through its name).
    bool is_playtesting() const { return current_state == PLAYTESTING; }

    // ----- Per-tick parts (public so that tests drive them one by one) -----
    // The cursor tools for the mouse at `mouse` (level pixels).
    void handle_tile_cursor(const eng::Vector2& mouse);
    // Moves the camera by the editor's camera keys and holds it inside the level.
    void handle_camera(double delta);
    // The layer keys, and each layer's depth and opacity.
    void handle_layers();
    // The mouse position in level pixels (through the viewport's canvas transform).
    eng::Vector2 mouse_level_position() const;

    // Shows the joypad notice for joypad events, hides it for any other.
    void _input(const eng::InputEvent& event) override;

private:
    std::string shown_cursor_;  // the cursor image the window shows
    // Gives the window the cursor of cursor_image when it changed ("" back to the arrow).
    void show_cursor_image();
    eng::ObjectRef<eng::Camera2D> camera_;
    eng::ObjectRef<eng::Node2D> cursor_;
    eng::ObjectRef<eng::Node> multi_rect_;
    eng::ObjectRef<eng::Node> tile_menu_;
    eng::ObjectRef<eng::Node> modifier_menu_;
    eng::ObjectRef<eng::Node> previews_;
    eng::ObjectRef<eng::Node> theme_name_, info_, grid_, layer_display_, layer_label_, input_warning_;
    eng::ObjectRef<eng::Node> preview_timer_;
    eng::ObjectRef<TilePropertySceneRef> scene_ref_row_;

    void find_nodes();
    eng::Task start_scene();
    eng::Task sublevel_sequence(int sub_level);
    void play_cleanup(bool starting);
    void wake_entity_layers();
    void refresh_settings_controls();
    void index_unlisted_entities();
    void update_play_display();
    bool start_step_done_ = false;
    bool refreshing_controls_ = false;
    std::vector<std::unique_ptr<eng::Node>> retired_layers_;
    bool exit_after_save_ = false;
    void place_entity(eng::Vector2i cell, bool use_copy);
    void set_tile_cell(eng::Vector2i cell, int source, eng::Vector2i atlas, eng::Vector2i flip);
    int alternative_for_flip(int source, eng::Vector2i atlas, eng::Vector2i flip) const;
    void update_terrain(eng::Vector2i cell);
    void hide_preview();
    void show_preview();
    void fill_rectangle(bool place);
    void update_rect_display();
    void update_labels();
};

}  // namespace kestrin
