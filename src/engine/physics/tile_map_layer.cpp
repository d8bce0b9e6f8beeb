/*
 * Keeps a sparse grid of tile cells and derives two things from it: world-space colliders, grouped
 * in quadrants of QUADRANT x QUADRANT cells, and child nodes for cells whose source holds scenes.
 * Edits change the cells, note what became dirty and tell the physics space; apply_pending_changes
 * later does the rebuilding, and query_colliders reads what was last built. Terrain painting and
 * scene-file loading both end in set_cell, so they share that path. Entering the tree joins the
 * space and builds everything, and leaving it drops the colliders but keeps the cells.
 */
#include "engine/physics/tile_map_layer.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "engine/core/scene_tree.h"

namespace eng {

ENG_REGISTER(TileMapLayer)

namespace {

// Limits on cell data read from scene files. The largest origin plus the longest row is about
// 10,065,536, so cell coordinates computed from them stay well inside an int.
constexpr int64_t MAX_COORD = 10'000'000;
constexpr size_t MAX_ROWS = 65536;
constexpr size_t MAX_ROW_LENGTH = 65536;
constexpr size_t MAX_CELLS = 4'000'000;
constexpr int MAX_REPORTED_ERRORS = 8;
// One character per kind of cell within a block, 91 in all. Space and '.' are absent because
// parse_block reads them as empty cells.
const char LEGEND_CHARS[] =
    "#ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$%&*+-/<=>?@^_~|:;,'`()[]{}";

// Floors, so -0.5 becomes cell -1 and not 0, and limits the result to 2^30 either way, since
// converting an out-of-range double to int is undefined. The negated comparisons also catch NaN,
// which ends up at the lower limit.
int clamp_cell(double v) {
    double f = std::floor(v);
    if (!(f > -1073741824.0)) return -1073741824;
    if (!(f < 1073741824.0)) return 1073741824;
    return int(f);
}

// rebuild_quadrant covers cells q * N to q * N + N - 1, so negative coordinates have to round
// down: cell -1 belongs to quadrant -1, where plain integer division would give 0.
Vector2i quadrant_of(const Vector2i& c) {
    return Vector2i(int(floor_div(c.x, TileMapLayer::QUADRANT)), int(floor_div(c.y, TileMapLayer::QUADRANT)));
}

// Shared edges count as touching, so a box of zero width or height can still find colliders.
bool boxes_touch(const Rect2& a, const Rect2& b) {
    return a.position.x <= b.position.x + b.size.x && b.position.x <= a.position.x + a.size.x &&
           a.position.y <= b.position.y + b.size.y && b.position.y <= a.position.y + a.size.y;
}

// True when the four points are the four corners of the tile, in whatever order. Each corner sets
// its own bit, so a repeated corner leaves one bit unset and `seen` falls short of 15.
bool is_full_square(const TilePolygon& p, const Vector2& half) {
    if (p.points.size() != 4) return false;
    int seen = 0;
    for (const Vector2& v : p.points) {
        if (std::abs(std::abs(v.x) - half.x) > 1e-9 || std::abs(std::abs(v.y) - half.y) > 1e-9) return false;
        seen |= 1 << ((v.x > 0 ? 1 : 0) + (v.y > 0 ? 2 : 0));
    }
    return seen == 15;
}

// Accepts a number written as 3 or 3.0, within `lo` and `hi` inclusive. `out` is written on
// success alone.
bool whole_number(const Variant& v, int64_t lo, int64_t hi, int64_t& out) {
    if (!v.is_num()) return false;
    double d = v.as_float();
    if (!std::isfinite(d) || d != std::floor(d) || d < double(lo) || d > double(hi)) return false;
    out = int64_t(d);
    return true;
}

}  // namespace

void TileMapLayer::bind(ClassBuilder<TileMapLayer>& b) {
    b.property("tile_set", &TileMapLayer::get_tile_set, &TileMapLayer::set_tile_set).class_name = "TileSet";
    b.property("enabled", &TileMapLayer::is_enabled, &TileMapLayer::set_enabled);
    b.property("collision_enabled", &TileMapLayer::is_collision_enabled,
               &TileMapLayer::set_collision_enabled);
    b.property("tile_data", &TileMapLayer::get_tile_data_variant, &TileMapLayer::set_tile_data_variant);
    // With the defaults, a script calling set_cell(coords) passes source -1 and so erases the
    // cell.
    b.method("set_cell", &TileMapLayer::set_cell, {-1, Vector2i(-1, -1), 0});
    b.method("erase_cell", &TileMapLayer::erase_cell);
    b.method("get_cell_source_id", &TileMapLayer::get_cell_source_id);
    b.method("get_cell_atlas_coords", &TileMapLayer::get_cell_atlas_coords);
    b.method("get_cell_alternative_tile", &TileMapLayer::get_cell_alternative_tile);
    b.method("local_to_map", &TileMapLayer::local_to_map);
    b.method("map_to_local", &TileMapLayer::map_to_local);
    b.method("get_cell_terrain", &TileMapLayer::get_cell_terrain);
    b.method("paint_terrain", &TileMapLayer::paint_terrain, {0});
    b.method("update_terrain_around", &TileMapLayer::update_terrain_around);
    b.method("update_internals", &TileMapLayer::update_internals);
}

// _exit_tree sets space_ to null, so this matters when the layer is destroyed while still joined;
// the space must not keep a pointer to it.
TileMapLayer::~TileMapLayer() {
    if (space_) space_->remove_grid(this);
}

// There is no check for an equal value, so assigning the same tile set again forces a full
// rebuild.
void TileMapLayer::set_tile_set(const Ref<TileSet>& ts) {
    tile_set_ = ts;
    all_dirty_ = true;
    if (space_) space_->grid_changed(this);
}
// Covers both colliders and scene children: update_scene_cell wants no child while the layer is
// disabled.
void TileMapLayer::set_enabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    all_dirty_ = true;
    if (space_) space_->grid_changed(this);
}
// Affects colliders alone; scene children stay, because update_scene_cell does not look at this
// flag.
void TileMapLayer::set_collision_enabled(bool e) {
    if (e == collision_enabled_) return;
    collision_enabled_ = e;
    all_dirty_ = true;
    if (space_) space_->grid_changed(this);
}

