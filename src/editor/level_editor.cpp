/*
 * Runs the in-game level editor: each physics tick it turns mouse and keys into edits of the
 * current layer, moves the camera and keeps the palette, labels and cursor picture in step. The
 * field current_state decides what a tick may do: the cell tools work in IDLE, while menus and
 * play-testing switch them off. Start-up finds the scene's nodes, adds lacking key bindings and
 * fills the menus before it hands over to start(). Palette entries, the wheel and the pick tool
 * set the current mode and item, which place_tile then puts into a cell. Tiles live in the tile
 * map layers, and entities are child nodes that entity_tiles indexes by layer and cell, so code
 * that adds or removes an entity must keep that index in step.
 */
#include "editor/level_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/global.h"
#include "editor/editor_panels.h"
#include "editor/editor_tile_selector.h"
#include "editor/entity_id_map.h"
#include "editor/level_document.h"
#include "editor/level_settings.h"
#include "level/checkpoint.h"
#include "level/level_transition.h"
#include "engine/ui/button.h"
#include "engine/io/translation.h"
#include "engine/ui/label.h"
#include <cctype>
#include "editor/property_exposer.h"
#include "editor/tile_modifier_menu.h"
#include "editor/tile_property_rows.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/physics/tile_set.h"
#include "engine/render/camera2d.h"
#include "engine/ui/control.h"
#include "engine/render/viewport.h"
#include "engine/scene/packed_scene.h"
#include "core/settings_appliers.h"
#include "engine/io/resource_loader.h"
#include "engine/platform/window_sdl.h"
#include "level/level.h"
#include "player/player.h"

namespace kestrin {

ENG_REGISTER(LevelEditor)

// The between-level card names the custom level it leads into.
static const bool card_knows_custom_levels = [] {
    // The constant exists so that its initialiser installs this hook at program start. The pair is
    // built on each call, so the card gets the author and name held at that moment, not those of
    // start-up.
    LevelTransition::custom_level_info = [] { return std::make_pair(LevelEditor::level_author, LevelEditor::level_name); };
    return true;
}();

namespace {

using eng::Vector2;
using eng::Vector2i;

// Width and height of a tile in pixels. It is a double so that dividing a position by it keeps the
// fraction that floor and trunc need.
constexpr double kCell = 16.0;

// Reports the held state, true on each tick of a hold, which lets a drag paint cell after cell.
// The two helpers below answer for the press and the release alone, for actions that must run
// once.
bool pressed(const char* action) {
    return eng::Input::get().is_action_pressed(action);
}
bool just_pressed(const char* action) {
    return eng::Input::get().is_action_just_pressed(action);
}
bool just_released(const char* action) {
    return eng::Input::get().is_action_just_released(action);
}

// The editor's keys. The packaged input map may not list them; those it lacks are added with
// these bindings when the editor starts, so the editor works with any map.
constexpr const char* kEditorBindings = R"({
  "editor_open_menu": {"events": [{"type": "key", "keycode": "Tab"}]},
  "editor_play": {"events": [{"type": "key", "keycode": "Enter"}]},
  "mb_left": {"events": [{"type": "mouse_button", "button": 1}]},
  "mb_right": {"events": [{"type": "mouse_button", "button": 2}]},
  "pick_tile": {"events": [{"type": "mouse_button", "button": 3}]},
  "scroll_up": {"events": [{"type": "mouse_button", "button": 4}]},
  "scroll_down": {"events": [{"type": "mouse_button", "button": 5}]},
  "editor_select": {"events": [{"type": "key", "keycode": "Shift"}]},
  "editor_inspect": {"events": [{"type": "key", "keycode": "Alt"}]},
  "editor_copy": {"events": [{"type": "key", "keycode": "C"}]},
  "editor_cut": {"events": [{"type": "key", "keycode": "X"}]},
  "editor_cam_left": {"events": [{"type": "key", "keycode": "A"}]},
  "editor_cam_right": {"events": [{"type": "key", "keycode": "D"}]},
  "editor_cam_up": {"events": [{"type": "key", "keycode": "W"}]},
  "editor_cam_down": {"events": [{"type": "key", "keycode": "S"}]},
  "editor_cam_fast": {"events": [{"type": "key", "keycode": "Space"}]},
  "layer_up": {"events": [{"type": "key", "keycode": "E"}]},
  "layer_down": {"events": [{"type": "key", "keycode": "Q"}]},
  "ui_paste": {"events": [{"type": "key", "keycode": "V"}]}
})";

// Collects the lacking actions in one dictionary and loads them in a single call, so bindings the
// map already has are left as they are. A failure to load gives a warning and the editor still
// starts.
void add_missing_editor_actions() {
    auto& map = eng::InputMap::get();
    eng::JsonReadOptions opts;
    // Mouse button numbers must stay integers; read as floats, 1 would become 1.0.
    opts.numbers_as_float = false;
    const eng::Dictionary all = eng::json_parse(kEditorBindings, opts).value.as_dictionary();
    eng::Dictionary missing;
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string action = all.key_at(i).as_string();
        const eng::Variant& value = all.value_at(i);
        // An action with no binding at all (the packaged paste key) is as good as missing.
        if (map.has_action(action) && !map.action_get_events(action).empty()) continue;
        missing.set(action, value);
    }
    if (missing.empty()) return;
    std::string error;
    if (!map.load_from_dictionary(missing, error)) eng::push_warning("LevelEditor: editor keys: " + error);
}

// Does nothing for a null node or an unknown property, so callers can pass interface nodes that
// the scene may lack. The price is that a misspelt property name passes silently.
void set_if(eng::Node* n, const char* property, const eng::Variant& v) {
    if (n && n->has_property(property)) n->set(property, v);
}

}  // namespace

