// TileMapLayer: a grid of cells, each naming a tile of the layer's TileSet (source id, atlas
// coordinates, alternative). Cells live in a hash map; for physics they are grouped into
// quadrants of 16 x 16 cells whose collision shapes are built in one batch at the end of the
// tick in which they changed (or before the next query when changed outside a tick). Within a
// quadrant, neighbouring full-cell squares of one physics layer are merged into rectangles:
// along rows, then rows of the same span are stacked, except one-way squares, which are never
// merged vertically (a one-way rectangle two cells high would stop a body one cell down).
// For areas and ray casts the layer itself is the body that is hit.
//
// Cells of a scenes-collection source instance their scene as a child of the layer at the
// cell's centre, at the same batch; erasing or replacing the cell frees the instance.
//
// Drawing (the renderer's side): get_cells() is the cell map; for each cell, the tile set's
// atlas source gives the texture and region (see tile_set.h); map_to_local gives the centre.
// get_cells_in_rect() lists the cells of a rectangle of the map for culling.
//
// Scene files store the cells in the property "tile_data", a compact block of text:
//   {"origin": [x, y],                       map coordinates of the first character of row 0
//    "legend": {"#": [source, atlas_x, atlas_y, alternative], "B": [2, 0, 0, 1]},
//    "rows":   ["  ##", "####"]}
// Every character of a row is one cell, left to right; a space (or ".") is an empty cell and
// any other character must be in the legend (one character per key, alternative optional,
// default 0). A layer with more distinct tiles than one legend can hold is written as an
// array of such blocks. Malformed data is reported with the node, the row and the column, and
// the bad parts are skipped.
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/tile_set.h"

namespace eng {

class TileMapLayer : public Node2D {
    ENG_CLASS(TileMapLayer, Node2D)
public:
    static constexpr int QUADRANT = 16;
    static constexpr int TERRAIN_NONE = -1;  // an empty cell or a tile that belongs to no terrain
    static void bind(ClassBuilder<TileMapLayer>& b);
    ~TileMapLayer() override;

    struct Cell {
        int source = -1;
        Vector2i atlas{-1, -1};
        int alternative = 0;
        bool operator==(const Cell& o) const {
            return source == o.source && atlas == o.atlas && alternative == o.alternative;
        }
    };
    using CellMap = std::unordered_map<Vector2i, Cell, Vector2iHash>;

    // The tiles the cells name.
    Ref<TileSet> get_tile_set() const { return tile_set_; }
    void set_tile_set(const Ref<TileSet>& ts);
    // A disabled layer has no collision and no scene instances (and is not drawn).
    bool is_enabled() const { return enabled_; }
    void set_enabled(bool e);
    // Whether the tiles' collision polygons collide.
    bool is_collision_enabled() const { return collision_enabled_; }
    void set_collision_enabled(bool e);

    // Sets a cell; source -1 erases it.
    void set_cell(const Vector2i& coords, int source = -1, const Vector2i& atlas = Vector2i(-1, -1),
                  int alternative = 0);
    void erase_cell(const Vector2i& coords) { set_cell(coords, -1); }
    // Erases every cell.
    void clear();
    // A cell's source (-1 when empty), atlas coordinates ((-1, -1)) and alternative (-1).
    int get_cell_source_id(const Vector2i& coords) const;
    Vector2i get_cell_atlas_coords(const Vector2i& coords) const;
    int get_cell_alternative_tile(const Vector2i& coords) const;
    // The tile data of an atlas cell, or null (empty cell, scene cell, unknown tile).
    const TileData* get_cell_tile_data(const Vector2i& coords) const;
    bool has_cell(const Vector2i& coords) const { return cells_.count(coords) != 0; }
    // Cells in row order (y, then x).
    std::vector<Vector2i> get_used_cells() const;
    // Used cells of a source (any source when -1), atlas tile and alternative (any when -1).
    std::vector<Vector2i> get_used_cells_by_id(int source, const Vector2i& atlas = Vector2i(-1, -1),
                                               int alternative = -1) const;
    // The smallest rectangle of cells holding every used cell.
    Rect2i get_used_rect() const;
    // Every cell, for drawing and tools.
    const CellMap& get_cells() const { return cells_; }
    // Used cells inside a rectangle of the map, in row order.
    std::vector<Vector2i> get_cells_in_rect(const Rect2i& r) const;
    // The node instanced by a scene cell, or null.
    Node* get_cell_scene(const Vector2i& coords) const;

