/*
 * Two authoring tools that rewrite existing content. The first walks a tree of themed, campaign
 * and timed resources and turns it into a JSON document, in which each leaf names its image and
 * region and one shared set of animations is cut relative to that region. The walk also picks the
 * sprite frames that supply the animations, so it must run before they are built. The second tool
 * swaps the tiles of a tile map layer through a fixed table and remembers the cells it has
 * changed.
 */
#include "assets/authoring_converters.h"

#include <filesystem>

#include "assets/themed_resource.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/render/atlas_texture.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(ThemedToJSONConverter)
ENG_REGISTER(TileMapConverter)

void ThemedToJSONConverter::bind(ClassBuilder<ThemedToJSONConverter>& b) {
    b.property("resource", &ThemedToJSONConverter::resource);
    b.property("json_file_path", &ThemedToJSONConverter::json_file_path, PropertyHint::FILE, "*.json");
    b.method("convert_to_json", &ThemedToJSONConverter::convert_to_json);
}

// Only the last path component is kept, so the JSON carries no folder.
static std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string ThemedToJSONConverter::get_source(const Ref<Resource>& r) {
    // The atlas cast has to come before the plain texture cast, so that the name is that of the
    // image being cut and not the path of the atlas resource itself.
    if (auto atlas = std::dynamic_pointer_cast<AtlasTexture>(r)) return atlas->atlas ? file_name(atlas->atlas->get_path()) : "";
    if (auto frames = std::dynamic_pointer_cast<SpriteFrames>(r)) {
        // The first animation that has a frame (an animation set starts with an empty "default").
        for (const auto& name : frames->get_animation_names())
            if (frames->get_frame_count(name) > 0) return get_source(frames->get_frame_texture(name, 0));
        return "";
    }
    if (auto tex = std::dynamic_pointer_cast<Texture2D>(r)) return file_name(tex->get_path());
    return "";
}

// The region of a frame inside its image.
static Rect2 frame_region(const Ref<Texture2D>& t) {
    if (auto atlas = std::dynamic_pointer_cast<AtlasTexture>(t)) return atlas->region;
    // A plain texture counts as one region covering the whole image.
    return t ? Rect2(0, 0, t->get_width(), t->get_height()) : Rect2();
}

Rect2 ThemedToJSONConverter::frames_rect(const SpriteFrames& frames) {
    bool any = false;
    Rect2 box;
    for (const auto& name : frames.get_animation_names())
        for (int i = 0; i < frames.get_frame_count(name); ++i) {
            Rect2 r = frame_region(frames.get_frame_texture(name, i));
            // The first region replaces the empty box instead of being merged with it, since
            // merging would stretch the box to (0, 0). Regions (32, 0, 16, 16) and (48, 0, 16, 16)
            // give (32, 0, 32, 16).
            box = any ? box.merge(r) : r;
            any = true;
        }
    return box;
}

static Array rect_array(const Rect2& r) { return Array{r.position.x, r.position.y, r.size.x, r.size.y}; }

// Calls itself for nested variation resources, so the depth of the JSON follows the depth of the
// resources. Keys without a value are left out, and a resource of none of the three kinds gives an
// empty tree.
Dictionary ThemedToJSONConverter::get_variation_values(const Ref<Resource>& r) {
    const std::vector<std::string>* keys = nullptr;
    if (std::dynamic_pointer_cast<ThemedResource>(r)) keys = &THEMES;
    else if (std::dynamic_pointer_cast<CampaignResource>(r)) keys = &CAMPAIGN_KEYS;
    else if (std::dynamic_pointer_cast<TimedResource>(r)) keys = &TIMES;
    Dictionary tree;
    if (!keys) return tree;
    auto field = [&](const std::string& k) -> Ref<Resource> {
        if (auto t = std::dynamic_pointer_cast<ThemedResource>(r)) return t->get_field(k);
        if (auto c = std::dynamic_pointer_cast<CampaignResource>(r)) return c->get_field(k);
        // The static cast holds because the function has already returned for a resource that is
        // none of the three kinds, and the other two are tested first.
        return std::static_pointer_cast<TimedResource>(r)->get_field(k);
    };
    for (const auto& key : *keys) {
        Ref<Resource> value = field(key);
        if (!value) continue;
        Variant entry;
        if (std::dynamic_pointer_cast<ThemedResource>(value) || std::dynamic_pointer_cast<CampaignResource>(value) ||
            std::dynamic_pointer_cast<TimedResource>(value)) {
            entry = get_variation_values(value);
        } else {
            Dictionary leaf{{"source", get_source(value)}};
            if (auto frames = std::dynamic_pointer_cast<SpriteFrames>(value)) {
                leaf["rect"] = rect_array(frames_rect(*frames));
                // The document has a single animation set, so the first sprite frames met in key
                // order, nested ones included, supply it for all variations.
                if (!donor_) donor_ = frames;
            } else if (auto atlas = std::dynamic_pointer_cast<AtlasTexture>(value)) {
                // A plain texture gets no rect, only its source.
                leaf["rect"] = rect_array(atlas->region);
            }
            entry = leaf;
        }
        tree[key] = entry;
        // The Overworld entry doubles as the fallback under "default".
        if (key == "Overworld") tree["default"] = entry;
    }
    // A tree of Overworld alone keeps only its default.
    if (tree.size() == 2 && tree.has("Overworld")) tree.erase("Overworld");
    return tree;
}

