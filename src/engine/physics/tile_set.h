// Tile sets: what a TileMapLayer's cells refer to.
//
// A TileSet holds sources by id. An atlas source cuts a texture into cells of 16 x 16 px (by
// default) and gives each tile, and each alternative of it, a TileData: flips, drawing offset
// and modulation, collision polygons per physics layer (each optionally one-way), and terrain
// membership with peering bits. A scenes-collection source gives each tile id a scene; a cell
// of such a source instances that scene as a child of the layer, at the cell's centre.
//
// Documents and scene files describe a tile set with these properties (all optional):
//   "tile_size": [16, 16],
//   "physics_layers": [{"collision_layer": 1, "collision_mask": 1}],
//   "terrain_sets": [{"mode": "corners_and_sides" | "corners" | "sides", "terrains": ["Ground"]}],
//   "sources": [
//     {"id": 0, "texture": "Assets/Tiles/Overworld.png", "region_size": [16, 16],
//      "margins": [0, 0], "separation": [0, 0],
//      "tiles": [{"at": [0, 0], "collision": "full"},            (or "full_one_way")
//                {"at": [1, 0], "collision": [{"points": [[-8, 0], [8, 0], [8, 8], [-8, 8]],
//                                              "one_way": true, "margin": 1, "layer": 0}]},
//                {"at": [2, 0], "terrain": [0, 0], "peering": {"right": 0, "bottom_right": 0}},
//                {"at": [3, 0], "alternatives": [{"id": 1, "flip_h": true, "flip_v": false,
//                                                 "transpose": false}]}]},
//     {"id": 1, "scenes": [{"id": 0, "path": "Scenes/Prefabs/Blocks/Brick"}]}]
// A packaged file "X.tileset.json" holding such an object loads as a TileSet. Errors name the
// tile set, the source and the tile, and the bad entry is skipped.
//
// For the renderer: a cell (source, atlas coords, alternative) of an atlas source is drawn from
// get_texture() at get_tile_texture_region(atlas coords), mirrored by the TileData's flip_h,
// flip_v and transpose, offset by -texture_origin, modulated by `modulate`, centred on the cell.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/io/texture.h"

namespace eng {

class Node;

// The eight neighbours of a square cell, clockwise from the right.
enum class CellNeighbor : uint8_t {
    RIGHT,
    BOTTOM_RIGHT,
    BOTTOM,
    BOTTOM_LEFT,
    LEFT,
    TOP_LEFT,
    TOP,
    TOP_RIGHT
};
constexpr int CELL_NEIGHBOR_COUNT = 8;
// Offset of a neighbour in cells.
Vector2i cell_neighbor_offset(CellNeighbor n);
inline bool is_corner(CellNeighbor n) {
    return int(n) % 2 == 1;
}

struct TilePolygon {
    std::vector<Vector2> points;  // relative to the cell centre
    bool one_way = false;
    double one_way_margin = 1.0;
};

struct TileData {
    bool flip_h = false;
    bool flip_v = false;
    bool transpose = false;
    Vector2i texture_origin;
    Color modulate;
    int z_index = 0;
    double probability = 1.0;
    // Collision polygons per physics layer of the tile set.
    std::vector<std::vector<TilePolygon>> physics;
    int terrain_set = -1;
    int terrain = -1;
    std::array<int, CELL_NEIGHBOR_COUNT> peering{-1, -1, -1, -1, -1, -1, -1, -1};
    Dictionary custom_data;

    // Polygons of a physics layer with this tile's flips applied (cell-centred).
    std::vector<TilePolygon> get_collision_polygons(int layer) const;
    // Adds an unflipped polygon to a physics layer (0 to 64).
    void add_collision_polygon(int layer, TilePolygon p);
    // The terrain this tile joins towards a neighbour (-1: none).
    int get_terrain_peering_bit(CellNeighbor n) const { return peering[size_t(n)]; }
    void set_terrain_peering_bit(CellNeighbor n, int terrain) { peering[size_t(n)] = terrain; }
};

class TileSetSource : public Resource {
    ENG_CLASS(TileSetSource, Resource)
public:
    // Whether the source holds that tile (atlas coords and alternative; scene sources use
    // the alternative as the scene id and ignore the coords).
    virtual bool has_tile_at(const Vector2i& atlas, int alternative) const = 0;
};

class TileSetAtlasSource : public TileSetSource {
    ENG_CLASS(TileSetAtlasSource, TileSetSource)
public:
    static void bind(ClassBuilder<TileSetAtlasSource>& b);

    // The sheet the tiles are cut from (may be null: tiles then only collide).
    Ref<Texture2D> get_texture() const { return texture_; }
    void set_texture(const Ref<Texture2D>& t) { texture_ = t; }
    Vector2i margins;                      // pixels before the first tile
    Vector2i separation;                   // pixels between tiles
    Vector2i texture_region_size{16, 16};  // size of one tile in the sheet

