/*
 * Collects what the editor shows into a plain SubLevel and merges it into the shared level
 * document. save_level runs gather, adds the level info and game version, and leaves the encoding
 * to the free function of the same name; write_file is a separate step that puts a document on
 * disk. The static string functions wrap the packing codec and turn its errors into warnings.
 */
#include "editor/level_saver.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "editor/level_editor.h"
#include "editor/level_records.h"
#include "editor/packed_string.h"
#include "editor/property_exposer.h"
#include "engine/core/log.h"
#include "engine/physics/tile_map_layer.h"
#include "level/level.h"
#include "level/level_bg.h"

namespace kestrin {

ENG_REGISTER(LevelSaver)

namespace {

// Unlike a silent fallback, text without an index is reported, because saving replaces it with the
// first entry and the original wording is lost from the file.
template <size_t N>
int index_of(const std::array<std::string_view, N>& list, const std::string& value, const char* what) {
    for (size_t i = 0; i < N; ++i)
        if (list[i] == value) return int(i);
    eng::push_warning(std::string("LevelSaver: the level's ") + what + " \"" + value +
                      "\" has no index in the level file; the first is stored");
    return 0;
}

}  // namespace

void LevelSaver::bind(eng::ClassBuilder<LevelSaver>& b) {
    b.method("save_level", &LevelSaver::save_level);
}

LevelEditor* LevelSaver::editor() const {
    return dynamic_cast<LevelEditor*>(get_parent());
}

Level* LevelSaver::level() const {
    return get_parent() ? get_parent()->get_node_as<Level>(eng::NodePath("Level")) : nullptr;
}

LevelBG* LevelSaver::background() const {
    Level* l = level();
    return l ? l->get_node_as<LevelBG>(eng::NodePath("LevelBG")) : nullptr;
}

SubLevel LevelSaver::gather() const {
    SubLevel out;
    LevelEditor* ed = editor();
    if (!ed) {
        eng::push_error("LevelSaver: not a child of the level editor; nothing to save");
        return out;
    }
    for (int layer = 0; layer < LevelEditor::LAYER_COUNT; ++layer) {
        if (eng::TileMapLayer* t = ed->tile_layer(layer)) {
            for (const auto& [cell, c] : t->get_cells()) {
                // Boundary tiles belong to the editor itself, so they stay out of the saved data
                // although they sit in the same tile layers.
                if (c.source == kBoundaryTileSource) continue;
                out.tiles.push_back(LevelTile{layer, cell, c.source, c.atlas, c.alternative});
            }
        }
        if (eng::Node2D* e = ed->entity_layer(layer)) {
            for (eng::Node* child : e->get_children()) {
                // The metadata marks placed entities; other children of the layer are ignored. A
                // node waiting for deletion is still in the child list, and without the second
                // test a removed entity would be saved.
                if (!child->has_meta("tile_position") || child->is_queued_for_deletion()) continue;
                LevelEntity le;
                le.layer = layer;
                // The tile comes from the metadata and not from the node's position, so an entity
                // that has moved since is saved where it was placed.
                le.tile = child->get_meta("tile_position").as_vector2i();
                le.scene = packaged_scene_name(child->get_scene_file_path());
                // An entity without an exposer is still saved, with its properties left at their
                // defaults.
                if (auto* exposer = dynamic_cast<PropertyExposer*>(
                        child->get_node_or_null(eng::NodePath(PropertyExposer::NODE_NAME))))
                    le.properties = exposer->gather();
                out.entities.push_back(std::move(le));
            }
        }
    }
    if (Level* l = level()) {
        out.data.theme = index_of(kLevelThemes, l->theme, "theme");
        // Any text other than "Night" counts as index 0.
        out.data.time_of_day = l->theme_time == "Night" ? 1 : 0;
        out.data.campaign = index_of(kCampaigns, l->campaign, "campaign");
        out.data.can_backscroll = l->can_backscroll;
        out.data.vertical_height = l->vertical_height;
        out.data.time_limit = l->time_limit;
    }
    out.data.music = ed->bgm_id;
    if (LevelBG* bg = background()) {
        out.bg.primary_layer = bg->primary_layer;
        out.bg.second_layer = bg->second_layer;
        // Rounds to the nearest integer where a cast would cut toward zero: -31.6 becomes -32, not
        // -31.
        out.bg.second_layer_offset_y = int(std::lround(bg->second_layer_offset.y));
        out.bg.time_of_day = bg->time_of_day;
        out.bg.particles = bg->particles;
        out.bg.liquid_layer = bg->liquid_layer;
        out.bg.overlay_clouds = bg->overlay_clouds;
    }
    return out;
}

eng::Variant LevelSaver::save_level(const std::string& level_name, const std::string& author,
                                    const std::string& description, int difficulty) {
    LevelEditor* ed = editor();
    const int sub = ed ? ed->sub_level_id : 0;
    const SubLevel sublevel = gather();
    // Difficulty is forced into 0..4, so 7 is stored as 4 and -1 as 0.
    const LevelInfo info{level_name, author, description, std::clamp(difficulty, 0, 4)};
    Global* g = Global::get();
    const std::string version = g ? g->version_number : std::string();
    // The qualifier is required: inside the class the member save_level hides the free function.
    // The document is changed in place, and the same one is returned below.
    kestrin::save_level(LevelEditor::level_file, sub, sublevel, info, version, EntityIDMapper::map(),
                        "level \"" + level_name + "\"");
    return LevelEditor::level_file;
}

bool LevelSaver::write_file(const eng::Variant& document, const std::string& file_name) {
    std::string error;
    if (!write_level_file(document, file_name, &error)) {
        eng::push_error("LevelSaver: " + error);
        return false;
    }
    return true;
}

std::string LevelSaver::compress_string(const std::string& text) {
    // Without the qualifier this would call the member itself and recurse without end.
    return kestrin::compress_string(text);
}

std::string LevelSaver::decompress_string(const std::string& text) {
    auto r = kestrin::decompress_string(text);
    // A failed unpacking and an empty run both return "", so only the warning tells them apart.
    if (!r.ok()) {
        eng::push_warning("LevelSaver: cannot unpack a record run: " + r.error);
        return {};
    }
    return r.bytes;
}

}  // namespace kestrin