Dictionary ThemedToJSONConverter::get_animations(const Ref<SpriteFrames>& frames) const {
    Dictionary out;
    if (!frames) return out;
    // The same box that the leaf stores as its rect. Frame places are stored relative to it, so
    // one set of animations can serve variations whose images lie elsewhere. With the box at (32,
    // 0), a frame at (48, 0) is written as (16, 0).
    Rect2 box = frames_rect(*frames);
    for (const auto& name : frames->get_animation_names()) {
        if (frames->get_frame_count(name) == 0) continue;  // nothing for the resolver to cut
        Array list;
        for (int i = 0; i < frames->get_frame_count(name); ++i) {
            Rect2 r = frame_region(frames->get_frame_texture(name, i));
            // The JSON has no frame durations, so a longer frame is listed several times. The
            // duration is cut to a whole number and counts as at least 1: 3 gives three entries,
            // 2.5 gives two and 0.5 gives one.
            int repeats = std::max(1, int(frames->get_frame_duration(name, i)));
            for (int k = 0; k < repeats; ++k)
                list.push_back(Array{r.position.x - box.position.x, r.position.y - box.position.y, r.size.x, r.size.y});
        }
        out[name] = Dictionary{{"frames", list},
                               {"speed", frames->get_animation_speed(name)},
                               {"loop", frames->get_animation_loop(name)}};
    }
    return out;
}

Dictionary ThemedToJSONConverter::convert_to_json() {
    // The donor outlives a run, so without this reset a second conversion would reuse the
    // animations of the first resource.
    donor_.reset();
    Dictionary variations = get_variation_values(resource);
    Dictionary doc;
    // With no sprite frames in the tree, or none that has a frame, the "animations" member is left
    // out altogether.
    if (donor_) {
        Dictionary anims = get_animations(donor_);
        if (!anims.empty()) doc["animations"] = anims;
    }
    doc["variations"] = variations;
    std::string err;
    // With an empty path nothing is written and the document is only returned. A failed write is
    // logged, and the caller still gets the document.
    if (!json_file_path.empty() && !fs::write_file_atomic(json_file_path, json_tabbed(doc), &err))
        push_error("cannot write " + json_file_path + ": " + err);
    print_line("Done!");
    return doc;
}

// ---------------------------------------------------------------------------------------------

void TileMapConverter::bind(ClassBuilder<TileMapConverter>& b) {
    b.property("tilemap", &TileMapConverter::tilemap);
    b.method("update_tilemap", &TileMapConverter::update_tilemap);
}

// Maps old atlas coordinates to a target: an int is a terrain to paint, a Vector2i the new atlas
// coordinates. So (0, 0) becomes terrain 0 and (2, 0) becomes tile (4, 2). The table is built on
// the first call and then shared.
const std::map<Vector2i, TileMapConverter::Target>& TileMapConverter::MAP() {
    static const std::map<Vector2i, Target> m = [] {
        std::map<Vector2i, Target> t = {
            {{0, 0}, 0},       {{2, 1}, 0},        {{2, 0}, Vector2i(4, 2)},  {{0, 7}, Vector2i(0, 4)},
            {{1, 0}, Vector2i(4, 0)},  {{0, 3}, Vector2i(5, 0)},  {{1, 3}, Vector2i(6, 0)},
            {{2, 3}, Vector2i(7, 0)},  {{0, 2}, Vector2i(6, 1)},  {{0, 9}, Vector2i(5, 1)},
            {{1, 9}, Vector2i(7, 1)},  {{2, 9}, Vector2i(6, 6)},  {{1, 8}, Vector2i(12, 9)},
            {{2, 8}, Vector2i(13, 9)}, {{1, 7}, Vector2i(12, 8)}, {{2, 7}, Vector2i(13, 8)},
            {{5, 8}, Vector2i(1, 4)},  {{6, 8}, Vector2i(2, 4)},  {{7, 8}, Vector2i(3, 4)},
            {{3, 8}, Vector2i(10, 8)}, {{4, 8}, Vector2i(11, 8)},
        };
        // The block columns move right by five.
        for (int r = 0; r < 8; ++r) {
            t[Vector2i(3, r)] = Vector2i(8, r);
            t[Vector2i(4, r)] = Vector2i(9, r);
        }
        return t;
    }();
    return m;
}

void TileMapConverter::update_tilemap() {
    TileMapLayer* layer = tilemap.get();
    if (!layer) return;
    for (const Vector2i& cell : layer->get_used_cells()) {
        // Some targets are themselves keys of the table: (1, 0) becomes (4, 0), which a second
        // pass would turn into (9, 0). Skipping the cells already done lets the update run again
        // on this converter without moving them twice.
        if (layer->get_cell_source_id(cell) != 0 || fixed_cells.count(cell)) continue;
        auto it = MAP().find(layer->get_cell_atlas_coords(cell));
        // A tile that is not in the table stays as it is and is not remembered, so a later run
        // looks at it again.
        if (it == MAP().end()) continue;
        // A terrain target leaves the choice of tile to the layer, while a fixed target keeps the
        // cell's alternative tile.
        if (const int* terrain = std::get_if<int>(&it->second))
            layer->paint_terrain(cell, *terrain);
        else
            layer->set_cell(cell, 0, std::get<Vector2i>(it->second), layer->get_cell_alternative_tile(cell));
        fixed_cells.insert(cell);
    }
    print_line("Done");
}

}  // namespace kestrin
