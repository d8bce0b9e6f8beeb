/*
 * Rebuilds the editor's contents from one sublevel of LevelEditor::level_file. load_level checks
 * its preconditions, empties the layers, hands the current settings to load_sublevel as starting
 * values, then places tiles, makes entities and passes the resulting settings to the level,
 * background, editor and globals. The editor, level and background are looked up through the
 * parent on every call, so the node only works as a child of the editor. The metadata and scene
 * path put on entities here are what LevelSaver::gather reads when the sublevel is saved again.
 */
#include "editor/level_loader.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "editor/level_document.h"
#include "editor/level_editor.h"
#include "editor/level_records.h"
#include "editor/property_exposer.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/scene/packed_scene.h"
#include "level/level.h"
#include "level/level_bg.h"
#include "player/player.h"
#include "player/state_machine.h"

namespace kestrin {

ENG_REGISTER(LevelLoader)

namespace {

// Where clearing the layers leaves the player: left of the editing area, out of the way.
const eng::Vector2 kPlayerParking{-232, 0};

// Text that is not in the list gives 0, the same as the first entry, and no message. The result is
// therefore a valid index into any non-empty list.
template <size_t N>
int index_of(const std::array<std::string_view, N>& list, const std::string& value) {
    for (size_t i = 0; i < N; ++i)
        if (list[i] == value) return int(i);
    return 0;
}

}  // namespace

void LevelLoader::bind(eng::ClassBuilder<LevelLoader>& b) {
    b.method("load_level", &LevelLoader::load_level);
}

void LevelLoader::_ready() {
    map = EntityIDMap::load_packaged();
}

LevelEditor* LevelLoader::editor() const {
    return dynamic_cast<LevelEditor*>(get_parent());
}

Level* LevelLoader::level() const {
    return get_parent() ? get_parent()->get_node_as<Level>(eng::NodePath("Level")) : nullptr;
}

// Depends on level(): without a level there is no background either, so callers need only test
// this one pointer.
LevelBG* LevelLoader::background() const {
    Level* l = level();
    return l ? l->get_node_as<LevelBG>(eng::NodePath("LevelBG")) : nullptr;
}

void LevelLoader::clear_layers() {
    LevelEditor* ed = editor();
    if (!ed) return;
    for (int layer = 0; layer < LevelEditor::LAYER_COUNT; ++layer) {
        if (eng::Node2D* e = ed->entity_layer(layer)) {
            // A copy: freeing changes the child list.
            const std::vector<eng::Node*> children = e->get_children();
            for (eng::Node* child : children) {
                // The player outlives every load because a player record moves the existing node
                // and never instances a new one. Freeing it here would leave load_level nothing to
                // find in the "Players" group.
                if (auto* p = dynamic_cast<Player*>(child)) {
                    p->show();
                    if (StateMachine* sm = p->states()) sm->transition_to("Normal");
                    p->set_position(kPlayerParking);
                    continue;
                }
                child->free();
            }
        }
        if (eng::TileMapLayer* t = ed->tile_layer(layer)) {
            // The fixed cells and their alternative ids are read before clear(), which wipes both.
            // alts runs parallel to fixed: alts[i] belongs to fixed[i], so the two must be filled
            // in the same order.
            const auto fixed =
                t->get_used_cells_by_id(LevelEditor::FIXED_TILE_SOURCE, LevelEditor::FIXED_TILE_ATLAS);
            std::vector<int> alts;
            for (const auto& c : fixed) alts.push_back(t->get_cell_alternative_tile(c));
            t->clear();
            for (size_t i = 0; i < fixed.size(); ++i)
                t->set_cell(fixed[i], LevelEditor::FIXED_TILE_SOURCE, LevelEditor::FIXED_TILE_ATLAS, alts[i]);
        }
        // The table maps tiles to raw node pointers, and the nodes were just freed, so its entries
        // must go too. The player's entry is dropped as well and comes back only with a player
        // record.
        ed->entity_tiles[size_t(layer)].clear();
    }
}

void LevelLoader::load_level(int sub_level_index) {
    LevelEditor* ed = editor();
    if (!ed) {
        eng::push_error("LevelLoader: not a child of the level editor; nothing loaded");
        return;
    }
    // Both refusals come before clear_layers, so a bad index leaves the layers and sub_level_id as
    // they were.
    if (sub_level_index < 0 || sub_level_index >= kSubLevelCount) {
        eng::push_error("LevelLoader: there is no sublevel " + std::to_string(sub_level_index));
        return;
    }
    clear_layers();
    // Set even if the sublevel turns out never to have been saved: LevelSaver::save_level writes
    // to this slot, so the next save goes to the sublevel now on screen.
    ed->sub_level_id = sub_level_index;

    Level* lvl = level();
    LevelBG* bg = background();
    LevelData data;
    // The present settings serve as starting values, because the decoders in level_settings change
    // a field only when its token can be used.
    if (lvl) {
        data.theme = index_of(kLevelThemes, lvl->theme);
        data.time_of_day = lvl->theme_time == "Night" ? 1 : 0;
        data.campaign = index_of(kCampaigns, lvl->campaign);
        data.can_backscroll = lvl->can_backscroll;
        data.vertical_height = lvl->vertical_height;
        data.time_limit = lvl->time_limit;
    }
    // The track belongs to the editor, not the level, so it is taken even when there is no level.
    data.music = ed->bgm_id;
    BackgroundSettings bgs;
    if (bg) {
        bgs.primary_layer = bg->primary_layer;
        bgs.second_layer = bg->second_layer;
        bgs.second_layer_offset_y = int(std::lround(bg->second_layer_offset.y));
        bgs.time_of_day = bg->time_of_day;
        bgs.particles = bg->particles;
        bgs.liquid_layer = bg->liquid_layer;
        bgs.overlay_clouds = bg->overlay_clouds;
    }

    const std::string name = read_level_info(LevelEditor::level_file).name;
    const std::string where = name.empty() ? std::string("level") : "level \"" + name + "\"";
    LoadedSubLevel loaded = load_sublevel(LevelEditor::level_file, sub_level_index, map, data, bgs, where);
    Global* g = Global::get();
    for (const auto& msg : loaded.screen_errors)
        if (g) g->log_error(msg);
    // By now the layers are empty and the slot is chosen, while the level, background and globals
    // have not been touched.
    if (!loaded.saved) return;

    // A file the editor did not write may hold cells it could never place; the tile map and
    // the camera are only sound inside the editing area.
    auto outside = [&](const char* what, eng::Vector2i cell) {
        if (in_editing_area(cell)) return false;
        eng::push_warning(where + " sublevel " + std::to_string(sub_level_index) + ": " + what + " at (" +
                          std::to_string(cell.x) + ", " + std::to_string(cell.y) +
                          ") is outside the editing area; skipped");
        return true;
    };
    // The layer is tested first, so a tile for a missing layer is dropped without the warning that
    // outside() gives. Tile records hold no alternative id, hence the 0.
    for (const LevelTile& t : loaded.tiles)
        if (eng::TileMapLayer* layer = ed->tile_layer(t.layer); layer && !outside("tile", t.cell))
            layer->set_cell(t.cell, t.source, t.atlas, 0);

    // Keyed by scene path; the value is the loaded scene and the error text of its load. A failed
    // load is kept too, so the file is not tried again, although each entity that needs it still
    // gets its own warning.
    std::unordered_map<std::string, std::pair<eng::Ref<eng::PackedScene>, std::string>> scenes;
    for (const LoadedEntity& e : loaded.entities) {
        eng::Node2D* layer = ed->entity_layer(e.layer);
        if (!layer || outside("entity", e.tile)) continue;
        eng::Node2D* node = nullptr;
        if (e.is_player) {
            node = get_tree() ? dynamic_cast<eng::Node2D*>(get_tree()->get_first_node_in_group("Players"))
                              : nullptr;
            if (!node) {
                eng::push_warning(where + ": a player record, but the level has no player; skipped");
                continue;
            }
        } else {
            // One read of each scene per load: a level repeats a few scenes many times.
            auto [it, fresh] = scenes.try_emplace(e.scene);
            if (fresh) it->second.first = eng::PackedScene::load(e.scene, &it->second.second);
            const auto& [packed, error] = it->second;
            // The unique_ptr keeps ownership until the cast has succeeded. A scene whose root is
            // not a Node2D is thus destroyed at the continue below instead of leaking.
            std::unique_ptr<eng::Node> made = packed ? packed->instantiate() : nullptr;
            node = dynamic_cast<eng::Node2D*>(made.get());
            if (!node) {
                eng::push_warning(where + ": entity \"" + e.id + "\" (" + e.scene + ") cannot be made: " +
                                  (error.empty() ? "no 2D root" : error) + "; skipped");
                continue;
            }
            // From here the raw pointer is the only handle until add_child takes the node, so no
            // early exit may come between the two.
            made.release();
            // The saver names an entity by its scene file path, so a node that came without one is
            // given the path it was loaded from.
            if (node->get_scene_file_path().empty()) node->set_scene_file_path(e.scene);
        }
        // The position is set before add_child, so a new node is already in place when it enters
        // the tree. The player keeps its present parent, whichever layer its record names.
        node->set_position(e.position());
        if (!e.is_player) layer->add_child(node);
        ed->entity_tiles[size_t(e.layer)][e.tile] = node;
        // LevelSaver::gather skips children without "tile_position"; an entity lacking it would
        // vanish from the next save.
        node->set_meta("tile_position", e.tile);
        node->set_meta("tile_offset", e.offset);
        if (auto* exposer = dynamic_cast<PropertyExposer*>(
                node->get_node_or_null(eng::NodePath(PropertyExposer::NODE_NAME))))
            exposer->apply_fields(e.fields);
    }

    // The level's settings, then its background's options.
    const LevelData& d = loaded.data;
    // The indexes are used without a check here, so they must lie inside their tables. index_of
    // yields such values, and apply_data_string turns down tokens beyond the table sizes.
    if (lvl) {
        lvl->theme = std::string(kLevelThemes[size_t(d.theme)]);
        lvl->theme_time = std::string(kThemeTimes[size_t(d.time_of_day)]);
        lvl->campaign = std::string(kCampaigns[size_t(d.campaign)]);
        lvl->can_backscroll = d.can_backscroll;
        // Heights are kept negative whatever sign arrives: both 208 and -208 become -208.
        lvl->vertical_height = -std::abs(d.vertical_height);
        lvl->time_limit = d.time_limit;
    }
    ed->bgm_id = d.music;
    if (bg) {
        const BackgroundSettings& b = loaded.bg;
        bg->set_value(b.primary_layer, "primary_layer");
        bg->set_value(b.second_layer, "second_layer");
        // The setter gets the magnitude, so an offset decoded as -32 is passed as 32.
        bg->set_value(std::abs(b.second_layer_offset_y), "second_layer_offset");
        bg->set_value(b.time_of_day, "time_of_day");
        bg->set_value(b.particles, "particles");
        bg->set_value(b.liquid_layer, "liquid_layer");
        bg->set_value(b.overlay_clouds, "overlay_clouds");
    }
    if (g) {
        g->current_campaign = std::string(kCampaigns[size_t(d.campaign)]);
        g->set_theme_time(std::string(kThemeTimes[size_t(d.time_of_day)]));
        // Every themed node resolves again for the loaded theme, time and campaign: the cache
        // goes first, the theme (whose change they listen to) last.
        ResourceSetterNew::clear_cache();
        g->set_level_theme(std::string(kLevelThemes[size_t(d.theme)]));
    }
}

}  // namespace kestrin