void LevelEditor::bind(eng::ClassBuilder<LevelEditor>& b) {
    // The properties bound here are state of the running session, so each is marked as not stored.
    // The state names in the hint must follow the order of the enumeration's values; a new state
    // needs its name at the matching place.
    b.property(
         "current_state", &LevelEditor::current_state, eng::PropertyHint::ENUM,
         "IDLE,TILE_MENU,MODIFYING_TILE,SAVE_MENU,SELECTING_TILE_SCENE,QUITTING,PLAYTESTING,TRACK_EDITING")
        .storage = false;
    b.property("mode", &LevelEditor::mode).storage = false;
    b.property("current_layer", &LevelEditor::current_layer).storage = false;
    b.property("sub_level_id", &LevelEditor::sub_level_id).storage = false;
    b.property("bgm_id", &LevelEditor::bgm_id).storage = false;
    // The class-level play flags, by name: the player, the pipes and the doors set them.
    b.property("playing_level", &LevelEditor::get_playing_level, &LevelEditor::set_playing_level).storage = false;
    b.property("play_pipe_transition", &LevelEditor::get_play_pipe_transition,
               &LevelEditor::set_play_pipe_transition)
        .storage = false;
    b.property("play_door_transition", &LevelEditor::get_play_door_transition,
               &LevelEditor::set_play_door_transition)
        .storage = false;
    // The strings are the names under which signals and methods are looked up at run time.
    // Renaming a C++ member alone is harmless, but changing a string breaks the connections and
    // calls that use it.
    b.signal("tile_selected", &LevelEditor::tile_selected);
    b.signal("level_start", &LevelEditor::level_start);
    b.signal("editor_start", &LevelEditor::editor_start);
    b.signal("level_saved", &LevelEditor::level_saved);
    b.method("is_playtesting", &LevelEditor::is_playtesting);
    b.method("play_level", &LevelEditor::play_level);
    b.method("stop_testing", &LevelEditor::stop_testing);
    b.method("transition_to_sublevel", &LevelEditor::transition_to_sublevel);
    b.method("sublevel_chosen", &LevelEditor::sublevel_chosen);
    b.method("update_music", &LevelEditor::update_music);
    b.method("open_save_dialog", &LevelEditor::open_save_dialog);
    b.method("close_save_menu", &LevelEditor::close_save_menu);
    b.method("save_level", &LevelEditor::save_level);
    b.method("quit_editor", &LevelEditor::quit_editor);
    b.method("save_level_before_exit", &LevelEditor::save_level_before_exit);
    b.method("go_back_to_menu", &LevelEditor::go_back_to_menu);
    b.method("theme_selected", &LevelEditor::theme_selected);
    b.method("time_selected", &LevelEditor::time_selected);
    b.method("music_selected", &LevelEditor::music_selected);
    b.method("campaign_selected", &LevelEditor::campaign_selected);
    b.method("backscroll_toggled", &LevelEditor::backscroll_toggled);
    b.method("height_limit_changed", &LevelEditor::height_limit_changed);
    b.method("time_limit_changed", &LevelEditor::time_limit_changed);
    b.method("low_gravity_toggled", &LevelEditor::low_gravity_toggled);
    b.method("open_tile_menu", &LevelEditor::open_tile_menu);
    b.method("close_tile_menu", &LevelEditor::close_tile_menu);
    b.method("open_bindings_menu", &LevelEditor::open_bindings_menu);
}

LevelEditor::LevelEditor() = default;
LevelEditor::~LevelEditor() = default;

// ---------------------------------------------------------------------------------------------
// Start

void LevelEditor::find_nodes() {
    eng::Node* lvl = get_node_or_null(eng::NodePath("Level"));
    for (int i = 0; i < LAYER_COUNT; ++i) {
        // Node names count from 1 and the arrays from 0, so index 0 holds TileLayer1 and
        // EntityLayer1. A missing layer is reported and leaves a null slot, which is why users of
        // tile_layer() and entity_layer() test the result.
        const std::string n = std::to_string(i + 1);
        if (!lvl) break;
        tile_layer_nodes[size_t(i)] = lvl->get_node_as<eng::TileMapLayer>(eng::NodePath("TileLayer" + n));
        entity_layer_nodes[size_t(i)] = lvl->get_node_as<eng::Node2D>(eng::NodePath("EntityLayer" + n));
        if (!tile_layer_nodes[size_t(i)] || !entity_layer_nodes[size_t(i)])
            eng::push_error("LevelEditor: the level lacks TileLayer" + n + " or EntityLayer" + n);
    }
    if (!lvl) eng::push_error("LevelEditor: the editor scene has no child \"Level\"");
    // The interface may sit under canvas layers: found by name among the scene's own nodes.
    auto find = [this](const char* name) { return find_child(name, true, true); };
    // These lookups may give null, and no error is reported for them. The code that uses the nodes
    // tests them or goes through set_if, so a scene without, say, a grid still runs.
    camera_ = dynamic_cast<eng::Camera2D*>(find("Camera"));
    cursor_ = dynamic_cast<eng::Node2D*>(find("TileCursor"));
    previews_ = cursor_ ? cursor_->get_node_or_null(eng::NodePath("Previews")) : nullptr;
    preview_timer_ = cursor_ ? cursor_->get_node_or_null(eng::NodePath("Timer")) : nullptr;
    multi_rect_ = find("MultiSelectRect");
    tile_menu_ = find("TileMenu");
    modifier_menu_ = find("TileModifierMenu");
    theme_name_ = find("ThemeName");
    info_ = find("Info");
    grid_ = find("Grid");
    layer_display_ = find("LayerDisplay");
    layer_label_ = find("LayerLabel");
    input_warning_ = find("ControllerInputWarning");
}