    // Layer-local position to cell (floor division) and cell to the local position of its centre.
    Vector2i local_to_map(const Vector2& local) const;
    Vector2 map_to_local(const Vector2i& cell) const;
    // The cell next to coords on that side.
    Vector2i get_neighbor_cell(const Vector2i& coords, CellNeighbor n) const {
        return coords + cell_neighbor_offset(n);
    }

    // Terrains. The terrain of a cell is the terrain of its tile (TERRAIN_NONE if none).
    int get_cell_terrain(const Vector2i& coords) const;
    // The terrain set of a cell's tile (-1 when it has no terrain).
    int get_cell_terrain_set(const Vector2i& coords) const;
    // Paints a cell with a terrain and updates it and its neighbours so that edges connect.
    void paint_terrain(const Vector2i& coords, int terrain, int terrain_set = 0);
    // Paints several cells, then updates them all and their neighbours.
    void set_cells_terrain_connect(const std::vector<Vector2i>& cells, int terrain_set, int terrain);
    // Re-chooses the tiles of a cell and its eight neighbours from the terrains around them.
    void update_terrain_around(const Vector2i& coords);
    // Re-chooses the tile of one terrain cell; returns false when it is not a terrain cell.
    bool update_terrain_cell(const Vector2i& coords);

    // Applies pending cell changes now (physics shapes, scene instances).
    void update_internals();

    // Scene-file cell data (see the top of this file).
    Variant get_tile_data_variant() const;
    void set_tile_data_variant(const Variant& v);

    // ---- used by the physics space
    // Appends the layer's colliders whose boxes touch `box` (global), in quadrant row order.
    void query_colliders(const Rect2& box, std::vector<const Collider*>& out) const;
    // Rebuilds the dirty quadrants and scene instances (the end-of-tick batch).
    void apply_pending_changes();
    // The space's registration order of the layer (sorts its contacts among the objects').
    void set_physics_order(uint32_t o) { physics_order_ = o; }
    // Number of collision pieces after merging (tests, benchmarks).
    size_t get_collider_count() const;

    // Joins the tree's space and builds every quadrant at once / leaves the space.
    void _enter_tree() override;
    void _exit_tree() override;

private:
    struct Quadrant {
        std::vector<Collider> colliders;
        Rect2 aabb;
    };
    Ref<TileSet> tile_set_;
    bool enabled_ = true;
    bool collision_enabled_ = true;
    CellMap cells_;
    std::unordered_map<Vector2i, Quadrant, Vector2iHash> quadrants_;
    std::vector<Vector2i> dirty_quadrants_;
    std::vector<Vector2i> dirty_scene_cells_;
    bool all_dirty_ = false;
    struct SceneNode {
        ObjectRef<Node> node;
        Cell cell;
    };
    std::unordered_map<Vector2i, SceneNode, Vector2iHash> scene_nodes_;
    PhysicsSpace* space_ = nullptr;
    uint32_t physics_order_ = 0;
    Transform2D built_xform_;
    Transform2D built_inv_;

    void mark_dirty(const Vector2i& coords, bool scene);
    void rebuild_quadrant(const Vector2i& q);
    void update_scene_cell(const Vector2i& coords);
    bool choose_terrain_tile(const Vector2i& coords, int set, int terrain);
    bool parse_block(const Dictionary& d, size_t block);
};

}  // namespace eng
