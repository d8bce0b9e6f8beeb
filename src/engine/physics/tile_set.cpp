#include "engine/physics/tile_set.h"

#include "engine/core/node.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/packed_scene.h"

namespace eng {

ENG_REGISTER(TileSetSource)
ENG_REGISTER(TileSetAtlasSource)
ENG_REGISTER(TileSetScenesCollectionSource)
ENG_REGISTER(TileSet)

Vector2i cell_neighbor_offset(CellNeighbor n) {
    static const Vector2i off[CELL_NEIGHBOR_COUNT] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                                      {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    return off[size_t(n)];
}

std::vector<TilePolygon> TileData::get_collision_polygons(int layer) const {
    if (layer < 0 || size_t(layer) >= physics.size()) return {};
    std::vector<TilePolygon> out = physics[size_t(layer)];
    for (TilePolygon& p : out) {
        for (Vector2& v : p.points) {
            if (transpose) std::swap(v.x, v.y);
            if (flip_h) v.x = -v.x;
            if (flip_v) v.y = -v.y;
        }
        // A mirror turns the winding; keep polygons in their original winding.
        if (flip_h != flip_v ? !transpose : transpose) std::reverse(p.points.begin(), p.points.end());
    }
    return out;
}

void TileData::add_collision_polygon(int layer, TilePolygon p) {
    if (layer < 0 || layer > 64) return;
    if (physics.size() <= size_t(layer)) physics.resize(size_t(layer) + 1);
    physics[size_t(layer)].push_back(std::move(p));
}

// ---------------------------------------------------------------------------------------------

void TileSetAtlasSource::bind(ClassBuilder<TileSetAtlasSource>& b) {
    b.property("texture", &TileSetAtlasSource::get_texture, &TileSetAtlasSource::set_texture).class_name = "Texture2D";
    b.property("margins", &TileSetAtlasSource::margins);
    b.property("separation", &TileSetAtlasSource::separation);
    b.property("texture_region_size", &TileSetAtlasSource::texture_region_size);
}

bool TileSetAtlasSource::create_tile(const Vector2i& atlas) {
    if (atlas.x < 0 || atlas.y < 0 || tiles_.count(atlas)) return false;
    tiles_[atlas][0] = TileData();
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

int TileSetAtlasSource::create_alternative_tile(const Vector2i& atlas, int id) {
    auto it = tiles_.find(atlas);
    if (it == tiles_.end()) return -1;
    if (id < 0) id = it->second.rbegin()->first + 1;
    if (it->second.count(id)) return -1;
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
    return const_cast<TileSetAtlasSource*>(this)->get_tile_data(atlas, alternative);
}

Rect2i TileSetAtlasSource::get_tile_texture_region(const Vector2i& atlas) const {
    Vector2i step = texture_region_size + separation;
    return Rect2i(margins.x + atlas.x * step.x, margins.y + atlas.y * step.y, texture_region_size.x,
                  texture_region_size.y);
}

// ---------------------------------------------------------------------------------------------

namespace {
TileSetScenesCollectionSource::Instancer& instancer() {
    static TileSetScenesCollectionSource::Instancer fn;
    return fn;
}
}  // namespace

void TileSetScenesCollectionSource::set_instancer(Instancer fn) { instancer() = std::move(fn); }
const TileSetScenesCollectionSource::Instancer& TileSetScenesCollectionSource::get_instancer() { return instancer(); }

int TileSetScenesCollectionSource::create_scene_tile(const Ref<Resource>& scene, int id) {
    if (id < 0) id = scenes_.empty() ? 0 : scenes_.rbegin()->first + 1;
    if (scenes_.count(id)) return -1;
    scenes_[id] = Entry{scene, scene ? scene->get_path() : std::string()};
    return id;
}

int TileSetScenesCollectionSource::create_scene_tile_path(const std::string& path, int id) {
    int got = create_scene_tile(nullptr, id);
    if (got >= 0) scenes_[got].path = path;
    return got;
}

void TileSetScenesCollectionSource::remove_scene_tile(int id) { scenes_.erase(id); }

std::vector<int> TileSetScenesCollectionSource::get_scene_tile_ids() const {
    std::vector<int> out;
    for (auto& [id, e] : scenes_) out.push_back(id);
    return out;
}

Ref<Resource> TileSetScenesCollectionSource::get_scene_tile_scene(int id) const {
    auto it = scenes_.find(id);
    if (it == scenes_.end()) return nullptr;
    const Entry& e = it->second;
    if (!e.scene && !e.path.empty()) {
        std::string err;
        e.scene = PackedScene::load(e.path, &err);
        if (!e.scene) push_error("scene tile " + std::to_string(id) + ": cannot load '" + e.path + "': " + err);
    }
    return e.scene;
}

std::unique_ptr<Node> TileSetScenesCollectionSource::instantiate(int id) const {
    Ref<Resource> scene = get_scene_tile_scene(id);
    if (!scene) {
        if (!has_scene_tile_id(id)) push_error("scenes source has no scene tile " + std::to_string(id));
        return nullptr;
    }
    if (instancer()) return instancer()(scene);
    if (auto packed = std::dynamic_pointer_cast<PackedScene>(scene)) return packed->instantiate();
    push_error("scene tile " + std::to_string(id) + ": '" + scene->get_path() + "' is not a scene");
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

void TileSet::bind(ClassBuilder<TileSet>& b) { b.property("tile_size", &TileSet::tile_size); }

int TileSet::add_source(const Ref<TileSetSource>& source, int id) {
    if (!source) return -1;
    if (id < 0) id = sources_.empty() ? 0 : sources_.rbegin()->first + 1;
    if (sources_.count(id)) return -1;
    sources_[id] = source;
    return id;
}
void TileSet::remove_source(int id) { sources_.erase(id); }
Ref<TileSetSource> TileSet::get_source(int id) const {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : it->second;
}
std::vector<int> TileSet::get_source_ids() const {
    std::vector<int> out;
    for (auto& [id, s] : sources_) out.push_back(id);
    return out;
}
TileSetAtlasSource* TileSet::get_atlas_source(int id) const {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : dynamic_cast<TileSetAtlasSource*>(it->second.get());
}
TileSetScenesCollectionSource* TileSet::get_scenes_source(int id) const {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : dynamic_cast<TileSetScenesCollectionSource*>(it->second.get());
}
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
int TileSet::add_terrain(int set, const std::string& name, const Color& color) {
    if (set < 0 || size_t(set) >= terrain_sets_.size()) return -1;
    terrain_sets_[size_t(set)].terrains.push_back({name, color});
    return int(terrain_sets_[size_t(set)].terrains.size() - 1);
}
int TileSet::get_terrains_count(int set) const {
    return set >= 0 && size_t(set) < terrain_sets_.size() ? int(terrain_sets_[size_t(set)].terrains.size()) : 0;
}
TileSet::TerrainMode TileSet::get_terrain_set_mode(int set) const {
    return set >= 0 && size_t(set) < terrain_sets_.size() ? terrain_sets_[size_t(set)].mode
                                                          : TerrainMode::MATCH_CORNERS_AND_SIDES;
}

}  // namespace eng
