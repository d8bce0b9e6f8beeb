/*
 * Converts tile sets between dictionaries and live objects, and answers lookups by source id,
 * atlas coordinates and alternative. The loader registered at the end parses a JSON file, names a
 * new TileSet after its path and passes the dictionary to load_description, which runs the three
 * list setters; the matching getters write the same layout back. Bad entries go through report,
 * which counts them in errors_, and reading carries on with whatever is still usable. The tile
 * size has to be set before the sources, because the "full" collision shapes are computed from it
 * while the tiles are read.
 */
#include "engine/physics/tile_set.h"

#include "engine/core/node.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/packed_scene.h"

namespace eng {

ENG_REGISTER(TileSetSource)
ENG_REGISTER(TileSetAtlasSource)
ENG_REGISTER(TileSetScenesCollectionSource)
ENG_REGISTER(TileSet)

Vector2i cell_neighbor_offset(CellNeighbor n) {
    // Indexed by the enum's value, so the order must match CellNeighbor and NEIGHBOR_NAMES below.
    // It starts at the right and goes round through the bottom, with y growing downwards: entry 2
    // is {0, 1}, the cell below.
    static const Vector2i off[CELL_NEIGHBOR_COUNT] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                                      {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    return off[size_t(n)];
}

// Returns a transformed copy of one physics layer's polygons, so the stored points stay in the
// unflipped orientation and the flags can change later without touching them. A layer for which
// the tile has no polygons gives an empty list, not an error.
std::vector<TilePolygon> TileData::get_collision_polygons(int layer) const {
    if (layer < 0 || size_t(layer) >= physics.size()) return {};
    std::vector<TilePolygon> out = physics[size_t(layer)];
    for (TilePolygon& p : out) {
        for (Vector2& v : p.points) {
            // The swap has to come before the mirrors, since they do not commute. With transpose
            // and flip_h, the point (8, -4) becomes (-4, 8) and then (4, 8); mirroring first would
            // give (-4, -8).
            if (transpose) std::swap(v.x, v.y);
            if (flip_h) v.x = -v.x;
            if (flip_v) v.y = -v.y;
        }
        // A mirror turns the winding; keep polygons in their original winding.
        if (flip_h != flip_v ? !transpose : transpose) std::reverse(p.points.begin(), p.points.end());
    }
    return out;
}

// Grows the list up to the given layer, so adding to layer 2 first leaves layers 0 and 1 present
// but empty. A layer outside 0 to 64 is dropped without a message; callers that need one must
// check the range themselves.
void TileData::add_collision_polygon(int layer, TilePolygon p) {
    if (layer < 0 || layer > 64) return;
    if (physics.size() <= size_t(layer)) physics.resize(size_t(layer) + 1);
    physics[size_t(layer)].push_back(std::move(p));
}

// ---------------------------------------------------------------------------------------------

void TileSetAtlasSource::bind(ClassBuilder<TileSetAtlasSource>& b) {
    b.property("texture", &TileSetAtlasSource::get_texture, &TileSetAtlasSource::set_texture).class_name =
        "Texture2D";
    b.property("margins", &TileSetAtlasSource::margins);
    b.property("separation", &TileSetAtlasSource::separation);
    b.property("texture_region_size", &TileSetAtlasSource::texture_region_size);
}

// Creating a tile also creates its alternative 0, the base tile that other alternatives are copied
// from. Negative coordinates and coordinates already in use return false and change nothing.
bool TileSetAtlasSource::create_tile(const Vector2i& atlas) {
    if (atlas.x < 0 || atlas.y < 0 || tiles_.count(atlas)) return false;
    tiles_[atlas][0] = TileData();
    // tiles_ is the lookup and order_ remembers the order of creation, so both must change
    // together, here and in remove_tile.
    order_.push_back(atlas);
    return true;
}

void TileSetAtlasSource::remove_tile(const Vector2i& atlas) {
    if (tiles_.erase(atlas)) std::erase(order_, atlas);
}

bool TileSetAtlasSource::has_tile_at(const Vector2i& atlas, int alternative) const {
    auto it = tiles_.find(atlas);
    return it != tiles_.end() && it->second.count(alternative);
}

// Adds a variant of an existing tile and returns its id, or -1 when the tile is unknown or the id
// is taken. An id of 0 therefore fails, because the base tile holds it.
int TileSetAtlasSource::create_alternative_tile(const Vector2i& atlas, int id) {
    auto it = tiles_.find(atlas);
    if (it == tiles_.end()) return -1;
    // A negative id asks for the next one after the highest: with alternatives 0 and 3 the new one
    // is 4, and the gap is not filled. rbegin() is valid because a created tile has at least
    // alternative 0.
    if (id < 0) id = it->second.rbegin()->first + 1;
    if (it->second.count(id)) return -1;
    // This is a snapshot of the base tile, including its polygons, terrain and flips. Later edits
    // to alternative 0 do not reach the copy, so finish the base tile before adding alternatives.
    it->second[id] = it->second[0];
    return id;
}

std::vector<int> TileSetAtlasSource::get_alternative_tiles(const Vector2i& atlas) const {
    std::vector<int> out;
    auto it = tiles_.find(atlas);
    if (it != tiles_.end())
        for (auto& [id, d] : it->second) out.push_back(id);
    return out;
}

TileData* TileSetAtlasSource::get_tile_data(const Vector2i& atlas, int alternative) {
    auto it = tiles_.find(atlas);
    if (it == tiles_.end()) return nullptr;
    auto a = it->second.find(alternative);
    return a == it->second.end() ? nullptr : &a->second;
}
const TileData* TileSetAtlasSource::get_tile_data(const Vector2i& atlas, int alternative) const {
    // The cast lets both overloads share one lookup; the other overload uses find and inserts
    // nothing, so a const source is not modified.
    return const_cast<TileSetAtlasSource*>(this)->get_tile_data(atlas, alternative);
}

// The margin is applied once and the separation between neighbouring tiles, so the step from tile
// to tile is size plus separation. With margins 1, size 16 and separation 2, tile (2, 0) starts at
// x = 1 + 2 * 18 = 37 and y = 1. The texture's own size is not consulted.
Rect2i TileSetAtlasSource::get_tile_texture_region(const Vector2i& atlas) const {
    Vector2i step = texture_region_size + separation;
    return Rect2i(margins.x + atlas.x * step.x, margins.y + atlas.y * step.y, texture_region_size.x,
                  texture_region_size.y);
}

// ---------------------------------------------------------------------------------------------

namespace {
// One hook shared by all scenes sources. Being a static inside a function, it is constructed on
// first use, so it can be set or read during static initialisation of other files.
TileSetScenesCollectionSource::Instancer& instancer() {
    static TileSetScenesCollectionSource::Instancer fn;
    return fn;
}
}  // namespace

void TileSetScenesCollectionSource::set_instancer(Instancer fn) {
    instancer() = std::move(fn);
}
const TileSetScenesCollectionSource::Instancer& TileSetScenesCollectionSource::get_instancer() {
    return instancer();
}

// Adds a scene under the given id, or under the next id after the highest when id is negative, and
// returns -1 if the id is taken. The resource's path is stored beside it so that the entry can
// still be written out by path. A null scene is accepted, which create_scene_tile_path relies on.
int TileSetScenesCollectionSource::create_scene_tile(const Ref<Resource>& scene, int id) {
    if (id < 0) id = scenes_.empty() ? 0 : scenes_.rbegin()->first + 1;
    if (scenes_.count(id)) return -1;
    scenes_[id] = Entry{scene, scene ? scene->get_path() : std::string()};
    return id;
}

// Registers a scene by path without loading it; get_scene_tile_scene loads it when it is first
// asked for. A tile set can thus be read without loading the scenes it names.
int TileSetScenesCollectionSource::create_scene_tile_path(const std::string& path, int id) {
    int got = create_scene_tile(nullptr, id);
    if (got >= 0) scenes_[got].path = path;
    return got;
}

void TileSetScenesCollectionSource::remove_scene_tile(int id) {
    scenes_.erase(id);
}

std::vector<int> TileSetScenesCollectionSource::get_scene_tile_ids() const {
    std::vector<int> out;
    for (auto& [id, e] : scenes_) out.push_back(id);
    return out;
}

std::string TileSetScenesCollectionSource::get_scene_tile_path(int id) const {
    auto it = scenes_.find(id);
    if (it == scenes_.end()) return "";
    // The scene's own path wins over the stored one when it has one, so an entry whose resource
    // was given a path after it was added reports the current path.
    return it->second.scene && !it->second.scene->get_path().empty() ? it->second.scene->get_path()
                                                                     : it->second.path;
}

// Returns the scene of an entry, loading it from its path if needed. It is null for an unknown id,
// for an entry with neither scene nor path, and after a failed load.
Ref<Resource> TileSetScenesCollectionSource::get_scene_tile_scene(int id) const {
    auto it = scenes_.find(id);
    if (it == scenes_.end()) return nullptr;
    const Entry& e = it->second;
    if (!e.scene && !e.path.empty()) {
        std::string err;
        // The result is kept in the entry even though the method is const, so a successful load
        // happens once. A failure is not remembered: the next call tries again and reports the
        // error again.
        e.scene = PackedScene::load(e.path, &err);
        if (!e.scene)
            push_error("scene tile " + std::to_string(id) + ": cannot load '" + e.path + "': " + err);
    }
    return e.scene;
}

// Makes a new node tree for a scene tile and hands ownership to the caller. Null means that
// nothing could be made, so callers must check the result.
std::unique_ptr<Node> TileSetScenesCollectionSource::instantiate(int id) const {
    Ref<Resource> scene = get_scene_tile_scene(id);
    if (!scene) {
        // Only an unknown id is reported here; for a known id, a failed load was already reported
        // by get_scene_tile_scene and would otherwise appear twice.
        if (!has_scene_tile_id(id)) push_error("scenes source has no scene tile " + std::to_string(id));
        return nullptr;
    }
    // An installed instancer takes over completely: it receives the resource before its type is
    // checked, so it can also handle resources that are not a PackedScene.
    if (instancer()) return instancer()(scene);
    if (auto packed = std::dynamic_pointer_cast<PackedScene>(scene)) return packed->instantiate();
    push_error("scene tile " + std::to_string(id) + ": '" + scene->get_path() + "' is not a scene");
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

void TileSet::bind(ClassBuilder<TileSet>& b) {
    b.property("tile_size", &TileSet::tile_size);
    b.property("physics_layers", &TileSet::get_physics_layers_variant, &TileSet::set_physics_layers_variant);
    b.property("terrain_sets", &TileSet::get_terrain_sets_variant, &TileSet::set_terrain_sets_variant);
    b.property("sources", &TileSet::get_sources_variant, &TileSet::set_sources_variant);
}

// Adds a source and returns its id, or -1 for a null source or an id in use. A negative id takes
// the highest id plus one: with sources 0, 1 and 5 the next is 6. The set shares ownership of the
// source with the caller.
int TileSet::add_source(const Ref<TileSetSource>& source, int id) {
    if (!source) return -1;
    if (id < 0) id = sources_.empty() ? 0 : sources_.rbegin()->first + 1;
    if (sources_.count(id)) return -1;
    sources_[id] = source;
    return id;
}
void TileSet::remove_source(int id) {
    sources_.erase(id);
}
Ref<TileSetSource> TileSet::get_source(int id) const {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : it->second;
}
std::vector<int> TileSet::get_source_ids() const {
    std::vector<int> out;
    for (auto& [id, s] : sources_) out.push_back(id);
    return out;
}
// Returns null both for an unknown id and for a source of another kind. The pointer is not owning,
// so it must not be kept beyond the life of the source.
TileSetAtlasSource* TileSet::get_atlas_source(int id) const {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : dynamic_cast<TileSetAtlasSource*>(it->second.get());
}
TileSetScenesCollectionSource* TileSet::get_scenes_source(int id) const {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : dynamic_cast<TileSetScenesCollectionSource*>(it->second.get());
}
// Safe to call with the source id of a scene cell: get_atlas_source yields null for it, and so
// does this lookup, as it does for unknown tiles and alternatives.
const TileData* TileSet::get_tile_data(int source, const Vector2i& atlas, int alternative) const {
    auto* a = get_atlas_source(source);
    return a ? a->get_tile_data(atlas, alternative) : nullptr;
}

int TileSet::add_physics_layer() {
    physics_layers_.emplace_back();
    return int(physics_layers_.size() - 1);
}

int TileSet::add_terrain_set(TerrainMode mode) {
    terrain_sets_.push_back({mode, {}});
    return int(terrain_sets_.size() - 1);
}
// Returns the index of the new terrain within its set, or -1 when the set does not exist. Tiles
// refer to terrains by this pair of indices, not by name.
int TileSet::add_terrain(int set, const std::string& name, const Color& color) {
    if (set < 0 || size_t(set) >= terrain_sets_.size()) return -1;
    terrain_sets_[size_t(set)].terrains.push_back({name, color});
    return int(terrain_sets_[size_t(set)].terrains.size() - 1);
}
int TileSet::get_terrains_count(int set) const {
    return set >= 0 && size_t(set) < terrain_sets_.size() ? int(terrain_sets_[size_t(set)].terrains.size())
                                                          : 0;
}
// An unknown set gets the default mode instead of an error, just as get_terrains_count answers 0
// for it.
TileSet::TerrainMode TileSet::get_terrain_set_mode(int set) const {
    return set >= 0 && size_t(set) < terrain_sets_.size() ? terrain_sets_[size_t(set)].mode
                                                          : TerrainMode::MATCH_CORNERS_AND_SIDES;
}

// ---------------------------------------------------------------------------------------------
// Descriptions

namespace {

// The names used as keys of "peering". The position of a name is the index into TileData::peering,
// so the order must stay that of CellNeighbor; changing it would silently turn the connections of
// existing files.
const char* const NEIGHBOR_NAMES[CELL_NEIGHBOR_COUNT] = {"right", "bottom_right", "bottom", "bottom_left",
                                                         "left",  "top_left",     "top",    "top_right"};
// Indexed by the value of TerrainMode when writing and cast back to it when reading, so the order
// must match the enum.
const char* const MODE_NAMES[3] = {"corners_and_sides", "corners", "sides"};

// Accepts a number only if it is whole and within lo..hi, so 3.0 passes as 3 while 2.5, NaN and
// infinity fail. The range is checked before the cast, since converting a double that does not fit
// an int is undefined. On failure out keeps its value, which callers use to keep a default.
bool read_int(const Variant& v, int lo, int hi, int& out) {
    if (!v.is_num()) return false;
    double d = v.as_float();
    if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) return false;
    out = int(d);
    return true;
}
// Takes a native vector or a list of two whole numbers, the form JSON can hold. Unlike read_int,
// it may have written to out when it returns false: [8, -1] with lo 0 leaves x at 8.
bool read_vec2i(const Variant& v, int lo, int hi, Vector2i& out) {
    if (v.is(VariantType::VECTOR2I)) {
        out = v.as_vector2i();
        return out.x >= lo && out.x <= hi && out.y >= lo && out.y <= hi;
    }
    if (!v.is(VariantType::ARRAY) || v.as_array().size() != 2) return false;
    return read_int(v.as_array()[0], lo, hi, out.x) && read_int(v.as_array()[1], lo, hi, out.y);
}
// A missing flag counts as success and leaves out at its present value. The type is strict, so 0
// and 1 are rejected as flags.
bool read_flag(const Dictionary& d, const char* key, bool& out) {
    const Variant& v = d.get(key);
    if (v.is_nil()) return true;
    if (!v.is(VariantType::BOOL)) return false;
    out = v.as_bool();
    return true;
}
Variant vec(const Vector2i& v) {
    return Array{v.x, v.y};
}
// Reads a polygon of 3 to 64 finite points with coordinates within a million either way. The
// points are collected in a local list and moved out at the end, so out is unchanged when any
// point is bad.
bool read_points(const Variant& v, std::vector<Vector2>& out) {
    std::vector<Vector2> pts;
    if (!v.is(VariantType::ARRAY)) return false;
    for (const Variant& e : v.as_array()) {
        Vector2 p;
        if (e.is(VariantType::VECTOR2) || e.is(VariantType::VECTOR2I)) {
            p = e.as_vector2();
        } else if (e.is(VariantType::ARRAY) && e.as_array().size() == 2 && e.as_array()[0].is_num() &&
                   e.as_array()[1].is_num()) {
            p = Vector2(e.as_array()[0].as_float(), e.as_array()[1].as_float());
        } else {
            return false;
        }
        if (!p.is_finite() || std::abs(p.x) > 1e6 || std::abs(p.y) > 1e6) return false;
        pts.push_back(p);
    }
    if (pts.size() < 3 || pts.size() > 64) return false;
    out = std::move(pts);
    return true;
}

}  // namespace

// Counts and prints one problem. The count is what decides the result of load_description, so
// anything wrong in a description has to be reported here rather than through push_error directly.
void TileSet::report(const std::string& where, const std::string& what) {
    ++errors_;
    std::string name = get_path().empty() ? std::string("TileSet") : "TileSet '" + get_path() + "'";
    push_error(name + ": " + where + ": " + what);
}

Variant TileSet::get_physics_layers_variant() const {
    Array a;
    for (const PhysicsLayer& l : physics_layers_) {
        Dictionary d;
        // Widened to 64 bits because a mask with its top bit set does not fit a signed 32-bit
        // integer.
        d.set("collision_layer", int64_t(l.collision_layer));
        d.set("collision_mask", int64_t(l.collision_mask));
        a.push_back(d);
    }
    return a;
}

// Replaces the whole list. The old layers are cleared before the value is checked, so null or a
// value of the wrong type leaves no layers at all.
void TileSet::set_physics_layers_variant(const Variant& v) {
    physics_layers_.clear();
    if (v.is_nil()) return;
    if (!v.is(VariantType::ARRAY) || v.as_array().size() > 32) {
        report("physics_layers", "must be a list of at most 32 layers");
        return;
    }
    const Array& a = v.as_array();
    for (size_t i = 0; i < a.size(); ++i) {
        PhysicsLayer l;
        if (a[i].is(VariantType::DICTIONARY)) {
            const Dictionary& d = a[i].as_dictionary();
            // Reads one 32-bit mask; a missing key keeps the layer's default. The limit is 2^32 -
            // 1, the largest value that fits, and NaN is caught by the last test because it never
            // equals itself.
            auto bits = [&](const char* key, uint32_t& out) {
                const Variant& b = d.get(key);
                if (b.is_nil()) return true;
                double x = b.as_float(-1);
                if (!b.is_num() || x < 0 || x > 4294967295.0 || x != std::floor(x)) return false;
                out = uint32_t(x);
                return true;
            };
            // The second mask is not read when the first one is bad, so an invalid collision_layer
            // leaves both at their defaults.
            if (!bits("collision_layer", l.collision_layer) || !bits("collision_mask", l.collision_mask))
                report("physics_layers[" + std::to_string(i) + "]",
                       "layer and mask must be 32-bit whole numbers");
        } else {
            report("physics_layers[" + std::to_string(i) + "]",
                   "must be {\"collision_layer\": .., \"collision_mask\": ..}");
        }
        // A bad entry is still added, with default values, because tile polygons refer to layers
        // by index. Dropping entry 1 of 3 would shift the polygons of layer 2 onto another layer.
        physics_layers_.push_back(l);
    }
}

Variant TileSet::get_terrain_sets_variant() const {
    Array a;
    for (const TerrainSet& ts : terrain_sets_) {
        Dictionary d;
        d.set("mode", MODE_NAMES[int(ts.mode)]);
        Array names;
        for (const Terrain& t : ts.terrains) names.push_back(t.name);
        d.set("terrains", names);
        a.push_back(d);
    }
    return a;
}

void TileSet::set_terrain_sets_variant(const Variant& v) {
    terrain_sets_.clear();
    if (v.is_nil()) return;
    if (!v.is(VariantType::ARRAY) || v.as_array().size() > 64) {
        report("terrain_sets", "must be a list of at most 64 terrain sets");
        return;
    }
    const Array& a = v.as_array();
    for (size_t i = 0; i < a.size(); ++i) {
        std::string where = "terrain_sets[" + std::to_string(i) + "]";
        TerrainSet ts;
        const Dictionary& d = a[i].as_dictionary();
        const std::string& mode = d.get("mode").as_string();
        // A missing mode is valid and keeps the default of TerrainSet; only a mode that is present
        // but matches none of the three names is reported.
        bool found = d.get("mode").is_nil();
        for (int m = 0; m < 3; ++m)
            if (mode == MODE_NAMES[m]) {
                ts.mode = TerrainMode(m);
                found = true;
            }
        if (!found) report(where, "mode '" + mode + "' is not corners_and_sides, corners or sides");
        const Variant& names = d.get("terrains");
        if (names.is(VariantType::ARRAY)) {
            for (const Variant& n : names.as_array()) ts.terrains.push_back({n.as_string(), Color()});
        } else if (!names.is_nil()) {
            report(where, "terrains must be a list of names");
        }
        // The set is added even after an error, so that the terrain_set indices stored in tiles
        // keep pointing at the same sets.
        terrain_sets_.push_back(ts);
    }
}

// Writes the sources in the layout that set_sources_variant reads, leaving out values that equal
// the reader's defaults. Shapes given as "full" are not recognised again; they come out as
// explicit points.
Variant TileSet::get_sources_variant() const {
    Array out;
    for (auto& [id, src] : sources_) {
        Dictionary d;
        d.set("id", id);
        if (auto* atlas = dynamic_cast<TileSetAtlasSource*>(src.get())) {
            if (atlas->get_texture()) d.set("texture", atlas->get_texture()->get_path());
            d.set("region_size", vec(atlas->texture_region_size));
            d.set("margins", vec(atlas->margins));
            d.set("separation", vec(atlas->separation));
            Array tiles;
            for (const Vector2i& at : atlas->get_tiles()) {
                // Not checked for null: create_tile makes alternative 0 together with the tile.
                const TileData* td = atlas->get_tile_data(at, 0);
                Dictionary t;
                t.set("at", vec(at));
                Array polys;
                for (size_t layer = 0; layer < td->physics.size(); ++layer)
                    for (const TilePolygon& p : td->physics[layer]) {
                        Dictionary pd;
                        Array pts;
                        for (const Vector2& q : p.points) pts.push_back(Array{q.x, q.y});
                        pd.set("points", pts);
                        if (p.one_way) pd.set("one_way", true);
                        if (p.one_way_margin != 1.0) pd.set("margin", p.one_way_margin);
                        // The reader assumes layer 0 and a margin of 1, so those are written only
                        // when they differ.
                        if (layer) pd.set("layer", int64_t(layer));
                        polys.push_back(pd);
                    }
                if (!polys.empty()) t.set("collision", polys);
                if (td->terrain >= 0) {
                    t.set("terrain", Array{td->terrain_set, td->terrain});
                    Dictionary peering;
                    // Negative entries mean no terrain on that side or corner and are left out.
                    for (int n = 0; n < CELL_NEIGHBOR_COUNT; ++n)
                        if (td->peering[size_t(n)] >= 0)
                            peering.set(NEIGHBOR_NAMES[n], td->peering[size_t(n)]);
                    t.set("peering", peering);
                }
                Array alts;
                for (int alt : atlas->get_alternative_tiles(at)) {
                    // Alternative 0 is the tile itself and is already written above. For the
                    // others the id and flips are enough for the reader, which copies the rest
                    // from the base tile.
                    if (alt == 0) continue;
                    const TileData* ad = atlas->get_tile_data(at, alt);
                    Dictionary a;
                    a.set("id", alt);
                    a.set("flip_h", ad->flip_h);
                    a.set("flip_v", ad->flip_v);
                    a.set("transpose", ad->transpose);
                    alts.push_back(a);
                }
                if (!alts.empty()) t.set("alternatives", alts);
                tiles.push_back(t);
            }
            d.set("tiles", tiles);
        } else if (auto* scenes = dynamic_cast<TileSetScenesCollectionSource*>(src.get())) {
            Array list;
            for (int sid : scenes->get_scene_tile_ids()) {
                Dictionary e;
                e.set("id", sid);
                e.set("path", scenes->get_scene_tile_path(sid));
                list.push_back(e);
            }
            // Written even when the list is empty, because the presence of this key is what tells
            // the reader that the source holds scenes and not an atlas.
            d.set("scenes", list);
        }
        out.push_back(d);
    }
    return out;
}

// Replaces all sources. It reads tile_size for the "full" shapes, so the size must be set first;
// changing it afterwards does not resize shapes already built.
void TileSet::set_sources_variant(const Variant& v) {
    sources_.clear();
    if (v.is_nil()) return;
    if (!v.is(VariantType::ARRAY)) {
        report("sources", "must be a list of sources");
        return;
    }
    const Array& list = v.as_array();
    for (size_t si = 0; si < list.size(); ++si) {
        std::string where = "sources[" + std::to_string(si) + "]";
        if (!list[si].is(VariantType::DICTIONARY)) {
            report(where, "must be a dictionary");
            continue;
        }
        const Dictionary& d = list[si].as_dictionary();
        int id = -1;
        // A missing id stays -1, which makes add_source choose the next free one. An invalid id
        // skips the whole source, since cells could not refer to it as intended.
        if (!d.get("id").is_nil() && !read_int(d.get("id"), 0, 1 << 24, id)) {
            report(where, "id " + d.get("id").to_string() + " must be a whole number from 0");
            continue;
        }
        if (d.has("scenes")) {
            auto src = std::make_shared<TileSetScenesCollectionSource>();
            const Variant& sv = d.get("scenes");
            // An empty list for the reference below to bind to, so a value of the wrong type is
            // reported once and the loop simply runs zero times.
            const Array empty;
            const Array& scenes = sv.is(VariantType::ARRAY) ? sv.as_array() : empty;
            if (!sv.is(VariantType::ARRAY)) report(where, "scenes must be a list");
            for (size_t k = 0; k < scenes.size(); ++k) {
                const Dictionary& e = scenes[k].as_dictionary();
                int sid = -1;
                const std::string& path = e.get("path").as_string();
                // Creating the tile is the last condition on purpose: it runs only when the id and
                // path are valid, so a rejected entry leaves nothing behind.
                if ((!e.get("id").is_nil() && !read_int(e.get("id"), 0, 65535, sid)) || path.empty() ||
                    src->create_scene_tile_path(path, sid) < 0)
                    report(where + ".scenes[" + std::to_string(k) + "]",
                           "needs a free id from 0 to 65535 and a scene path");
            }
            // Fails only on a duplicate id, and the earlier source stays. Automatic ids count too:
            // if the first entry has no id it takes 0, and a later entry with id 0 is reported.
            if (add_source(src, id) < 0) report(where, "id " + std::to_string(id) + " is used twice");
            continue;
        }
        auto atlas = std::make_shared<TileSetAtlasSource>();
        const Variant& tex = d.get("texture");
        if (tex.is(VariantType::STRING) && !tex.as_string().empty()) {
            std::string err;
            auto t = ResourceLoader::load_as<Texture2D>(tex.as_string(), &err);
            // A missing texture is an error but not the end of the source: its tiles are still
            // read, so collision and terrains work without the picture.
            if (!t) report(where, "texture '" + tex.as_string() + "' cannot be loaded: " + err);
            atlas->set_texture(t);
        } else if (auto t = tex.as_res<Texture2D>()) {
            atlas->set_texture(t);
        }
        for (auto [key, field] :
             {std::pair<const char*, Vector2i*>{"region_size", &atlas->texture_region_size},
              {"margins", &atlas->margins},
              {"separation", &atlas->separation}}) {
            if (d.get(key).is_nil()) continue;
            if (!read_vec2i(d.get(key), 0, 4096, *field))
                report(where,
                       std::string(key) + " " + d.get(key).to_string() + " must be [x, y] within 0..4096");
        }
        // The range shared with margins and separation starts at 0, which would be an empty region
        // for a tile. If either side is not positive both are reset, so [32, 0] becomes 16 x 16.
        if (atlas->texture_region_size.x <= 0 || atlas->texture_region_size.y <= 0)
            atlas->texture_region_size = {16, 16};
        const Variant& tv = d.get("tiles");
        const Array none;
        const Array& tiles = tv.is(VariantType::ARRAY) ? tv.as_array() : none;
        if (!tv.is_nil() && !tv.is(VariantType::ARRAY)) report(where, "tiles must be a list");
        // Polygon points are relative to the tile's centre, so a full cell reaches half a tile
        // each way: a 16 x 16 tile has corners at -8 and 8. The size is that of the grid cell, not
        // of the texture region.
        Vector2 half = tile_size.to_vector2() * 0.5;
        for (size_t ti = 0; ti < tiles.size(); ++ti) {
            std::string tw = where + ".tiles[" + std::to_string(ti) + "]";
            if (!tiles[ti].is(VariantType::DICTIONARY)) {
                report(tw, "must be a dictionary");
                continue;
            }
            const Dictionary& t = tiles[ti].as_dictionary();
            Vector2i at;
            // create_tile runs only for valid coordinates and refuses repeats, so of two tiles
            // with the same "at" the first is kept and the second is skipped with its collision
            // and terrain.
            if (!read_vec2i(t.get("at"), 0, 65535, at) || !atlas->create_tile(at)) {
                report(tw, "at " + t.get("at").to_string() + " must be new atlas coordinates [x, y]");
                continue;
            }
            TileData* td = atlas->get_tile_data(at, 0);
            const Variant& col = t.get("collision");
            if (col.is(VariantType::STRING)) {
                const std::string& kind = col.as_string();
                // The two short forms describe one rectangle on physics layer 0 with a margin of
                // 1. Other layers or margins need the list form.
                if (kind == "full" || kind == "full_one_way")
                    td->add_collision_polygon(
                        0, TilePolygon{
                               {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}},
                               kind == "full_one_way",
                               1.0});
                else
                    report(tw, "collision '" + kind + "' is not full, full_one_way or a list of polygons");
            } else if (col.is(VariantType::ARRAY)) {
                // Each polygon stands alone: a bad one is reported and skipped, and the others of
                // the tile are kept.
                for (size_t pi = 0; pi < col.as_array().size(); ++pi) {
                    const Dictionary& pd = col.as_array()[pi].as_dictionary();
                    TilePolygon poly;
                    int layer = 0;
                    double margin = pd.get("margin").as_float(1.0);
                    if (!read_points(pd.get("points"), poly.points) ||
                        !read_flag(pd, "one_way", poly.one_way) ||
                        (!pd.get("layer").is_nil() && !read_int(pd.get("layer"), 0, 31, layer)) ||
                        !std::isfinite(margin) || margin < 0) {
                        report(tw + ".collision[" + std::to_string(pi) + "]",
                               "needs 3 to 64 points [x, y], and one_way, margin and layer when given must "
                               "be valid");
                        continue;
                    }
                    poly.one_way_margin = margin;
                    td->add_collision_polygon(layer, std::move(poly));
                }
            } else if (!col.is_nil()) {
                report(tw, "collision must be \"full\", \"full_one_way\" or a list of polygons");
            }
            if (!t.get("terrain").is_nil()) {
                // Read into a local first, since read_vec2i may write x before it rejects y; the
                // tile is changed only when both numbers are valid.
                Vector2i st;
                if (!read_vec2i(t.get("terrain"), 0, 255, st)) {
                    report(tw, "terrain must be [terrain_set, terrain]");
                } else {
                    td->terrain_set = st.x;
                    td->terrain = st.y;
                }
            }
            if (t.get("peering").is(VariantType::DICTIONARY)) {
                const Dictionary& pe = t.get("peering").as_dictionary();
                for (size_t k = 0; k < pe.size(); ++k) {
                    int n = -1, terrain = -1;
                    for (int j = 0; j < CELL_NEIGHBOR_COUNT; ++j)
                        if (pe.key_at(k).as_string() == NEIGHBOR_NAMES[j]) n = j;
                    // -1 is allowed and means no terrain on that side, the same as leaving the key
                    // out. An unknown name leaves n at -1 and is reported with the same message.
                    if (n < 0 || !read_int(pe.value_at(k), -1, 255, terrain)) {
                        report(tw, "peering " + pe.key_at(k).to_string() +
                                       " must be a side or corner name with a terrain");
                        continue;
                    }
                    td->peering[size_t(n)] = terrain;
                }
            }
            // Has to stay after collision, terrain and peering: create_alternative_tile copies the
            // base tile as it is at that moment, and anything read later would be missing from the
            // copy.
            if (t.get("alternatives").is(VariantType::ARRAY)) {
                for (const Variant& av : t.get("alternatives").as_array()) {
                    const Dictionary& ad = av.as_dictionary();
                    int alt = -1;
                    // Explicit ids start at 1 because 0 is the base tile. Without an id alt stays
                    // -1 and the next free one is chosen; the assignment then stores the id really
                    // used, for the lookup below.
                    if ((!ad.get("id").is_nil() && !read_int(ad.get("id"), 1, 65535, alt)) ||
                        (alt = atlas->create_alternative_tile(at, alt)) < 0) {
                        report(tw, "alternative " + av.to_string() + " needs a free id from 1 to 65535");
                        continue;
                    }
                    TileData* a = atlas->get_tile_data(at, alt);
                    // Reading stops at the first bad flag. The alternative still exists, and flags
                    // not read keep the values copied from the base tile.
                    if (!read_flag(ad, "flip_h", a->flip_h) || !read_flag(ad, "flip_v", a->flip_v) ||
                        !read_flag(ad, "transpose", a->transpose))
                        report(tw, "alternative flips must be true or false");
                }
            }
        }
        if (add_source(atlas, id) < 0) report(where, "id " + std::to_string(id) + " is used twice");
    }
}

// Reads a whole description and returns false if anything in it was reported; the good parts are
// applied even then. A missing list clears the current one, while a missing tile_size keeps the
// present size.
bool TileSet::load_description(const Dictionary& d) {
    // The setters only add to the count, so it is reset here to judge this description alone.
    errors_ = 0;
    if (!d.get("tile_size").is_nil() && !read_vec2i(d.get("tile_size"), 1, 4096, tile_size))
        report("tile_size", d.get("tile_size").to_string() + " must be [w, h] within 1..4096");
    set_physics_layers_variant(d.get("physics_layers"));
    set_terrain_sets_variant(d.get("terrain_sets"));
    set_sources_variant(d.get("sources"));
    return errors_ == 0;
}

namespace {
// Registers the loader during static initialisation; the variable exists only so that the lambda
// runs once at start-up.
const bool tileset_loader = [] {
    ResourceLoader::add_loader(
        "tileset.json", [](const std::string& path, std::string& error) -> Ref<Resource> {
            auto text = fs::read_packaged(path);
            if (!text) {
                error = "no tile set file '" + path + "'";
                return nullptr;
            }
            JsonParse doc = json_parse(*text);
            if (!doc.ok() || !doc.value.is(VariantType::DICTIONARY)) {
                error = path + ": " + (doc.ok() ? std::string("a tile set is a JSON object") : doc.error);
                return nullptr;
            }
            auto ts = std::make_shared<TileSet>();
            // Set before the description is read, because report puts the path into its messages.
            ts->set_path(path);
            // The result is ignored on purpose of keeping what could be read: loading fails only
            // for an absent file, broken JSON or a top level that is not an object. Mistakes
            // inside the description are printed and the tile set is still returned.
            ts->load_description(doc.value.as_dictionary());
            return ts;
        });
    return true;
}();
}  // namespace

}  // namespace eng
