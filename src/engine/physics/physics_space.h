// PhysicsSpace: the world of collision objects of one scene tree, its broad phase and every
// query on it.
//
// One space per SceneTree, made on demand when the first collision object, tile map layer,
// ray cast or notifier enters that tree, and stepped by a physics hook, i.e. at step 5 of the
// tick, after every node's per-tick step and the physics tweens. A later sub-viewport with a
// world of its own would key its own space by that viewport instead of by the tree: objects
// would ask their nearest such viewport (falling back to the tree) in `for_node`, and the
// viewport would step its space from the same hook.
//
// The end-of-tick step, in this order:
//   1. positions: every object's transform is read again (a body moved by its parent, a static
//      body moved by code); an AnimatableBody2D's displacement since the last step becomes its
//      velocity (zero after a teleport), which is what stands on it is carried by next tick;
//   2. area overlaps are recomputed; then, area by area in the order the areas entered the
//      tree, first its exits and then its enters are emitted, each in the order the other
//      objects entered the tree;
//   3. on-screen notifiers are compared with the current view, then every input-pickable
//      area is tested against the pointer (the pointer provider's point; none without one):
//      first every mouse_exited, then every mouse_entered, each in the order the areas entered;
//   4. the changes made during the tick (shapes, layers, masks, monitoring, one-way, tile map
//      cells) are applied. A shape switched off ends every overlap of its object at this point
//      (the exits are emitted here), monitoring turned off ends what the area saw, monitorable
//      turned off ends what saw the area; so switching off and on again raises enter again for
//      what still overlaps.
// Changes made between ticks are applied before the next query made between ticks, and at the
// latest as the next tick begins (its physics_frame signal), before any node's step.
//
// Broad phase: a spatial hash of 64 px cells over the objects' shapes; tile map layers answer
// for the cells they cover from their own quadrants. Candidates are visited in a fixed order, so
// a run is deterministic for a given input.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/geometry.h"

namespace eng {

class SceneTree;
class TileMapLayer;
class Area2D;
class VisibleOnScreenNotifier2D;

// One convex collision piece in world coordinates.
struct Collider {
    Node2D* node = nullptr;                     // the owner: a CollisionObject2D or a TileMapLayer
    CollisionObject2D* object = nullptr;        // null for tile colliders
    const class PhysicsBody2D* body = nullptr;  // the object when it is a body (exceptions)
    ObjectID node_id = 0;
    uint32_t order = 0;  // registration order of the owner (for sorting)
    int shape = 0;       // shape index within the owner
    Vector2i cell;       // tile colliders: the first cell covered
    LocalShape local;    // in the owner's coordinates
    geom::Convex world;
    Rect2 aabb;
    Vector2 one_way_up{0, -1};  // world direction
    uint32_t layer = 0;
    uint32_t mask = 0;
    uint32_t blocks_only = 0;  // see CollisionObject2D::get_blocks_only_layer
    bool is_area = false;
    bool monitorable = true;
    // Broad-phase bookkeeping.
    mutable uint32_t stamp = 0;
    int cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
    bool big = false;
    bool in_hash = false;
};

// The result of a test move (see PhysicsSpace::test_motion).
struct MotionResult {
    bool collided = false;
    Vector2 travel;     // safe part of the motion plus the recovery out of overlaps
    Vector2 remainder;  // the rest of the motion
    Vector2 normal;     // contact normal, pointing away from the collider
    Vector2 point;      // contact point on the collider
    double depth = 0.0;
    Vector2 collider_velocity;
    ObjectID collider_id = 0;
    uint32_t collider_layer = 0;
    int collider_shape = -1;
    Vector2i collider_cell;  // the tile cell when the collider is a tile map layer
    int local_shape = -1;    // the moving body's shape index
    double safe_fraction = 1.0;
    double unsafe_fraction = 1.0;
    Node2D* get_collider() const;
};

struct RayResult {
    bool hit = false;
    Vector2 position;
    Vector2 normal;
    ObjectID collider_id = 0;
    int shape = -1;
    Vector2i cell;
    double fraction = 1.0;
    Node2D* get_collider() const;
};

struct ShapeQueryResult {
    ObjectID collider_id = 0;
    int shape = -1;
    Vector2i cell;
    Node2D* get_collider() const;
};

class PhysicsSpace {
public:
    // The space of a tree, made (with its hook) on first use unless `create` is false.
    static PhysicsSpace* for_tree(SceneTree* tree, bool create = true);
    // The space of the tree a node is in (null outside a tree).
    static PhysicsSpace* for_node(const Node* node, bool create = true);
    ~PhysicsSpace();