void LevelEditor::_ready() {
    // The nodes come first, because indexing, signal connections and the layer display below all
    // read the members this call fills.
    find_nodes();
    add_missing_editor_actions();
    // A document that is already an object is kept; anything else is replaced by an empty level,
    // so later code can rely on an object.
    if (!level_file.is(eng::VariantType::DICTIONARY)) level_file = new_level_document();
    // Entities the scene itself places (the player) are indexed like placed ones.
    for (int i = 0; i < LAYER_COUNT; ++i)
        if (eng::Node2D* layer = entity_layer(i))
            for (eng::Node* child : layer->get_children())
                if (child->has_meta("tile_position"))
                    entity_tiles[size_t(i)][child->get_meta("tile_position").as_vector2i()] = child;
    if (auto* menu = dynamic_cast<TileModifierMenu*>(modifier_menu_.get()))
        menu->open_scene_ref_tile_menu.connect(this, &LevelEditor::open_tile_selection_menu_scene_ref);
    if (auto* timer = dynamic_cast<eng::Timer*>(preview_timer_.get()))
        timer->timeout.connect(this, [this]() { hide_preview(); });
    // Needs the selectors to be in the tree already, since they are found through their group.
    collect_tile_list();
    if (!tile_list.empty() && tile_list.front()) {
        // The first entry is chosen at start without a signal: nothing listens yet.
        EditorTileSelector* first = tile_list.front().get();
        mode = first->type;
        current_entity_selector = first;
        selected_tile_index = 0;
        current_entity_scene = first->entity_scene;
        current_spawn_offset = first->tile_offset;
        current_terrain_id = first->terrain_id;
        current_tile_source = first->source_id;
        current_tile_coords = first->tile_coords;
        current_tile_flip = {first->flip_h ? 1 : 0, first->flip_v ? 1 : 0};
    }
    if (Global* g = Global::get()) g->level_editor = this;
    if (camera_ && camera_->is_enabled()) camera_->make_current();
    set_physics_process(true);
    set_process_input(true);
    hide_preview();
    handle_layers();
    // Start of the scene, both for editing and for playing a custom level.
    if (tile_menu_) set_if(tile_menu_.get(), "visible", false);
    playing_level = false;
    if (Global* g = Global::get()) {
        if (eng::Node* hud = g->find_child("GameHUD", false, false)) set_if(hud, "visible", false);
        g->can_time_tick = false;
    }
    if (auto* music = dynamic_cast<eng::OptionButton*>(find_child("LevelMusic", true, true))) {
        // Cleared before filling, so items the scene already holds do not shift the indices.
        music->clear();
        for (const MusicTrack& t : kMusicTracks) {
            std::string label = eng::tr(std::string(t.key));
            // The cast matters: std::toupper is undefined for negative values, and the bytes of
            // non-ASCII letters can be negative in a plain char.
            for (char& c : label) c = char(std::toupper(static_cast<unsigned char>(c)));
            music->add_item(label);
        }
        // The track id doubles as the item index, so the items must stay in the order of
        // kMusicTracks.
        music->select(bgm_id);
    }
    auto fill = [this](const char* name, const std::vector<std::string>& labels) {
        auto* o = dynamic_cast<eng::OptionButton*>(find_child(name, true, true));
        if (!o) return;
        o->clear();
        // Taken by value because the loop capitalises the label in place; the caller's list stays
        // unchanged.
        for (std::string label : labels) {
            for (char& c : label) c = char(std::toupper(static_cast<unsigned char>(c)));
            o->add_item(label);
        }
        o->select(0);
    };
    fill("LevelTheme", Level::THEME_IDXS());
    fill("TimeOfDay", {"Day", "Night"});
    fill("Campaign", std::vector<std::string>(Global::CAMPAIGNS.begin(), Global::CAMPAIGNS.end()));
    // Runs last, when nodes, palette, menus and the global reference to this editor are all set
    // up.
    start(start_scene());
}

void LevelEditor::_exit_tree() {
    // The global reference is cleared if it still names this editor. If another one has registered
    // in the meantime, its reference must survive.
    if (Global* g = Global::get(); g && g->level_editor == this) g->level_editor.reset();
    // The other screens use the system arrow.
    cursor_image.clear();
    show_cursor_image();
}

// Maps a cursor name to its packaged picture. An unknown or empty name gives an empty path, which
// show_cursor_image() turns into an empty image.
std::string LevelEditor::cursor_picture(const std::string& name) {
    if (name == "pencil") return "Assets/Sprites/UI/MousePencil.png";
    if (name == "eraser") return "Assets/Sprites/UI/MouseEraser.png";
    if (name == "ruler") return "Assets/Sprites/UI/MouseRuler.png";
    if (name == "inspect") return "Assets/Sprites/UI/MouseInspect.png";
    return "";
}

eng::Vector2i LevelEditor::cursor_hotspot(const std::string& name) {
    // Where each picture touches the cell: the pencil's tip, the eraser's edge, the ruler's
    // corner, the lens centre.
    if (name == "pencil") return {1, 14};
    if (name == "eraser") return {1, 10};
    if (name == "inspect") return {5, 5};
    return {0, 0};
}

void LevelEditor::show_cursor_image() {
    // Called on each editing tick, so an unchanged name returns at once and the texture is loaded
    // and handed to the display when the name changes, not sixty times over.
    if (cursor_image == shown_cursor_) return;
    shown_cursor_ = cursor_image;
    eng::Display* display = WindowChanger::display;
    if (!display) return;
    const std::string picture = cursor_picture(cursor_image);
    eng::Ref<eng::Texture2D> texture =
        picture.empty() ? nullptr : eng::ResourceLoader::load_as<eng::Texture2D>(picture);
    // A picture that is not named or fails to load gives an empty image instead of a null access.
    display->set_cursor_image(texture ? texture->get_image() : eng::Image(), cursor_hotspot(cursor_image));
}

// Rebuilds the list from the "Selectors" group. The group's order becomes the order in which the
// wheel steps through the entries, and selected_tile_index is a position in this list.
void LevelEditor::collect_tile_list() {
    tile_list.clear();
    if (!get_tree()) return;
    for (eng::Node* n : get_tree()->get_nodes_in_group("Selectors")) {
        auto* entry = dynamic_cast<EditorTileSelector*>(n);
        if (!entry) continue;
        tile_list.emplace_back(entry);
        // Dropping this editor's old connection first lets the list be collected again without one
        // click being handled twice.
        entry->tile_selected.disconnect_target(get_instance_id());
        entry->tile_selected.connect(this, &LevelEditor::on_tile_selected);
    }
}

// ---------------------------------------------------------------------------------------------
// Helpers

Vector2i LevelEditor::global_position_to_tile_position(const Vector2& position) {
    return {int(std::trunc(position.x / kCell)), int(std::trunc(position.y / kCell))};
}

// Rounds down, so cells left of and above the origin keep their full width: x from -16 up to just
// below 0 is column -1, and x = 0 begins column 0.
Vector2i LevelEditor::cell_at(const Vector2& position) {
    return {int(std::floor(position.x / kCell)), int(std::floor(position.y / kCell))};
}