// Records the work without doing it. The lists may collect duplicates, which apply_pending_changes
// removes, so many edits to one quadrant cost a single rebuild. Outside a space nobody is told,
// and _enter_tree rebuilds everything anyway.
void TileMapLayer::mark_dirty(const Vector2i& coords, bool scene) {
    dirty_quadrants_.push_back(quadrant_of(coords));
    if (scene) dirty_scene_cells_.push_back(coords);
    if (space_) space_->grid_changed(this);
}

// The single entry point for changing one cell. A negative source erases, and erasing an empty
// cell marks nothing dirty.
void TileMapLayer::set_cell(const Vector2i& coords, int source, const Vector2i& atlas, int alternative) {
    if (source < 0) {
        if (cells_.erase(coords)) mark_dirty(coords, true);
        return;
    }
    Cell c{source, atlas, alternative};
    // Atlas coordinates mean nothing for a scene source, so they are set to (0, 0); otherwise
    // equal scene cells could compare as different and have their child replaced.
    if (tile_set_ && tile_set_->get_scenes_source(source)) c.atlas = Vector2i(0, 0);
    auto it = cells_.find(coords);
    // An unchanged cell causes no rebuild, which keeps repeated terrain updates cheap.
    if (it != cells_.end() && it->second == c) return;
    cells_[coords] = c;
    mark_dirty(coords, true);
}

void TileMapLayer::clear() {
    // The coordinates have to be collected before the cells go. Quadrants need no list, since
    // all_dirty_ drops them all.
    for (auto& [coords, c] : cells_) dirty_scene_cells_.push_back(coords);
    cells_.clear();
    all_dirty_ = true;
    if (space_) space_->grid_changed(this);
}

int TileMapLayer::get_cell_source_id(const Vector2i& coords) const {
    auto it = cells_.find(coords);
    return it == cells_.end() ? -1 : it->second.source;
}
Vector2i TileMapLayer::get_cell_atlas_coords(const Vector2i& coords) const {
    auto it = cells_.find(coords);
    return it == cells_.end() ? Vector2i(-1, -1) : it->second.atlas;
}
int TileMapLayer::get_cell_alternative_tile(const Vector2i& coords) const {
    auto it = cells_.find(coords);
    return it == cells_.end() ? -1 : it->second.alternative;
}
const TileData* TileMapLayer::get_cell_tile_data(const Vector2i& coords) const {
    auto it = cells_.find(coords);
    if (it == cells_.end() || !tile_set_) return nullptr;
    return tile_set_->get_tile_data(it->second.source, it->second.atlas, it->second.alternative);
}