    // The tree this space belongs to (null once the tree is gone).
    SceneTree* get_tree() const;
    // Whether changes must wait for the end of the tick (the tree is inside a physics tick).
    bool in_tick() const;

    // ---- registration (called by the nodes themselves)
    // Registers an object and builds its colliders at once.
    void add_object(CollisionObject2D* o);
    // Forgets the object. With emit, areas that overlapped it report it as exited.
    void remove_object(CollisionObject2D* o, bool emit = true);
    // The object's shapes, layers, masks or flags changed.
    void object_changed(CollisionObject2D* o, bool reset_overlaps);
    // The object (or one of its parents) moved; bodies follow at once, animatable bodies at the
    // end of the tick.
    void object_moved(CollisionObject2D* o);
    // Same, when the caller already knows the new global transform.
    void object_moved_to(CollisionObject2D* o, const Transform2D& global);
    // Tile map layers answer for their own cells; areas see a removed layer leave.
    void add_grid(TileMapLayer* layer);
    void remove_grid(TileMapLayer* layer);
    // A tile layer has pending cell changes to apply at the end of the tick (or at once).
    void grid_changed(TileMapLayer* layer);
    // On-screen notifiers checked at every step.
    void add_notifier(VisibleOnScreenNotifier2D* n);
    void remove_notifier(VisibleOnScreenNotifier2D* n);
    // Ray casts and other query users keep the space alive.
    void add_user();
    void remove_user();
    // Monitoring or monitorable of an area changed: turned off, what it saw leaves it, or it
    // leaves the areas that saw it (at the end of the tick).
    void area_flags_changed(Area2D* a, bool monitoring_off, bool monitorable_off);
    // An animatable body was teleported: it carries nothing this tick.
    void teleported(CollisionObject2D* o);

    // ---- queries
    struct MotionQuery {
        const CollisionObject2D* body = nullptr;
        Transform2D from;
        Vector2 motion;
        double margin = 0.08;
        bool recovery_as_collision = false;
        std::vector<ObjectID> exclude;  // besides the body's own collision exceptions
    };
    // Recovers out of overlaps, casts the body's shapes along the motion and reports the first
    // contact. Returns true when the cast met anything, including a solid the body overlaps and
    // could not leave.
    bool test_motion(const MotionQuery& q, MotionResult& out);

    // First hit of a ray.
    RayResult intersect_ray(const Vector2& from, const Vector2& to, uint32_t mask, bool bodies, bool areas,
                            const std::vector<ObjectID>& exclude = {}, bool hit_from_inside = false);
    // Objects whose shapes contain the point (at most max_results).
    std::vector<ShapeQueryResult> intersect_point(const Vector2& p, uint32_t mask, bool bodies, bool areas,
                                                  int max_results = 32,
                                                  const std::vector<ObjectID>& exclude = {});
    // Objects whose shapes overlap a convex shape given in world coordinates.
    std::vector<ShapeQueryResult> intersect_shape(const geom::Convex& shape, uint32_t mask, bool bodies,
                                                  bool areas, int max_results = 32,
                                                  const std::vector<ObjectID>& exclude = {});

    // Velocity of a body as the space sees it: an animatable body's displacement of the last
    // step, a static body's constant velocity; zero for everything else.
    Vector2 get_body_velocity(ObjectID id) const;
    // Area overlaps as of the last step.
    std::vector<Node2D*> get_overlapping_bodies(const Area2D* a) const;
    std::vector<Area2D*> get_overlapping_areas(const Area2D* a) const;
    bool area_overlaps(const Area2D* a, ObjectID other) const;