// Both limits are inclusive. The tools rely on this to act on the nearest edge cell when the mouse
// is outside the area.
Vector2i LevelEditor::clamp_to_editing_area(Vector2i cell) {
    return {std::clamp(cell.x, MIN_COLUMN, MAX_COLUMN), std::clamp(cell.y, MIN_ROW, MAX_ROW)};
}

// Looked up on each call instead of being cached, so the result follows a replaced child. It can
// be null, as handle_camera() allows for.
Level* LevelEditor::level() const {
    return get_node_as<Level>(eng::NodePath("Level"));
}

eng::TileMapLayer* LevelEditor::tile_layer(int layer) const {
    // The range is tested before the conversion to size_t, which would turn -1 into a huge index.
    return layer >= 0 && layer < LAYER_COUNT ? tile_layer_nodes[size_t(layer)].get() : nullptr;
}

eng::Node2D* LevelEditor::entity_layer(int layer) const {
    return layer >= 0 && layer < LAYER_COUNT ? entity_layer_nodes[size_t(layer)].get() : nullptr;
}

// Gives the live entity of a cell, or null. Entries whose node is gone or queued for deletion are
// dropped here on the way, so a freed entity counts as an empty cell in the same tick, before the
// tree has really deleted it.
eng::Node* LevelEditor::entity_at(int layer, Vector2i cell) {
    if (layer < 0 || layer >= LAYER_COUNT) return nullptr;
    auto& index = entity_tiles[size_t(layer)];
    auto it = index.find(cell);
    if (it == index.end()) return nullptr;
    eng::Node* n = it->second.get();
    if (!n || n->is_queued_for_deletion()) {
        index.erase(it);
        return nullptr;
    }
    return n;
}

// The canvas transform takes level coordinates to the screen, so its inverse takes the mouse back
// into the level under any camera position. Without a viewport the screen position is returned
// unchanged.
Vector2 LevelEditor::mouse_level_position() const {
    const Vector2 screen = eng::Input::get().get_mouse_position();
    auto* vp = dynamic_cast<eng::Viewport*>(get_viewport_node());
    if (!vp) return screen;
    return vp->get_canvas_transform().affine_inverse().xform(screen);
}

// ---------------------------------------------------------------------------------------------
// Tick

void LevelEditor::_physics_process(double delta) {
    retired_layers_.clear();
    // A custom level that is being played uses this node too, but none of the editor's input,
    // camera or labels.
    if (Global* g = Global::get(); g && g->current_game_mode == Global::CUSTOM_LEVEL) return;
    // Any state other than IDLE clears the picture name, so a menu or play-test does not keep the
    // last tool's cursor.
    if (current_state == IDLE) handle_tile_cursor(mouse_level_position());
    else cursor_image.clear();
    show_cursor_image();
    if (current_state == IDLE || current_state == TRACK_EDITING) handle_camera(delta);
    update_labels();
    // The else-if makes one press do one thing. With two separate tests, the press that opens the
    // menu would also close it in the same tick.
    if (just_pressed("editor_open_menu")) {
        if (current_state == IDLE)
            open_tile_menu();
        else if (current_state == TILE_MENU)
            close_tile_menu();
    }
    // Starting and stopping a play-test belongs to the play side of the editor, which answers
    // to "editor_play" through these methods when it is there.
    if (just_pressed("editor_play") && (current_state == IDLE || current_state == PLAYTESTING) &&
        start_step_done_ && !changing_sublevel) {
        Global* g = Global::get();
        if (g && g->current_game_mode == Global::LEVEL_EDITOR) {
            // Cleared both when a play-test starts and when it stops, so checkpoints passed in one
            // run do not carry over into the next.
            Checkpoint::passed_checkpoints.clear();
            if (current_state == PLAYTESTING)
                stop_testing();
            else
                play_level();
        }
    }
    // Comes after the play key, because the shading depends on playing_level and should follow a
    // change made in this tick.
    handle_layers();
}

void LevelEditor::update_labels() {
    Global* g = Global::get();
    // The theme's name in capitals is its translation key.
    if (g) set_if(theme_name_.get(), "text", eng::to_upper_utf8(g->get_level_theme()));
    if (cursor_) cursor_->set_visible(current_state == IDLE);
    // The editing aids stay off the picture while the level is played.
    for (eng::Node* aid : {info_.get(), grid_.get(), theme_name_.get(), layer_label_.get(), layer_display_.get()})
        set_if(aid, "visible", !playing_level);
}