    // Adds a tile (with its alternative 0) at atlas coordinates. False if it exists or the
    // coordinates are negative.
    bool create_tile(const Vector2i& atlas);
    // Removes a tile and its alternatives.
    void remove_tile(const Vector2i& atlas);
    bool has_tile(const Vector2i& atlas) const { return tiles_.count(atlas) != 0; }
    bool has_tile_at(const Vector2i& atlas, int alternative) const override;
    // Adds an alternative (a copy of alternative 0) and returns its id (-1 if no such tile).
    int create_alternative_tile(const Vector2i& atlas, int alternative_id = -1);
    // Alternative ids of a tile in increasing order (0 first).
    std::vector<int> get_alternative_tiles(const Vector2i& atlas) const;
    // Tiles in creation order.
    const std::vector<Vector2i>& get_tiles() const { return order_; }
    // The data of a tile's alternative, or null.
    TileData* get_tile_data(const Vector2i& atlas, int alternative);
    const TileData* get_tile_data(const Vector2i& atlas, int alternative) const;
    // Pixel rectangle of the tile in the texture.
    Rect2i get_tile_texture_region(const Vector2i& atlas) const;

private:
    Ref<Texture2D> texture_;
    std::map<Vector2i, std::map<int, TileData>> tiles_;
    std::vector<Vector2i> order_;
};

class TileSetScenesCollectionSource : public TileSetSource {
    ENG_CLASS(TileSetScenesCollectionSource, TileSetSource)
public:
    // Makes a node tree from a scene resource. Without one installed, PackedScene resources
    // are instanced directly; tools and tests may install their own.
    using Instancer = std::function<std::unique_ptr<Node>(const Ref<Resource>& scene)>;
    // Installs (or with null removes) the instancer used by every scenes source.
    static void set_instancer(Instancer fn);
    static const Instancer& get_instancer();

    // Adds a scene tile and returns its id (the next free one when id < 0; -1 if taken).
    int create_scene_tile(const Ref<Resource>& scene, int id = -1);
    // Adds a scene tile by packaged path ("Scenes/Prefabs/Blocks/Brick"), loaded when first
    // instanced.
    int create_scene_tile_path(const std::string& path, int id = -1);
    void remove_scene_tile(int id);
    // Whether a scene tile with that id exists.
    bool has_scene_tile_id(int id) const { return scenes_.count(id) != 0; }
    bool has_tile_at(const Vector2i&, int alternative) const override {
        return has_scene_tile_id(alternative);
    }
    // The scene of a tile (loaded from its path on first use); null with an error logged.
    Ref<Resource> get_scene_tile_scene(int id) const;
    // Scene tile ids in increasing order.
    std::vector<int> get_scene_tile_ids() const;
    // The packaged path of a tile's scene ("" when made in code without one).
    std::string get_scene_tile_path(int id) const;
    // A new instance of the tile's scene, or null (logged).
    std::unique_ptr<Node> instantiate(int id) const;

private:
    struct Entry {
        mutable Ref<Resource> scene;
        std::string path;
    };
    std::map<int, Entry> scenes_;
};

class TileSet : public Resource {
    ENG_CLASS(TileSet, Resource)
public:
    enum class TerrainMode { MATCH_CORNERS_AND_SIDES, MATCH_CORNERS, MATCH_SIDES };
    static void bind(ClassBuilder<TileSet>& b);

    Vector2i tile_size{16, 16};  // size of a cell in pixels

    // Sources by id; add_source returns the id used (the next free one when id < 0).
    int add_source(const Ref<TileSetSource>& source, int id = -1);
    void remove_source(int id);
    bool has_source(int id) const { return sources_.count(id) != 0; }
    // The source with that id, or null.
    Ref<TileSetSource> get_source(int id) const;
    // Source ids in increasing order.
    std::vector<int> get_source_ids() const;
    // The source with that id if it is of that kind, else null.
    TileSetAtlasSource* get_atlas_source(int id) const;
    TileSetScenesCollectionSource* get_scenes_source(int id) const;
    // Tile data of a cell's tile, or null (scene tiles have none).
    const TileData* get_tile_data(int source, const Vector2i& atlas, int alternative) const;

    struct PhysicsLayer {
        uint32_t collision_layer = 1;
        uint32_t collision_mask = 1;
    };
    // Adds a physics layer (on layer 1, colliding with layer 1) and returns its index. Tile
    // polygons of layer i collide with the collision layer and mask of physics layer i.
    int add_physics_layer();
    int get_physics_layers_count() const { return int(physics_layers_.size()); }
    // Layer i (throws when out of range; check get_physics_layers_count).
    PhysicsLayer& physics_layer(int i) { return physics_layers_.at(size_t(i)); }
    const PhysicsLayer& physics_layer(int i) const { return physics_layers_.at(size_t(i)); }

    struct Terrain {
        std::string name;
        Color color;
    };
    struct TerrainSet {
        TerrainMode mode = TerrainMode::MATCH_CORNERS_AND_SIDES;
        std::vector<Terrain> terrains;
    };
    // The description properties (see the top of this file).
    Variant get_physics_layers_variant() const;
    void set_physics_layers_variant(const Variant& v);
    Variant get_terrain_sets_variant() const;
    void set_terrain_sets_variant(const Variant& v);
    Variant get_sources_variant() const;
    void set_sources_variant(const Variant& v);
    // Reads a whole description; false when anything was wrong (each problem logged).
    bool load_description(const Dictionary& d);

    // Adds a terrain set and returns its index; which neighbours its peering bits look at.
    int add_terrain_set(TerrainMode mode = TerrainMode::MATCH_CORNERS_AND_SIDES);
    // Adds a terrain to a set and returns its index (-1 for a bad set).
    int add_terrain(int terrain_set, const std::string& name, const Color& color = Color());
    int get_terrain_sets_count() const { return int(terrain_sets_.size()); }
    // Number of terrains in a set (0 for a bad set).
    int get_terrains_count(int terrain_set) const;
    TerrainMode get_terrain_set_mode(int terrain_set) const;

private:
    std::map<int, Ref<TileSetSource>> sources_;
    int errors_ = 0;
    void report(const std::string& where, const std::string& what);
    std::vector<PhysicsLayer> physics_layers_;
    std::vector<TerrainSet> terrain_sets_;
};

}  // namespace eng