    // ---- the end-of-tick step (the physics hook calls it)
    void step(double delta);
    // Applies pending changes now (tests and tools that work outside ticks).
    void flush_changes();
    // Start of a tick: changes made since the last tick (including shape nodes turned or
    // scaled by code) are applied before any node's step.
    void begin_tick();

    // Visible rectangle used by on-screen notifiers. A provider (installed by the renderer)
    // answers the current camera's view for a node; without one, `set_view_rect` is used.
    using ViewProvider = std::function<bool(const Node* node, Rect2& view)>;
    // Installs the provider (null removes it).
    static void set_view_provider(ViewProvider p);
    // The view used when no provider answers.
    void set_view_rect(const Rect2& r) {
        view_rect_ = r;
        has_view_rect_ = true;
    }
    // The view a node is seen in; false when nothing is known (then nothing is on screen).
    bool get_view_rect(const Node* node, Rect2& out) const;

    // Where the pointer is, in the world coordinates of a node's canvas; false when there is no
    // pointer. The input layer installs it (the mouse through the node's viewport).
    using PointerProvider = std::function<bool(const Node* node, Vector2& world)>;
    // Installs the provider (null removes it: no area sees the pointer).
    static void set_pointer_provider(PointerProvider p);

    // Number of colliders and objects (benchmarks, tests).
    size_t collider_count() const { return live_colliders_; }

    struct ObjectRec;

private:
    explicit PhysicsSpace(SceneTree* tree);
    ObjectID tree_id_ = 0;
    SceneTree* tree_ = nullptr;
    int users_ = 0;
    bool stepping_ = false;
    bool dead_ = false;
    double last_delta_ = 1.0 / 60.0;

    std::vector<Collider> colliders_;
    std::vector<uint32_t> free_colliders_;
    size_t live_colliders_ = 0;
    std::unordered_map<int64_t, std::vector<uint32_t>> hash_;
    std::vector<uint32_t> big_;
    mutable uint32_t stamp_ = 0;

    std::unordered_map<ObjectID, std::unique_ptr<ObjectRec>> objects_;
    std::vector<ObjectRec*> order_;  // registration order
    uint32_t next_order_ = 1;
    std::vector<TileMapLayer*> grids_;
    std::vector<ObjectID> grid_ids_;
    std::vector<uint32_t> grid_orders_;
    std::vector<ObjectID> dirty_grids_;
    std::vector<ObjectID> dirty_objects_;
    std::vector<VisibleOnScreenNotifier2D*> notifiers_;
    bool has_view_rect_ = false;
    Rect2 view_rect_;

    void release_if_unused();
    ObjectRec* rec_of(const CollisionObject2D* o) const;
    void rebuild(ObjectRec& r);
    void refresh_world(ObjectRec& r);
    void refresh_world(ObjectRec& r, const Transform2D& gt);
    // Scratch space of test_motion (it never calls out, so it is never re-entered).
    std::vector<geom::Convex> scratch_shapes_;
    std::vector<int> scratch_index_;
    std::vector<const Collider*> scratch_cands_;
    void clear_colliders(ObjectRec& r);
    uint32_t alloc_collider();
    void hash_insert(uint32_t id);
    void hash_remove(uint32_t id);
    void hash_update(uint32_t id);
    // Calls fn for every collider whose box overlaps `box` (each once), in a fixed order.
    void query(const Rect2& box, std::vector<const Collider*>& out) const;
    void apply_pending();
    static constexpr uint8_t RESET_OWN = 1, RESET_OTHERS = 2;
    // Ends overlaps of r now, emitting the exits: its own (RESET_OWN), others' of it (RESET_OTHERS).
    void leave_all_overlaps(ObjectRec& r, uint8_t which = RESET_OWN | RESET_OTHERS);
    // Ends r's own overlaps without a signal, and takes r off the lists of what it saw.
    void forget_own_overlaps(ObjectRec& r);
    void update_areas();
    void update_notifiers();
    void update_pointer();
    // Marks objects whose shape nodes were moved, turned or scaled since their last build.
    void poll_shape_nodes();
    bool pair_allowed(const CollisionObject2D* body, const std::vector<ObjectID>* body_exceptions,
                      const Collider& c, const std::vector<ObjectID>& exclude) const;
};

}  // namespace eng