// One tick of the cell tools. The order counts: inspecting ends the tick early, then the buttons
// paint or open a rectangle, then copy, cut, paste and pick act, then a release closes the
// rectangle, and the cursor picture is chosen last from what happened.
void LevelEditor::handle_tile_cursor(const Vector2& mouse) {
    Vector2i cell = cell_at(mouse);
    // The sprite follows the mouse; the tools act on the cell held inside the editing area.
    if (cursor_)
        cursor_->set_position(Vector2(cell.x * kCell - CURSOR_OFFSET.x, cell.y * kCell - CURSOR_OFFSET.y));
    cell = clamp_to_editing_area(cell);

    // A rectangle in progress keeps the inspect key from taking over, so its release is still
    // handled below.
    inspect_mode = pressed("editor_inspect") && !multi_selecting;
    if (inspect_mode) {
        cursor_image = "inspect";
        if (just_pressed("mb_left"))
            if (eng::Node* e = entity_at(current_layer, cell)) open_tile_properties(e);
        return;
    }

    // The left button places and the right one removes, each alike: held with the select key
    // it starts a rectangle, which its release fills or clears.
    struct MouseTool {
        const char* action;
        bool place;
    };
    static constexpr MouseTool kMouseTools[] = {{"mb_left", true}, {"mb_right", false}};
    bool placing = false, removing = false;
    for (const MouseTool& tool : kMouseTools) {
        if (!pressed(tool.action)) continue;
        if (pressed("editor_select")) {
            // The start cell is set on the first tick of the drag alone; later ticks keep it and
            // move the other corner.
            if (!multi_selecting) {
                multi_selecting = true;
                select_start = cell;
            }
            continue;
        }
        // Reached when a button is held without the select key. Letting go of that key in mid-drag
        // therefore drops the rectangle unfilled and goes on with single cells.
        multi_selecting = false;
        if (tool.place) {
            place_tile(cell);
            placing = true;
        } else {
            remove_tile(cell);
            removing = true;
        }
    }

    // Up and down in the same tick cancel out to 0, and the selection stays where it is.
    int wheel = 0;
    if (just_pressed("scroll_up")) wheel -= 1;
    if (just_pressed("scroll_down")) wheel += 1;

    // Copy and cut run once per press, while paste tests the held state and so repeats on each
    // tick under the moving mouse.
    if (just_pressed("editor_copy"))
        copy_node(cell);
    else if (just_pressed("editor_cut"))
        cut_node(cell);
    else if (pressed("ui_paste"))
        paste_node(cell);

    if (just_pressed("pick_tile")) pick_tile(cell);

    if (multi_selecting) {
        // Updated before the release is tested, so the rectangle includes the cell where the
        // button was let go.
        select_end = cell;
        for (const MouseTool& tool : kMouseTools)
            if (multi_selecting && just_released(tool.action)) {
                fill_rectangle(tool.place);
                multi_selecting = false;
            }
    }
    update_rect_display();

    if (wheel != 0 && !tile_list.empty()) {
        const int n = int(tile_list.size());
        // Wraps at both ends. The extra + n is needed because % keeps the sign in C++: from index
        // 0 with wheel -1 and n = 10, -1 % 10 is -1, then -1 + 10 = 9, the last entry.
        selected_tile_index = ((selected_tile_index + wheel) % n + n) % n;
        if (EditorTileSelector* entry = tile_list[size_t(selected_tile_index)].get()) {
            on_tile_selected(entry);
            show_preview();
        }
    }

    // The ruler goes first, since a rectangle in progress outranks whatever one of the buttons
    // did.
    if (multi_selecting)
        cursor_image = "ruler";
    else if (placing)
        cursor_image = "pencil";
    else if (removing)
        cursor_image = "eraser";
    else
        cursor_image.clear();
}

// Works on the corners in any order and includes both edges, so a drag from a cell to itself fills
// that one cell. Each cell goes through the single-cell tool, so boundary tiles, terrain and the
// entity index are handled as in normal painting.
void LevelEditor::fill_rectangle(bool place) {
    const int x0 = std::min(select_start.x, select_end.x), x1 = std::max(select_start.x, select_end.x);
    const int y0 = std::min(select_start.y, select_end.y), y1 = std::max(select_start.y, select_end.y);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            if (place)
                place_tile({x, y});
            else
                remove_tile({x, y});
        }
}

void LevelEditor::update_rect_display() {
    eng::Node* r = multi_rect_.get();
    if (!r) return;
    set_if(r, "visible", multi_selecting);
    if (!multi_selecting) return;
    const Vector2i tl{std::min(select_start.x, select_end.x), std::min(select_start.y, select_end.y)};
    // The + 1 counts both end cells. From (5, 2) to (3, 4) the corner is (3, 2), the position (48,
    // 32) and the size 3 x 3 cells, or 48 x 48 pixels.
    const Vector2 size((std::abs(select_end.x - select_start.x) + 1) * kCell,
                       (std::abs(select_end.y - select_start.y) + 1) * kCell);
    set_if(r, "position", Vector2(tl.x * kCell, tl.y * kCell));
    set_if(r, "size", size);
}

void LevelEditor::handle_camera(double delta) {
    eng::Camera2D* cam = camera_.get();
    if (!cam) return;
    Vector2 dir = eng::Input::get().get_vector("editor_cam_left", "editor_cam_right", "editor_cam_up",
                                               "editor_cam_down");
    const double len = dir.length();
    // A diagonal of two full keys would be longer than 1 and so faster; shorter vectors keep their
    // length.
    if (len > 1.0) dir = dir / len;
    const double speed = pressed("editor_cam_fast") ? CAM_MOVE_SPEED_FAST : CAM_MOVE_SPEED_SLOW;
    Vector2 p = cam->get_position() + dir * (speed * delta);
    Vector2 view{256, 240};
    if (auto* vp = dynamic_cast<eng::Viewport*>(get_viewport_node())) view = vp->get_visible_rect().size;
    // The limits hold the camera's centre, hence the half views. With a height of -208 and a view
    // 240 high, top is -208 + 120 = -88 and bottom is 32 - 120 = -88, so such a level does not
    // scroll vertically. A height of -448 would move top to -328.
    const double top = (level() ? level()->vertical_height : -208) + view.y / 2.0;
    const double bottom = 32.0 - view.y / 2.0;
    // A level lower than one screen has its top below the bottom limit: the bottom wins.
    p.y = std::min(std::max(p.y, top), bottom);
    // The left edge of the view stops at -256 and the right edge at the far side of MAX_COLUMN,
    // whose + 1 counts that column's own width.
    p.x = std::clamp(p.x, -256.0 + view.x / 2.0, (MAX_COLUMN + 1.0) * kCell - view.x / 2.0);
    cam->set_position(p);
}

void LevelEditor::handle_layers() {
    if (just_pressed("layer_up")) current_layer += 1;
    if (just_pressed("layer_down")) current_layer -= 1;
    // Clamped after the keys, so the index is valid for the arrays below and pressing on at the
    // first or last layer has no effect.
    current_layer = std::clamp(current_layer, 0, LAYER_COUNT - 1);
    for (int i = 0; i < LAYER_COUNT; ++i) {
        // While playing, all layers count as front, which gives them full colour and their normal
        // depth.
        const bool front = i == current_layer || playing_level;
        const eng::Color shade = front ? eng::Color(1, 1, 1, 1) : eng::Color(1, 1, 1, 0.5f);
        const int depth = front ? 0 : -1;
        if (eng::Node2D* e = entity_layer(i)) {
            e->z_index = depth;
            e->modulate = shade;
        }
        if (eng::TileMapLayer* t = tile_layer(i)) {
            // Tiles lie one step behind the entities of their own layer: 0 and -1 for a front
            // layer, -1 and -2 for the others.
            t->z_index = depth - 1;
            t->modulate = shade;
        }
    }
    if (eng::Node* display = layer_display_.get()) {
        const auto& kids = display->get_children();
        for (int i = 0; i < LAYER_COUNT && i < int(kids.size()); ++i)
            set_if(kids[size_t(i)], "modulate",
                   i == current_layer ? eng::Color(1, 1, 1, 1) : eng::Color(0.1f, 0.1f, 0.1f, 0.5f));
    }
    set_if(layer_label_.get(), "text", eng::tr("LAYER") + " " + std::to_string(current_layer + 1));
}