std::vector<Vector2i> TileMapLayer::get_used_cells() const {
    std::vector<Vector2i> out;
    out.reserve(cells_.size());
    for (auto& [coords, c] : cells_) out.push_back(coords);
    std::sort(out.begin(), out.end(),
              [](const Vector2i& a, const Vector2i& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return out;
}

// A negative source, an atlas of (-1, -1) and a negative alternative each match everything. The
// result keeps the row order of get_used_cells.
std::vector<Vector2i> TileMapLayer::get_used_cells_by_id(int source, const Vector2i& atlas,
                                                         int alternative) const {
    std::vector<Vector2i> out;
    for (const Vector2i& v : get_used_cells()) {
        const Cell& c = cells_.at(v);
        if (source >= 0 && c.source != source) continue;
        if (atlas != Vector2i(-1, -1) && c.atlas != atlas) continue;
        if (alternative >= 0 && c.alternative != alternative) continue;
        out.push_back(v);
    }
    return out;
}

Rect2i TileMapLayer::get_used_rect() const {
    if (cells_.empty()) return Rect2i();
    Vector2i lo = cells_.begin()->first, hi = lo;
    for (auto& [v, c] : cells_) {
        lo = Vector2i(std::min(lo.x, v.x), std::min(lo.y, v.y));
        hi = Vector2i(std::max(hi.x, v.x), std::max(hi.y, v.y));
    }
    // `hi` is the last used cell, so the size needs one more: cells (2, 3) and (5, 3) give
    // position (2, 3) and size (4, 1).
    return Rect2i(lo, hi - lo + Vector2i(1, 1));
}

std::vector<Vector2i> TileMapLayer::get_cells_in_rect(const Rect2i& r) const {
    std::vector<Vector2i> out;
    if (r.size.x <= 0 || r.size.y <= 0) return out;
    // Walks whichever is smaller, the rectangle or the cell map: a 10 x 10 rectangle over 30 cells
    // scans the 30 cells. The product is taken in 64 bits because two large int sides would
    // overflow. Both ways return the cells row by row.
    if (int64_t(r.size.x) * r.size.y > int64_t(cells_.size())) {
        // Fewer cells than places in the rectangle: keep those inside, then put them in rows.
        for (const auto& [v, c] : cells_)
            if (r.has_point(v)) out.push_back(v);
        std::sort(out.begin(), out.end(),
                  [](const Vector2i& a, const Vector2i& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        return out;
    }
    for (int y = r.position.y; y < r.position.y + r.size.y; ++y)
        for (int x = r.position.x; x < r.position.x + r.size.x; ++x)
            if (cells_.count(Vector2i(x, y))) out.emplace_back(x, y);
    return out;
}

// Scene children are made in apply_pending_changes, so a cell set just now gives null until that
// has run. A child that has been freed also gives null.
Node* TileMapLayer::get_cell_scene(const Vector2i& coords) const {
    auto it = scene_nodes_.find(coords);
    return it == scene_nodes_.end() ? nullptr : it->second.node.get();
}

Vector2i TileMapLayer::local_to_map(const Vector2& local) const {
    Vector2 ts = tile_set_ ? tile_set_->tile_size.to_vector2() : Vector2(16, 16);
    // A tile size of zero or less would divide by zero below, so it is replaced by 16 x 16.
    if (ts.x <= 0 || ts.y <= 0) ts = Vector2(16, 16);
    return Vector2i(clamp_cell(local.x / ts.x), clamp_cell(local.y / ts.y));
}

// Gives the centre of the cell, not its corner: with 16 x 16 tiles, cell (2, 0) is at (40, 8).
Vector2 TileMapLayer::map_to_local(const Vector2i& cell) const {
    Vector2 ts = tile_set_ ? tile_set_->tile_size.to_vector2() : Vector2(16, 16);
    return Vector2((cell.x + 0.5) * ts.x, (cell.y + 0.5) * ts.y);
}

// ---------------------------------------------------------------------------------------------
// Physics quadrants

void TileMapLayer::rebuild_quadrant(const Vector2i& q) {
    // The old quadrant goes first, so that each early return leaves no stale colliders behind.
    quadrants_.erase(q);
    if (!collision_enabled_ || !enabled_ || !tile_set_ || tile_set_->get_physics_layers_count() == 0) return;
    Vector2 ts = tile_set_->tile_size.to_vector2();
    if (ts.x <= 0 || ts.y <= 0) return;
    Vector2 half = ts * 0.5;
    // Uses the stored transform and not the live one, so all quadrants agree with each other and
    // with the inverse that query_colliders uses.
    Transform2D gt = built_xform_;
    Vector2 up = gt.basis_xform(Vector2(0, -1)).normalized();
    Quadrant quad;
    // Keeps the shape in layer coordinates and again in world coordinates, with its world box
    // ready for queries. The physics layer index doubles as the shape index, which is what a ray
    // reports for a tile map.
    auto add = [&](const geom::Convex& local, const Vector2i& cell, int layer, bool one_way, double margin) {
        Collider c;
        c.node = this;
        c.node_id = get_instance_id();
        c.order = physics_order_;
        c.shape = layer;
        c.cell = cell;
        c.local.convex = local;
        c.local.shape_index = layer;
        c.local.one_way = one_way;
        c.local.one_way_margin = margin;
        c.world = local.transformed(gt);
        c.aabb = c.world.aabb();
        c.one_way_up = up;
        c.layer = tile_set_->physics_layer(layer).collision_layer;
        c.mask = tile_set_->physics_layer(layer).collision_mask;
        c.in_hash = true;
        quad.colliders.push_back(c);
    };
    const int N = QUADRANT;
    for (int layer = 0; layer < tile_set_->get_physics_layers_count(); ++layer) {
        // Full squares per cell: kind index into `kinds`, or -1.
        std::vector<std::pair<bool, double>> kinds;
        // Tiles whose polygon is the whole tile are only noted here, so that neighbours can be
        // merged into larger rectangles below. Other polygons become colliders of their own
        // straight away.
        int full[N][N];
        for (auto& row : full)
            for (int& k : row) k = -1;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                Vector2i cell(q.x * N + x, q.y * N + y);
                auto it = cells_.find(cell);
                if (it == cells_.end()) continue;
                const TileData* td =
                    tile_set_->get_tile_data(it->second.source, it->second.atlas, it->second.alternative);
                if (!td) continue;
                Vector2 centre = map_to_local(cell);
                for (const TilePolygon& poly : td->get_collision_polygons(layer)) {
                    // One full square per cell can be noted; a further full square in the same
                    // cell takes the ordinary polygon path below.
                    if (full[y][x] < 0 && is_full_square(poly, half)) {
                        // Squares merge only when both the one-way flag and the margin are equal,
                        // since a collider carries one value of each.
                        std::pair<bool, double> kind{poly.one_way, poly.one_way_margin};
                        auto k = std::find(kinds.begin(), kinds.end(), kind);
                        if (k == kinds.end()) {
                            kinds.push_back(kind);
                            k = kinds.end() - 1;
                        }
                        full[y][x] = int(k - kinds.begin());
                        continue;
                    }
                    std::vector<Vector2> pts;
                    // Polygon points are relative to the tile's centre, so they are moved to the
                    // cell before being cut into convex pieces. A polygon that cannot be cut is
                    // left out.
                    for (const Vector2& v : poly.points) pts.push_back(v + centre);
                    std::vector<geom::Convex> pieces;
                    if (!geom::decompose_polygon(pts.data(), int(pts.size()), pieces)) continue;
                    for (const auto& pc : pieces) add(pc, cell, layer, poly.one_way, poly.one_way_margin);
                }
            }
        // Runs along rows, then stacks of runs with the same span (never for one-way).
        struct Rect {
            // All four bounds are inclusive and count cells from the quadrant's corner. `open`
            // means the rectangle reached the previous row and can still grow.
            int x0, x1, y0, y1, kind;
            bool open;
        };
        std::vector<Rect> rects;
        for (int y = 0; y < N; ++y) {
            for (Rect& r : rects)
                if (r.y1 != y - 1) r.open = false;
            for (int x = 0; x < N;) {
                int k = full[y][x];
                if (k < 0) {
                    ++x;
                    continue;
                }
                int x1 = x;
                while (x1 + 1 < N && full[y][x1 + 1] == k) ++x1;
                bool merged = false;
                // A solid block 3 cells wide and 2 high starts as a run in its first row, and the
                // second row, having the same span and kind, just extends y1, leaving one
                // rectangle. One-way runs stay one row high, which keeps the upper edge of each
                // row; a stack would have only the topmost.
                if (!kinds[size_t(k)].first) {
                    for (Rect& r : rects)
                        if (r.open && r.kind == k && r.x0 == x && r.x1 == x1 && r.y1 == y - 1) {
                            r.y1 = y;
                            merged = true;
                            break;
                        }
                }
                if (!merged) rects.push_back({x, x1, y, y, k, true});
                x = x1 + 1;
            }
        }
        for (const Rect& r : rects) {
            // A merged rectangle carries its top-left cell as the collider's cell, not the
            // particular tile that is touched.
            Vector2i c0(q.x * N + r.x0, q.y * N + r.y0);
            Vector2 p0(c0.x * ts.x, c0.y * ts.y);
            // The + 1 reaches the far edge of the last cell: in quadrant 0 with 16-unit tiles, x0
            // = 2 and x1 = 4 span 32 to 80.
            Vector2 p1((q.x * N + r.x1 + 1) * ts.x, (q.y * N + r.y1 + 1) * ts.y);
            geom::Convex cv;
            cv.pts[0] = p0;
            cv.pts[1] = Vector2(p1.x, p0.y);
            cv.pts[2] = p1;
            cv.pts[3] = Vector2(p0.x, p1.y);
            cv.count = 4;
            add(cv, c0, layer, kinds[size_t(r.kind)].first, kinds[size_t(r.kind)].second);
        }
    }
    if (quad.colliders.empty()) return;
    // The union starts from the first collider, because starting from an empty box would pull the
    // origin into it.
    quad.aabb = quad.colliders[0].aabb;
    for (const Collider& c : quad.colliders) quad.aabb = quad.aabb.merge(c.aabb);
    quadrants_[q] = std::move(quad);
}

void TileMapLayer::update_scene_cell(const Vector2i& coords) {
    auto cit = cells_.find(coords);
    // A child is wanted when the cell exists, its source holds scenes and the layer is enabled.
    // The steps below bring scene_nodes_ in line with that, whichever way it changed.
    bool wants =
        cit != cells_.end() && tile_set_ && tile_set_->get_scenes_source(cit->second.source) && enabled_;
    auto sit = scene_nodes_.find(coords);
    if (sit != scene_nodes_.end()) {
        Node* n = sit->second.node.get();
        // A child made from an identical cell is kept, so a full rebuild, such as after the layer
        // moves, does not reset the scenes in it.
        if (n && wants && sit->second.cell == cit->second) return;
        // Freeing is queued and not immediate, so code of the child that is still running is not
        // cut off. If the child has already gone, just its entry is removed and a new child is
        // made if wanted.
        if (n && !n->is_queued_for_deletion()) n->queue_free();
        scene_nodes_.erase(sit);
    }
    if (!wants) return;
    auto* src = tile_set_->get_scenes_source(cit->second.source);
    std::unique_ptr<Node> inst = src->instantiate(cit->second.alternative);
    if (!inst) return;
    if (auto* n2 = dynamic_cast<Node2D*>(inst.get())) n2->set_position(map_to_local(coords));
    inst->set_internal(true);  // the layer makes these from its cells
    // Ownership passes to the tree here; the layer keeps an object reference, which get_cell_scene
    // can find empty once the child is freed elsewhere.
    Node* raw = add_child(inst.release());
    scene_nodes_[coords] = SceneNode{ObjectRef<Node>(raw), cit->second};
}

void TileMapLayer::apply_pending_changes() {
    if (!is_inside_tree()) return;
    Transform2D gt = get_global_transform();
    // Colliders are stored in world coordinates, so a moved, turned or scaled layer needs all of
    // them rebuilt. The inverse is kept beside the transform because queries need it.
    if (gt != built_xform_) {
        built_xform_ = gt;
        built_inv_ = gt.affine_inverse();
        all_dirty_ = true;
    }
    if (all_dirty_) {
        // Cleared before the work starts, so a request for a full rebuild made during it is kept
        // for the next call.
        all_dirty_ = false;
        quadrants_.clear();
        std::set<Vector2i> qs;
        for (auto& [coords, c] : cells_) qs.insert(quadrant_of(coords));
        for (const Vector2i& q : qs) rebuild_quadrant(q);
        for (auto& [coords, c] : cells_) dirty_scene_cells_.push_back(coords);
        // Children whose cell no longer exists must be visited too, or nothing would remove them.
        for (auto& [coords, s] : scene_nodes_) dirty_scene_cells_.push_back(coords);
    } else {
        std::sort(dirty_quadrants_.begin(), dirty_quadrants_.end());
        dirty_quadrants_.erase(std::unique(dirty_quadrants_.begin(), dirty_quadrants_.end()),
                               dirty_quadrants_.end());
        for (const Vector2i& q : dirty_quadrants_) rebuild_quadrant(q);
    }
    dirty_quadrants_.clear();
    std::vector<Vector2i> scene_cells;
    // Adding a scene child can run code that edits this layer. Swapping the list out lets such
    // edits collect in a fresh one, where they wait for the next call, and leaves this loop's list
    // untouched.
    scene_cells.swap(dirty_scene_cells_);
    // Sorted by rows, so children are added in an order that does not depend on how the edits came
    // in.
    std::sort(scene_cells.begin(), scene_cells.end(),
              [](const Vector2i& a, const Vector2i& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    scene_cells.erase(std::unique(scene_cells.begin(), scene_cells.end()), scene_cells.end());
    // Without a tile set no child can be made, so the loop is needed just when there are old ones
    // to remove.
    if (tile_set_ || !scene_nodes_.empty())
        for (const Vector2i& c : scene_cells) update_scene_cell(c);
}

// Applies waiting edits at once, for callers that need colliders or scene children straight after
// set_cell. Does nothing while the layer is in no space.
void TileMapLayer::update_internals() {
    if (space_) apply_pending_changes();
}

// Counts what was last built; merged tiles count as one collider and waiting edits are not
// included.
size_t TileMapLayer::get_collider_count() const {
    size_t n = 0;
    for (auto& [q, quad] : quadrants_) n += quad.colliders.size();
    return n;
}

// `box` is in world coordinates. The pointers put in `out` point into the quadrants, so they last
// only until the next rebuild. Waiting edits are not applied here.
void TileMapLayer::query_colliders(const Rect2& box, std::vector<const Collider*>& out) const {
    if (quadrants_.empty() || !tile_set_) return;
    Vector2 ts = tile_set_->tile_size.to_vector2();
    if (ts.x <= 0 || ts.y <= 0) return;
    Rect2 local = box;
    // Quadrants lie on the layer's own grid, so the box's four corners are taken back through the
    // inverse and enclosed in a new box. Under rotation that box is larger than needed; the
    // world-space tests in `visit` sort out the extra.
    if (built_xform_ != Transform2D()) {
        const Transform2D& inv = built_inv_;
        local = Rect2(inv.xform(box.position), Vector2());
        local = local.expand(inv.xform(box.position + Vector2(box.size.x, 0)));
        local = local.expand(inv.xform(box.position + Vector2(0, box.size.y)));
        local = local.expand(inv.xform(box.end()));
    }
    double qw = ts.x * QUADRANT, qh = ts.y * QUADRANT;
    int qx0 = clamp_cell(local.position.x / qw), qy0 = clamp_cell(local.position.y / qh);
    int qx1 = clamp_cell((local.position.x + local.size.x) / qw),
        qy1 = clamp_cell((local.position.y + local.size.y) / qh);
    auto visit = [&](const Quadrant& quad) {
        if (!boxes_touch(quad.aabb, box)) return;
        for (const Collider& c : quad.colliders)
            if (boxes_touch(c.aabb, box)) out.push_back(&c);
    };
    // A very large box could span millions of empty quadrants, so when the range holds more places
    // than there are quadrants, the existing ones are walked instead. Sorting the keys by rows
    // gives the same visiting order as the loop below.
    if (int64_t(qx1 - qx0 + 1) * int64_t(qy1 - qy0 + 1) > int64_t(quadrants_.size())) {
        std::vector<Vector2i> keys;
        for (auto& [k, q] : quadrants_) keys.push_back(k);
        std::sort(keys.begin(), keys.end(),
                  [](const Vector2i& a, const Vector2i& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        for (const Vector2i& k : keys) visit(quadrants_.at(k));
        return;
    }
    for (int y = qy0; y <= qy1; ++y)
        for (int x = qx0; x <= qx1; ++x) {
            auto it = quadrants_.find(Vector2i(x, y));
            if (it != quadrants_.end()) visit(it->second);
        }
}

void TileMapLayer::_enter_tree() {
    space_ = PhysicsSpace::for_tree(get_tree());
    if (!space_) return;
    space_->add_grid(this);
    // The stored transform is set first, so the comparison in apply_pending_changes finds no
    // difference; all_dirty_ is what forces the full build.
    all_dirty_ = true;
    built_xform_ = get_global_transform();
    built_inv_ = built_xform_.affine_inverse();
    apply_pending_changes();
}

void TileMapLayer::_exit_tree() {
    if (space_) space_->remove_grid(this);
    space_ = nullptr;
    quadrants_.clear();
    // Leaves a note for the next _enter_tree. cells_ is kept, so a layer can leave the tree and
    // come back with the same tiles.
    all_dirty_ = true;
}

// ---------------------------------------------------------------------------------------------
// Terrains

int TileMapLayer::get_cell_terrain(const Vector2i& coords) const {
    // A tile counts as terrain only when both its set and its terrain are not negative. Empty
    // cells give TERRAIN_NONE, as there is no tile data.
    const TileData* td = get_cell_tile_data(coords);
    return td && td->terrain_set >= 0 && td->terrain >= 0 ? td->terrain : TERRAIN_NONE;
}

int TileMapLayer::get_cell_terrain_set(const Vector2i& coords) const {
    const TileData* td = get_cell_tile_data(coords);
    return td && td->terrain >= 0 ? td->terrain_set : -1;
}

// Works out which neighbours the cell should join, scores each tile of the terrain by how many of
// its peering entries agree, and places the best one. False means there is no tile set or no tile
// with this terrain.
bool TileMapLayer::choose_terrain_tile(const Vector2i& coords, int set, int terrain) {
    if (!tile_set_) return false;
    TileSet::TerrainMode mode = tile_set_->get_terrain_set_mode(set);
    auto same = [&](const Vector2i& c) {
        return get_cell_terrain_set(c) == set && get_cell_terrain(c) == terrain;
    };
    std::array<int, CELL_NEIGHBOR_COUNT> want{};
    std::array<bool, CELL_NEIGHBOR_COUNT> relevant{};
    for (int i = 0; i < CELL_NEIGHBOR_COUNT; ++i) {
        auto n = CellNeighbor(i);
        bool corner = is_corner(n);
        relevant[size_t(i)] = mode == TileSet::TerrainMode::MATCH_CORNERS_AND_SIDES ||
                              (mode == TileSet::TerrainMode::MATCH_SIDES && !corner) ||
                              (mode == TileSet::TerrainMode::MATCH_CORNERS && corner);
        bool connected = same(coords + cell_neighbor_offset(n));
        // The neighbours are numbered round the cell, so those before and after a corner are its
        // two sides: for i = 0 they are 1 and 7. The + 7 steps back by one without going negative.
        if (corner && mode == TileSet::TerrainMode::MATCH_CORNERS_AND_SIDES) {
            // A corner joins only where both sides next to it join too.
            connected = connected && same(coords + cell_neighbor_offset(CellNeighbor((i + 1) % 8))) &&
                        same(coords + cell_neighbor_offset(CellNeighbor((i + 7) % 8)));
        }
        // -1 stands for no connection, and a tile's peering entry must then be -1 to score.
        want[size_t(i)] = connected ? terrain : -1;
    }
    // Starting at -1 lets a tile that matches no neighbour still win, so the cell gets something
    // of the right terrain. On a tie the tile found first stays, because the comparison below is
    // strict.
    int best_score = -1;
    Cell best;
    for (int sid : tile_set_->get_source_ids()) {
        auto* src = tile_set_->get_atlas_source(sid);
        if (!src) continue;
        for (const Vector2i& atlas : src->get_tiles())
            for (int alt : src->get_alternative_tiles(atlas)) {
                const TileData* td = src->get_tile_data(atlas, alt);
                if (!td || td->terrain_set != set || td->terrain != terrain) continue;
                int score = 0;
                for (int i = 0; i < CELL_NEIGHBOR_COUNT; ++i)
                    if (relevant[size_t(i)] && td->peering[size_t(i)] == want[size_t(i)]) ++score;
                if (score > best_score) {
                    best_score = score;
                    best = Cell{sid, atlas, alt};
                }
            }
    }
    if (best_score < 0) return false;
    set_cell(coords, best.source, best.atlas, best.alternative);
    return true;
}

// Picks the tile again for the terrain the cell already has. Empty cells and tiles without terrain
// are left alone.
bool TileMapLayer::update_terrain_cell(const Vector2i& coords) {
    int t = get_cell_terrain(coords);
    if (t < 0) return false;
    return choose_terrain_tile(coords, get_cell_terrain_set(coords), t);
}

// Includes the cell itself. The order of the nine does not matter: choices depend on the
// neighbours' terrain, which an update leaves as it is.
void TileMapLayer::update_terrain_around(const Vector2i& coords) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) update_terrain_cell(coords + Vector2i(dx, dy));
}

void TileMapLayer::paint_terrain(const Vector2i& coords, int terrain, int terrain_set) {
    set_cells_terrain_connect({coords}, terrain_set, terrain);
}

// Works in two passes. The first gives each listed cell the terrain with a provisional tile, as
// later cells in the list are not painted yet; the second picks again for those cells and their
// neighbours, once all of them are in place.
void TileMapLayer::set_cells_terrain_connect(const std::vector<Vector2i>& cells, int set, int terrain) {
    if (!tile_set_ || set < 0 || set >= tile_set_->get_terrain_sets_count() || terrain < 0 ||
        terrain >= tile_set_->get_terrains_count(set)) {
        push_error("TileMapLayer '" + get_name() + "': no terrain " + std::to_string(terrain) +
                   " in terrain set " + std::to_string(set));
        return;
    }
    for (const Vector2i& c : cells)
        if (!choose_terrain_tile(c, set, terrain)) {
            push_error("TileMapLayer '" + get_name() + "': terrain " + std::to_string(terrain) +
                       " has no tiles");
            return;
        }
    // The set removes shared neighbours: two cells side by side need 12 updates and not 18.
    // Storing y first makes the pass run row by row.
    std::set<std::pair<int, int>> todo;
    for (const Vector2i& c : cells)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) todo.insert({c.y + dy, c.x + dx});
    for (auto& [y, x] : todo) update_terrain_cell(Vector2i(x, y));
}

// ---------------------------------------------------------------------------------------------
// Scene-file cell data

Variant TileMapLayer::get_tile_data_variant() const {
    std::vector<Vector2i> used = get_used_cells();
    // Numbers the distinct cells in the order they first appear by rows, so the same layer content
    // gives the same output.
    std::vector<Cell> kinds;
    std::unordered_map<Vector2i, size_t, Vector2iHash> kind_of;
    for (const Vector2i& v : used) {
        const Cell& c = cells_.at(v);
        auto k = std::find(kinds.begin(), kinds.end(), c);
        if (k == kinds.end()) {
            kinds.push_back(c);
            k = kinds.end() - 1;
        }
        kind_of[v] = size_t(k - kinds.begin());
    }
    Rect2i r = get_used_rect();
    const size_t per_block = sizeof(LEGEND_CHARS) - 1;
    // Rounds up: 91 kinds fit in one block and 92 need two. There is at least one block, so an
    // empty layer still writes a dictionary.
    size_t blocks = std::max<size_t>(1, (kinds.size() + per_block - 1) / per_block);
    Array out;
    for (size_t b = 0; b < blocks; ++b) {
        Dictionary legend;
        for (size_t k = b * per_block; k < std::min(kinds.size(), (b + 1) * per_block); ++k) {
            const Cell& c = kinds[k];
            legend.set(std::string(1, LEGEND_CHARS[k - b * per_block]),
                       Array{c.source, c.atlas.x, c.atlas.y, c.alternative});
        }
        Array rows;
        for (int y = r.position.y; y < r.position.y + r.size.y; ++y) {
            std::string row;
            for (int x = r.position.x; x < r.position.x + r.size.x; ++x) {
                auto it = kind_of.find(Vector2i(x, y));
                // A cell whose kind belongs to another block is written as a space here. All
                // blocks share one origin, and loading skips spaces, so reading them in turn fills
                // the whole layer.
                if (it == kind_of.end() || it->second / per_block != b)
                    row += ' ';
                else
                    row += LEGEND_CHARS[it->second - b * per_block];
            }
            while (!row.empty() && row.back() == ' ') row.pop_back();
            // Rows that end up empty are still written, because a row's position in the list gives
            // its y.
            rows.push_back(row);
        }
        Dictionary d;
        d.set("origin", Array{r.position.x, r.position.y});
        d.set("legend", legend);
        d.set("rows", rows);
        out.push_back(d);
    }
    if (out.size() == 1) return out[0];
    return out;
}

// Adds one block's cells to the layer. A wrong origin, legend or row list stops the block, while a
// bad legend entry, row or character is reported and skipped so that the rest still loads. True
// means there were no errors at all. A block of size_t(-1) means the data is a single dictionary,
// and messages then show no index.
bool TileMapLayer::parse_block(const Dictionary& d, size_t block) {
    std::string where = "TileMapLayer '" + get_name() + "': tile_data" +
                        (block == size_t(-1) ? std::string() : "[" + std::to_string(block) + "]");
    int errors = 0;
    auto fail = [&](const std::string& msg) {
        // Errors past the limit are counted but not printed. With 11 errors a block that is read
        // to its end prints 8 messages and then "3 more errors".
        if (errors++ < MAX_REPORTED_ERRORS) push_error(where + ": " + msg);
    };
    // Stays (0, 0) when the block gives no origin.
    Vector2i origin;
    const Variant& ov = d.get("origin");
    if (ov.is(VariantType::VECTOR2I) || ov.is(VariantType::VECTOR2)) {
        origin = ov.as_vector2i();
    } else if (ov.is(VariantType::ARRAY) && ov.as_array().size() == 2) {
        int64_t x, y;
        if (!whole_number(ov.as_array()[0], -MAX_COORD, MAX_COORD, x) ||
            !whole_number(ov.as_array()[1], -MAX_COORD, MAX_COORD, y)) {
            fail("origin " + ov.to_string() + " must be two whole numbers within 10000000");
            return false;
        }
        origin = Vector2i(int(x), int(y));
    } else if (!ov.is_nil()) {
        fail("origin " + ov.to_string() + " must be [x, y]");
        return false;
    }
    // The vector form has had no range check so far. Widening to 64 bits first matters because the
    // lowest int has no positive counterpart.
    if (std::abs(int64_t(origin.x)) > MAX_COORD || std::abs(int64_t(origin.y)) > MAX_COORD) {
        fail("origin " + ov.to_string() + " is out of range");
        return false;
    }
    std::array<Cell, 256> legend{};
    std::array<bool, 256> known{};
    const Variant& lv = d.get("legend");
    if (!lv.is(VariantType::DICTIONARY)) {
        fail("legend must be a dictionary of one-character keys");
        return false;
    }
    const Dictionary& ld = lv.as_dictionary();
    for (size_t i = 0; i < ld.size(); ++i) {
        const Variant& k = ld.key_at(i);
        const Variant& v = ld.value_at(i);
        const std::string& ks = k.as_string();
        if (!k.is(VariantType::STRING) || ks.size() != 1 || ks[0] == ' ' || ks[0] == '.' ||
            static_cast<unsigned char>(ks[0]) > 127) {
            fail("legend key " + k.to_string() + " must be one printable character other than space and '.'");
            continue;
        }
        const Array* a = v.is(VariantType::ARRAY) ? &v.as_array() : nullptr;
        // `alt` starts at 0 because the fourth number of a legend entry may be left out.
        int64_t src, ax, ay, alt = 0;
        if (!a || (a->size() != 3 && a->size() != 4) || !whole_number((*a)[0], 0, 1 << 24, src) ||
            !whole_number((*a)[1], 0, 65535, ax) || !whole_number((*a)[2], 0, 65535, ay) ||
            (a->size() == 4 && !whole_number((*a)[3], 0, 65535, alt))) {
            fail("legend entry '" + ks +
                 "' must be [source, atlas_x, atlas_y, alternative] of whole numbers, got " + v.to_string());
            continue;
        }
        auto ch = static_cast<unsigned char>(ks[0]);
        legend[ch] = Cell{int(src), Vector2i(int(ax), int(ay)), int(alt)};
        known[ch] = true;
    }
    const Variant& rv = d.get("rows");
    if (!rv.is(VariantType::ARRAY)) {
        fail("rows must be a list of strings");
        return false;
    }
    const Array& rows = rv.as_array();
    if (rows.size() > MAX_ROWS) {
        fail("has " + std::to_string(rows.size()) + " rows, more than " + std::to_string(MAX_ROWS));
        return false;
    }
    size_t total = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].is(VariantType::STRING)) {
            fail("row " + std::to_string(r) + " is not a string");
            continue;
        }
        const std::string& row = rows[r].as_string();
        if (row.size() > MAX_ROW_LENGTH) {
            fail("row " + std::to_string(r) + " is longer than " + std::to_string(MAX_ROW_LENGTH));
            continue;
        }
        for (size_t c = 0; c < row.size(); ++c) {
            // Plain char may be signed, so a byte above 127 could become a negative index into the
            // tables.
            auto ch = static_cast<unsigned char>(row[c]);
            if (ch == ' ' || ch == '.') continue;
            if (!known[ch]) {
                fail("row " + std::to_string(r) + ", column " + std::to_string(c) + ": character '" +
                     (ch < 128 ? std::string(1, char(ch)) : "\\x" + std::to_string(int(ch))) +
                     "' is not in the legend");
                continue;
            }
            // The limit is per block and counts cells as they are placed; those set before it is
            // reached stay in the layer.
            if (++total > MAX_CELLS) {
                fail("has more than " + std::to_string(MAX_CELLS) + " cells");
                return false;
            }
            const Cell& cell = legend[ch];
            // Column and row are offsets from the origin: with origin [3, -2], a '#' at column 2
            // of row 1 becomes cell (5, -1).
            set_cell(Vector2i(origin.x + int(c), origin.y + int(r)), cell.source, cell.atlas,
                     cell.alternative);
        }
    }
    if (errors > MAX_REPORTED_ERRORS)
        push_error(where + ": " + std::to_string(errors - MAX_REPORTED_ERRORS) + " more errors");
    return errors == 0;
}

void TileMapLayer::set_tile_data_variant(const Variant& v) {
    // The old cells go before the new value is looked at, so nil gives an empty layer and so does
    // a value of the wrong type.
    clear();
    if (v.is_nil()) return;
    if (v.is(VariantType::DICTIONARY)) {
        parse_block(v.as_dictionary(), size_t(-1));
    } else if (v.is(VariantType::ARRAY)) {
        const Array& a = v.as_array();
        for (size_t i = 0; i < a.size(); ++i) {
            if (!a[i].is(VariantType::DICTIONARY)) {
                push_error("TileMapLayer '" + get_name() + "': tile_data[" + std::to_string(i) +
                           "] must be a dictionary with origin, legend and rows");
                continue;
            }
            // Blocks are laid over each other in list order, so where two of them set the same
            // cell the later one wins.
            parse_block(a[i].as_dictionary(), i);
        }
    } else {
        push_error("TileMapLayer '" + get_name() +
                   "': tile_data must be a dictionary with origin, legend and rows, got " + v.to_string());
    }
}

}  // namespace eng