// Each event sets the warning anew: a joypad button or motion shows it, and the next event of
// another kind hides it.
void LevelEditor::_input(const eng::InputEvent& event) {
    eng::Node* warning = input_warning_.get();
    if (!warning) return;
    const bool joypad = dynamic_cast<const eng::InputEventJoypadButton*>(&event) ||
                        dynamic_cast<const eng::InputEventJoypadMotion*>(&event);
    set_if(warning, "visible", joypad);
}

// ---------------------------------------------------------------------------------------------
// Menu and palette

void LevelEditor::open_tile_menu() {
    // Enables all entries again, since an earlier choice for a property may have disabled some
    // through its filter.
    for (auto& ref : tile_list)
        if (ref) ref->set_disabled(false);
    set_if(tile_menu_.get(), "visible", true);
    current_state = TILE_MENU;
}

void LevelEditor::open_bindings_menu() {
    auto* view = dynamic_cast<EditorPopupPanel*>(find_child("KeyBindings", true, true));
    if (!view) return;
    // Leaves TILE_MENU so that the menu key does not close the menu behind the panel.
    current_state = SAVE_MENU;
    view->closed.connect(
        this,
        [this]() {
            // The state goes back if it is still the one set above; a change made by something
            // else while the panel was open is kept.
            if (current_state == SAVE_MENU) current_state = TILE_MENU;
        },
        eng::CONNECT_ONE_SHOT);
    view->open();
}

void LevelEditor::close_tile_menu() {
    for (auto& ref : tile_list)
        if (ref) ref->set_disabled(false);
    set_if(tile_menu_.get(), "visible", false);
    // Back to editing, no button of the closed menu or of the save dialog keeps the focus:
    // Enter would press it again instead of starting the play-test.
    if (eng::Control* focused = eng::Control::get_focus_owner(this)) focused->release_focus();
    current_state = IDLE;
}

// Common end of a palette click and a wheel step. It takes over the entry's data by type; values
// of the other types keep their last setting, and mode decides which of them place_tile reads.
void LevelEditor::on_tile_selected(EditorTileSelector* entry) {
    if (!entry) return;
    mode = entry->type;
    current_entity_selector = entry;
    for (size_t i = 0; i < tile_list.size(); ++i)
        if (tile_list[i].get() == entry) selected_tile_index = int(i);
    switch (entry->type) {
        case EditorTileSelector::ENTITY:
            current_entity_scene = entry->entity_scene;
            current_spawn_offset = entry->tile_offset;
            break;
        case EditorTileSelector::TERRAIN:
            current_terrain_id = entry->terrain_id;
            break;
        default:
            current_tile_source = entry->source_id;
            current_tile_coords = entry->tile_coords;
            current_tile_flip = {entry->flip_h ? 1 : 0, entry->flip_v ? 1 : 0};
            break;
    }
    tile_selected.emit(entry);
    // A scene being chosen for a property takes this entry.
    if (current_state == SELECTING_TILE_SCENE) {
        TilePropertySceneRef* row = scene_ref_row_.get();
        // The waiting row is released before it receives the entry, so a later selection cannot
        // reach it again.
        scene_ref_row_.reset();
        if (row) row->set_scene(entry);
        close_tile_menu();
        // Must follow close_tile_menu(), which sets IDLE; the property menu is still open and the
        // cell tools must stay off.
        current_state = MODIFYING_TILE;
    }
}

void LevelEditor::open_tile_selection_menu_scene_ref(TilePropertySceneRef* row) {
    if (!row) return;
    open_tile_menu();
    // Must follow open_tile_menu(), which sets TILE_MENU. With that state left in place,
    // on_tile_selected() would not pass the chosen entry to the row.
    current_state = SELECTING_TILE_SCENE;
    scene_ref_row_ = row;
    selection_filter.clear();
    if (eng::Node* entity = current_inspect_tile.get())
        if (auto* exposer = dynamic_cast<PropertyExposer*>(
                entity->get_node_or_null(eng::NodePath(PropertyExposer::NODE_NAME))))
            if (exposer->filters.has(row->tile_property_name))
                selection_filter = exposer->filters.get(row->tile_property_name).as_string();
    for (auto& ref : tile_list)
        if (ref) ref->set_disabled(!selection_filter.empty() && !ref->has_meta(selection_filter));
}

void LevelEditor::hide_preview() {
    set_if(previews_.get(), "visible", false);
}

void LevelEditor::show_preview() {
    eng::Node* previews = previews_.get();
    if (!previews || tile_list.empty()) return;
    const int n = int(tile_list.size());
    // Fills the children named "-2" to "2" with the neighbours of the selected entry, wrapping as
    // the wheel does: at index 0 of 10 entries, offset -2 shows entry 8. A list of fewer than five
    // entries shows some of them more than once.
    for (int off = -2; off <= 2; ++off) {
        eng::Node* sprite = previews->get_node_or_null(eng::NodePath(std::to_string(off)));
        EditorTileSelector* entry = tile_list[size_t(((selected_tile_index + off) % n + n) % n)].get();
        if (!sprite || !entry) continue;
        // The entries' icons are resolved pictures held by their "Icon" and "SecondaryIcon".
        eng::Node* icon = entry->get_node_or_null(eng::NodePath("Icon"));
        eng::Node* overlay_icon = entry->get_node_or_null(eng::NodePath("SecondaryIcon"));
        eng::Node* overlay = sprite->get_node_or_null(eng::NodePath("Overlay"));
        // The preview shows the icon as the entry does: its picture and its region.
        if (icon) {
            set_if(sprite, "texture", icon->get("texture"));
            if (icon->has_property("region_rect")) {
                set_if(sprite, "region_enabled", icon->get("region_enabled"));
                set_if(sprite, "region_rect", icon->get("region_rect"));
            }
        }
        if (overlay && overlay_icon) set_if(overlay, "texture", overlay_icon->get("texture"));
    }
    set_if(previews, "visible", true);
    // Restarted at each wheel step, so the preview stays up while scrolling; the timeout connected
    // in _ready() hides it.
    if (auto* timer = dynamic_cast<eng::Timer*>(preview_timer_.get())) timer->start();
}

// ---------------------------------------------------------------------------------------------
// Tools

int LevelEditor::alternative_for_flip(int source, Vector2i atlas, Vector2i flip) const {
    if (flip == Vector2i(0, 0)) return 0;
    eng::TileMapLayer* t = tile_layer(current_layer);
    if (!t || !t->get_tile_set()) return 0;
    auto atlas_src =
        std::dynamic_pointer_cast<eng::TileSetAtlasSource>(t->get_tile_set()->get_source(source));
    if (!atlas_src) return 0;
    for (int alt : atlas_src->get_alternative_tiles(atlas)) {
        const eng::TileData* d = atlas_src->get_tile_data(atlas, alt);
        if (d && d->flip_h == (flip.x != 0) && d->flip_v == (flip.y != 0) && !d->transpose) return alt;
    }
    return 0;
}

void LevelEditor::set_tile_cell(Vector2i cell, int source, Vector2i atlas, Vector2i flip) {
    eng::TileMapLayer* t = tile_layer(current_layer);
    if (!t) return;
    // A negative source means no tile, so the cell is emptied.
    if (source < 0) {
        t->erase_cell(cell);
        return;
    }
    t->set_cell(cell, source, atlas, alternative_for_flip(source, atlas, flip));
}

// Called after a cell changes, because terrain tiles choose their shape by their neighbours and
// would otherwise keep the old edges.
void LevelEditor::update_terrain(Vector2i cell) {
    if (eng::TileMapLayer* t = tile_layer(current_layer)) t->update_terrain_around(cell);
}

// A tile on the lowest row or leftmost column gets a connecting tile just outside the editing
// area, so the level appears to continue there. The bottom left cell gets three: below, to the
// left and on the diagonal between them.
void LevelEditor::check_connect_boundary_tiles(Vector2i cell, int layer) {
    eng::TileMapLayer* t = tile_layer(layer);
    if (!t) return;
    const bool bottom = cell.y == MAX_ROW, left = cell.x == MIN_COLUMN;
    if (bottom) t->set_cell(cell + Vector2i(0, 1), BOUNDARY_SOURCE, BOUNDARY_CONNECT_TILE);
    if (left) t->set_cell(cell + Vector2i(-1, 0), BOUNDARY_SOURCE, BOUNDARY_CONNECT_TILE);
    if (bottom && left) t->set_cell(cell + Vector2i(-1, 1), BOUNDARY_SOURCE, BOUNDARY_CONNECT_TILE);
}

void LevelEditor::place_tile(Vector2i cell, bool use_copy) {
    int kind = mode;
    // A paste chooses its kind from what was copied, not from the palette's mode. MODE_ENTITY is
    // chosen for it when copied_node is set, and place_entity() relies on that when it reads the
    // node.
    if (use_copy) kind = copied_node ? MODE_ENTITY : copied_tile_terrain_id != -1 ? MODE_TERRAIN : MODE_TILE;
    hide_preview();
    eng::TileMapLayer* t = tile_layer(current_layer);
    switch (kind) {
        case MODE_TILE:
            // Emptying the cell first also removes an entity there, so a cell of a layer holds
            // either a tile or an entity. The player is the exception and stays.
            remove_tile(cell);
            check_connect_boundary_tiles(cell, current_layer);
            if (use_copy)
                set_tile_cell(cell, copied_tile_source_id, copied_tile_atlas_coors, {0, 0});
            else
                set_tile_cell(cell, current_tile_source, current_tile_coords, current_tile_flip);
            break;
        case MODE_TERRAIN:
            remove_tile(cell);
            check_connect_boundary_tiles(cell, current_layer);
            if (t) t->paint_terrain(cell, use_copy ? copied_tile_terrain_id : current_terrain_id);
            break;
        case MODE_ENTITY:
            place_entity(cell, use_copy);
            break;
        default:
            break;
    }
    update_terrain(cell);
}

void LevelEditor::place_entity(Vector2i cell, bool use_copy) {
    eng::Node2D* layer = entity_layer(current_layer);
    if (!layer) return;
    const std::string scene = use_copy ? packaged_scene_name(copied_node->get_scene_file_path())
                                       : packaged_scene_name(current_entity_scene);
    if (eng::Node* there = entity_at(current_layer, cell))
        if (packaged_scene_name(there->get_scene_file_path()) == scene) return;
    if (scene.empty()) return;
    remove_tile(cell);
    // The player is never made twice: its cell may not be emptied, and no second one is built.
    if (entity_at(current_layer, cell)) return;

    std::unique_ptr<eng::Node> made;
    Vector2i offset = current_spawn_offset;
    if (use_copy) {
        made = copied_node->duplicate();
        const std::string id = EntityIDMapper::get_map_id(scene);
        const EntityIDEntry* entry = EntityIDMapper::map().find(id);
        // A copy takes its offset from the entity map, since current_spawn_offset belongs to the
        // palette's entry. A scene the map does not know gets (0, 8).
        offset = entry ? entry->offset : Vector2i(0, 8);
    } else {
        std::string error;
        auto packed = eng::PackedScene::load(scene, &error);
        if (!packed) {
            eng::push_error("LevelEditor: cannot place \"" + scene + "\": " + error);
            return;
        }
        made = packed->instantiate();
    }
    auto* node = dynamic_cast<eng::Node2D*>(made.get());
    if (!node) {
        eng::push_error("LevelEditor: entity scene \"" + scene + "\" has no 2D root");
        return;
    }
    // Ownership is given up after the last early return, so a scene without a 2D root is still
    // freed by the unique_ptr. From add_child() on, the layer owns the node.
    made.release();
    // The path identifies the entity later: the test for the same scene, copying and picking all
    // read it from the node.
    if (node->get_scene_file_path().empty()) node->set_scene_file_path(scene);
    // The + 8 is the middle of the cell. Cell (3, -2) with offset (0, 8) gives x = 48 + 8 + 0 = 56
    // and y = -32 + 8 + 8 = -16.
    node->set_position(Vector2(cell.x * kCell + 8 + offset.x, cell.y * kCell + 8 + offset.y));
    // The cell and offset are kept on the node because they cannot be told apart from the position
    // alone; pick_tile() reads the offset back.
    node->set_meta("tile_position", cell);
    node->set_meta("tile_offset", offset);
    layer->add_child(node);
    entity_tiles[size_t(current_layer)][cell] = node;
}

void LevelEditor::remove_tile(Vector2i cell) {
    hide_preview();
    if (eng::TileMapLayer* t = tile_layer(current_layer)) t->erase_cell(cell);
    eng::Node* e = entity_at(current_layer, cell);
    // The player is left in place and keeps its index entry, since the return comes before the
    // erase. place_entity() recognises its cell by that entry.
    if (dynamic_cast<Player*>(e)) return;
    // The node is deleted later by the tree; erasing its entry at once frees the cell for a new
    // entity in the same tick.
    if (e) e->queue_free();
    entity_tiles[size_t(current_layer)].erase(cell);
    update_terrain(cell);
}

void LevelEditor::copy_node(Vector2i cell) {
    eng::TileMapLayer* t = tile_layer(current_layer);
    // A tile in the cell comes before an entity, and the function returns without looking for one.
    if (t && t->has_cell(cell)) {
        const int terrain = t->get_cell_terrain(cell);
        if (terrain != eng::TileMapLayer::TERRAIN_NONE) {
            copied_tile_terrain_id = terrain;
        } else {
            copied_tile_source_id = t->get_cell_source_id(cell);
            copied_tile_atlas_coors = t->get_cell_atlas_coords(cell);
            mode = MODE_TILE;
        }
        return;
    }
    if (eng::Node* e = entity_at(current_layer, cell)) {
        // Keeps a detached duplicate, so the copy outlives changes to the original or its removal,
        // and each paste duplicates it again.
        copied_node = e->duplicate();
        if (copied_node && copied_node->get_scene_file_path().empty())
            copied_node->set_scene_file_path(e->get_scene_file_path());
    }
}

void LevelEditor::cut_node(Vector2i cell) {
    eng::Node* before = copied_node.get();
    copy_node(cell);
    // The cell is emptied if copy_node() made a new duplicate. The address shows this, because the
    // new duplicate is created while the old one still exists and so cannot share its address.
    if (copied_node && copied_node.get() != before) remove_tile(cell);
}

void LevelEditor::pick_tile(Vector2i cell) {
    eng::TileMapLayer* t = tile_layer(current_layer);
    if (t && t->has_cell(cell)) {
        const int terrain = t->get_cell_terrain(cell);
        if (terrain != eng::TileMapLayer::TERRAIN_NONE) {
            mode = MODE_TERRAIN;
            current_terrain_id = terrain;
        } else {
            mode = MODE_TILE;
            current_tile_source = t->get_cell_source_id(cell);
            current_tile_coords = t->get_cell_atlas_coords(cell);
        }
        return;
    }
    eng::Node* e = entity_at(current_layer, cell);
    // The player cannot be picked, as a second one is not to be placed.
    if (!e || dynamic_cast<Player*>(e)) return;
    mode = MODE_ENTITY;
    current_entity_scene = packaged_scene_name(e->get_scene_file_path());
    // An entity without the mark gets (0, 8), the same fallback that a pasted copy uses.
    current_spawn_offset = e->get_meta("tile_offset", Vector2i(0, 8)).as_vector2i();
}

// ---------------------------------------------------------------------------------------------
// Inspecting

eng::Array LevelEditor::get_tile_properties(eng::Node* entity) const {
    eng::Array out;
    if (!entity) return out;
    auto* exposer =
        dynamic_cast<PropertyExposer*>(entity->get_node_or_null(eng::NodePath(PropertyExposer::NODE_NAME)));
    if (!exposer) return out;
    for (const eng::PropertyInfo* p : entity->class_info().all_properties()) {
        bool listed = false;
        for (const auto& name : exposer->properties)
            if (name.as_string() == p->name) listed = true;
        if (!listed) continue;
        eng::Dictionary d;
        d.set("name", p->name);
        d.set("type", int64_t(p->type));
        d.set("hint", int64_t(p->hint));
        d.set("hint_string", p->hint_string);
        d.set("class_name", p->class_name);
        out.push_back(d);
    }
    return out;
}

void LevelEditor::open_tile_properties(eng::Node* entity) {
    const eng::Array props = get_tile_properties(entity);
    if (props.empty()) return;
    // Needs no null test: a non-empty property list has already shown that the exposer exists.
    auto* exposer =
        dynamic_cast<PropertyExposer*>(entity->get_node_or_null(eng::NodePath(PropertyExposer::NODE_NAME)));
    current_inspect_tile = entity;
    current_state = MODIFYING_TILE;
    eng::Node* menu = modifier_menu_.get();
    if (!menu) return;
    // The menu receives all its data before "open" is called, so it can build its rows from the
    // new entity and not from the one inspected before.
    set_if(menu, "override_scenes", exposer->properties_force_selector);
    set_if(menu, "properties", props);
    set_if(menu, "editing_node", eng::Variant(static_cast<eng::Object*>(entity)));
    if (menu->has_method("open")) menu->call("open");
    if (auto* e2d = dynamic_cast<eng::Node2D*>(entity); e2d && menu->has_property("position")) {
        Vector2 at = e2d->get_global_position();
        // Takes the entity's level position to the screen, the opposite way to
        // mouse_level_position(), so the menu appears at the entity wherever the camera is.
        if (auto* vp = dynamic_cast<eng::Viewport*>(get_viewport_node())) at = vp->get_canvas_transform().xform(at);
        menu->set("position", at);
        // Comes after the position is set, since it corrects that position.
        if (auto* fitted = dynamic_cast<TileModifierMenu*>(menu)) fitted->fit_on_screen();
    }
    if (auto* sig = menu->class_info().find_signal("closed")) {
        // A new connection is made at each opening, so it must end after one use; otherwise the
        // handlers would pile up with each inspected entity.
        sig->get(*menu).connect_array(
            get_instance_id(), [this](const eng::Array&) { current_state = IDLE; }, eng::CONNECT_ONE_SHOT);
    }
}

}  // namespace kestrin
