/*
 * Keeps one set of convex world-space colliders per scene tree in a grid hash, and uses it for
 * motion tests, ray and shape queries and the enter and exit signals of areas. A registered object
 * gets a record whose colliders are built from its shapes; later shape and flag changes are only
 * queued, and apply_pending rebuilds from them at the start of a tick, at the end of step, or
 * before a query made outside a tick. A query gathers candidates by box, filters them by layer and
 * exclusions, and then runs the exact geometry test. Signal handlers may add or remove objects, so
 * signals are sent from lists of ids gathered beforehand and looked up again.
 */
#include "engine/physics/physics_space.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/physics/visible_on_screen_notifier_2d.h"

namespace eng {

// What the space knows of one registered object. objects_ owns the record and order_ points at the
// same one, so both entries must go together. Pointers to a record must be looked up again after
// signals have run, since a handler may have removed the object.
struct PhysicsSpace::ObjectRec {
    CollisionObject2D* obj = nullptr;
    ObjectID id = 0;
    // Taken from a counter that tile layers share. Sorting by it makes contacts and signals come
    // out in registration order instead of the order in which the hash happens to yield them.
    uint32_t order = 0;
    CollisionObject2D::Kind kind = CollisionObject2D::Kind::STATIC;
    // Slots in the space's collider list, not pointers; a rebuild frees them and may hand out
    // others.
    std::vector<uint32_t> colliders;
    // The transform the colliders were last placed with. The step compares it with the node's own
    // to find moves that have not reached the colliders yet.
    Transform2D xform;
    // True while the id waits in dirty_objects_, which keeps it from being queued twice.
    bool pending = false;
    uint8_t reset = 0;  // RESET_OWN: its own overlaps end; RESET_OTHERS: it leaves every area
    bool teleported = false;
    Vector2 velocity;
    // Origin at the last step, at a teleport or at registration; the next velocity of an
    // animatable body is measured from here.
    Vector2 last_origin;
    // This flag and the next are copies taken when the colliders are rebuilt, so a change made on
    // the area counts only once it has been applied.
    bool monitoring = true;
    bool monitorable = true;
    struct Overlap {
        ObjectID id;
        uint32_t order;
        bool is_area;
    };
    // One entry per object, however many of its shapes touch, in registration order. It may also
    // hold tile layers, whose ids are not in objects_. For registered objects, seen_by is the
    // mirror of this list, and the two must be edited together.
    std::vector<Overlap> overlaps;
    // The areas whose overlaps hold this object, so that its leaving touches only them.
    std::vector<ObjectID> seen_by;
    // The shape children and their own transforms when the colliders were built, so that a
    // shape turned or scaled by code (set_rotation and set_scale do not notify) is rebuilt.
    struct ShapeNode {
        ObjectRef<Node2D> node;
        Vector2 position, scale;
        double rotation, skew;
    };
    std::vector<ShapeNode> shape_nodes;
};

namespace {

// Side of a hash cell in world units. The two limits below bound the work for huge boxes: a
// collider over its limit goes to the big_ list, and a query over its limit scans the colliders
// directly.
constexpr double CELL = 64.0;
constexpr int MAX_HASH_CELLS_PER_COLLIDER = 512;
constexpr int MAX_QUERY_CELLS = 4096;

std::unordered_map<ObjectID, std::unique_ptr<PhysicsSpace>>& registry() {
    static std::unordered_map<ObjectID, std::unique_ptr<PhysicsSpace>> r;
    return r;
}
// Ids stay here after a space is released, so a tree that gets a second space is not hooked twice
// and stepped twice per tick.
std::unordered_set<ObjectID>& hooked_trees() {
    static std::unordered_set<ObjectID> h;
    return h;
}
PhysicsSpace::ViewProvider& view_provider() {
    static PhysicsSpace::ViewProvider p;
    return p;
}
PhysicsSpace::PointerProvider& pointer_provider() {
    static PhysicsSpace::PointerProvider p;
    return p;
}

// Rounds down, so 63.9 gives cell 0, 64 gives 1 and -1 gives -1. The comparisons are negated so
// that NaN takes the first return instead of reaching the cast. The clamp at 2^29 keeps the cast
// defined and lets the difference of two cells fit an int.
int cell_of(double v) {
    double c = std::floor(v / CELL);
    if (!(c > -536870912.0)) return -536870912;
    if (!(c < 536870912.0)) return 536870912;
    return int(c);
}
// x fills the upper 32 bits and y the lower. y goes through uint32_t because a negative one would
// otherwise sign-extend and flip the bits of x: (1, -1) gives 0x1FFFFFFFF.
int64_t key_of(int x, int y) {
    return (int64_t(x) << 32) ^ int64_t(uint32_t(y));
}

// Edges count as touching, so boxes of zero size, such as that of a point, still find candidates.
// The exact test comes later.
bool boxes_touch(const Rect2& a, const Rect2& b) {
    return a.position.x <= b.position.x + b.size.x && b.position.x <= a.position.x + a.size.x &&
           a.position.y <= b.position.y + b.size.y && b.position.y <= a.position.y + a.size.y;
}
bool box_finite(const Rect2& r) {
    return r.position.is_finite() && r.size.is_finite();
}

bool contains_id(const std::vector<ObjectID>& v, ObjectID id) {
    return std::find(v.begin(), v.end(), id) != v.end();
}

}  // namespace

Node2D* MotionResult::get_collider() const {
    return dynamic_cast<Node2D*>(ObjectDB::get(collider_id));
}
Node2D* RayResult::get_collider() const {
    return dynamic_cast<Node2D*>(ObjectDB::get(collider_id));
}
Node2D* ShapeQueryResult::get_collider() const {
    return dynamic_cast<Node2D*>(ObjectDB::get(collider_id));
}

// ---------------------------------------------------------------------------------------------
// Life of a space

PhysicsSpace* PhysicsSpace::for_tree(SceneTree* tree, bool create) {
    if (!tree) return nullptr;
    ObjectID id = tree->get_instance_id();
    auto& reg = registry();
    auto it = reg.find(id);
    if (it != reg.end()) return it->second.get();
    if (!create) return nullptr;
    auto* s = new PhysicsSpace(tree);
    reg[id].reset(s);
    // insert reports true only for an id that is new, so the hooks are connected once per tree.
    // They capture the id and not the space, which may be deleted and created again in between.
    if (hooked_trees().insert(id).second) {
        // The hook outlives the space: it finds whichever space the tree has at that moment.
        tree->add_physics_hook([id](double delta) {
            auto& r = registry();
            auto f = r.find(id);
            if (f != r.end()) f->second->step(delta);
        });
        // Changes made between ticks are in place before the next tick's first step.
        tree->physics_frame.connect(tree, [id] {
            auto& r = registry();
            auto f = r.find(id);
            if (f != r.end()) f->second->begin_tick();
        });
    }
    return s;
}

PhysicsSpace* PhysicsSpace::for_node(const Node* node, bool create) {
    return node ? for_tree(node->get_tree(), create) : nullptr;
}

PhysicsSpace::PhysicsSpace(SceneTree* tree) : tree_id_(tree->get_instance_id()), tree_(tree) {}
PhysicsSpace::~PhysicsSpace() = default;

SceneTree* PhysicsSpace::get_tree() const {
    // The stored pointer is handed out only while the tree's id is still known, so a destroyed
    // tree yields null and not a dangling pointer.
    return ObjectDB::get(tree_id_) ? tree_ : nullptr;
}
bool PhysicsSpace::in_tick() const {
    SceneTree* t = get_tree();
    return t && t->is_in_physics_frame();
}

void PhysicsSpace::add_user() {
    ++users_;
}
// May delete the space, so the caller must not use it afterwards unless something else still keeps
// it.
void PhysicsSpace::remove_user() {
    --users_;
    release_if_unused();
}

// The space lives as long as it has a user, an object, a tile layer or a notifier. While stepping
// it must not be deleted under the running loops, so the wish is kept in dead_ and step tries
// again at its end.
void PhysicsSpace::release_if_unused() {
    if (users_ > 0 || !objects_.empty() || !grids_.empty() || !notifiers_.empty()) return;
    if (stepping_) {
        dead_ = true;
        return;
    }
    // The registry owns the space through a unique_ptr; no member may be touched after this line.
    registry().erase(tree_id_);  // deletes this
}

PhysicsSpace::ObjectRec* PhysicsSpace::rec_of(const CollisionObject2D* o) const {
    if (!o) return nullptr;
    auto it = objects_.find(o->get_instance_id());
    return it == objects_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// Colliders and the hash

uint32_t PhysicsSpace::alloc_collider() {
    // Reuses a freed slot when there is one. The slot is overwritten with a fresh collider so that
    // nothing of its former owner, such as its stamp or cell range, carries over.
    ++live_colliders_;
    if (!free_colliders_.empty()) {
        uint32_t id = free_colliders_.back();
        free_colliders_.pop_back();
        colliders_[id] = Collider();
        return id;
    }
    colliders_.emplace_back();
    return uint32_t(colliders_.size() - 1);
}

// Lists the collider in the cells its box covers and stores that range, because removal must visit
// the same cells even after the box has changed. A box of 2048 x 2048 at the origin covers cells 0
// to 32 both ways, 33 x 33 = 1089, which is over 512, so it goes to big_.
void PhysicsSpace::hash_insert(uint32_t id) {
    Collider& c = colliders_[id];
    c.in_hash = true;
    c.big = false;
    // A box with an infinite or NaN side has no usable cell range. In big_ it can still be found
    // and removed.
    if (!box_finite(c.aabb)) {
        c.big = true;
        big_.push_back(id);
        return;
    }
    c.cx0 = cell_of(c.aabb.position.x);
    c.cy0 = cell_of(c.aabb.position.y);
    c.cx1 = cell_of(c.aabb.position.x + c.aabb.size.x);
    c.cy1 = cell_of(c.aabb.position.y + c.aabb.size.y);
    if (int64_t(c.cx1 - c.cx0 + 1) * int64_t(c.cy1 - c.cy0 + 1) > MAX_HASH_CELLS_PER_COLLIDER) {
        c.big = true;
        big_.push_back(id);
        return;
    }
    for (int y = c.cy0; y <= c.cy1; ++y)
        for (int x = c.cx0; x <= c.cx1; ++x) hash_[key_of(x, y)].push_back(id);
}

void PhysicsSpace::hash_remove(uint32_t id) {
    Collider& c = colliders_[id];
    if (!c.in_hash) return;
    c.in_hash = false;
    if (c.big) {
        std::erase(big_, id);
        return;
    }
    for (int y = c.cy0; y <= c.cy1; ++y)
        for (int x = c.cx0; x <= c.cx1; ++x) {
            auto it = hash_.find(key_of(x, y));
            if (it == hash_.end()) continue;
            std::erase(it->second, id);
            // Emptied cells are dropped, or a moving object would leave a trail of empty entries
            // in the map.
            if (it->second.empty()) hash_.erase(it);
        }
}

void PhysicsSpace::hash_update(uint32_t id) {
    Collider& c = colliders_[id];
    // The hash holds only ids and the box is read from the collider, so a move within the same
    // cells needs no work: a box from 10 to 42 shifted by 5 stays in cell 0. Big colliders are
    // inserted anew, which is how one that has shrunk gets back into the cells.
    if (c.in_hash && !c.big && box_finite(c.aabb) && cell_of(c.aabb.position.x) == c.cx0 &&
        cell_of(c.aabb.position.y) == c.cy0 && cell_of(c.aabb.position.x + c.aabb.size.x) == c.cx1 &&
        cell_of(c.aabb.position.y + c.aabb.size.y) == c.cy1)
        return;
    hash_remove(id);
    hash_insert(id);
}

// Appends the colliders whose boxes touch the given box, without clearing the list first. A
// collider sits in several cells, so the stamp marks those already seen by this query. The
// pointers refer to the space's own slots and must be used before the colliders change. A box that
// is not finite finds nothing, not even the big colliders.
void PhysicsSpace::query(const Rect2& box, std::vector<const Collider*>& out) const {
    // When the counter wraps to 0, old stamps could equal a new one and hide colliders, so they
    // are cleared and counting restarts at 1.
    if (++stamp_ == 0) {
        for (auto& c : colliders_) c.stamp = 0;
        stamp_ = 1;
    }
    auto take = [&](uint32_t id) {
        const Collider& c = colliders_[id];
        // The in_hash test matters for the full scan below, which also runs over freed slots.
        if (c.stamp == stamp_ || !c.in_hash) return;
        c.stamp = stamp_;
        if (boxes_touch(c.aabb, box)) out.push_back(&c);
    };
    if (box_finite(box)) {
        int x0 = cell_of(box.position.x), y0 = cell_of(box.position.y);
        int x1 = cell_of(box.position.x + box.size.x), y1 = cell_of(box.position.y + box.size.y);
        // Up to 64 x 64 cells are looked up one by one; beyond that, walking the collider list is
        // bounded by the number of colliders instead of the area.
        if (int64_t(x1 - x0 + 1) * int64_t(y1 - y0 + 1) <= MAX_QUERY_CELLS) {
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    auto it = hash_.find(key_of(x, y));
                    if (it == hash_.end()) continue;
                    for (uint32_t id : it->second) take(id);
                }
        } else {
            for (uint32_t id = 0; id < colliders_.size(); ++id) take(id);
        }
        for (uint32_t id : big_) take(id);
        // Tile layers are not in the hash; each adds its own colliders for the box.
        for (TileMapLayer* g : grids_) g->query_colliders(box, out);
    }
}

void PhysicsSpace::clear_colliders(ObjectRec& r) {
    for (uint32_t id : r.colliders) {
        // Must come while the slot still holds its cell range, before it is put up for reuse.
        hash_remove(id);
        colliders_[id].node = nullptr;
        colliders_[id].object = nullptr;
        free_colliders_.push_back(id);
        --live_colliders_;
    }
    r.colliders.clear();
}

// Throws the colliders away and builds them again from the object's shapes, flags and current
// transform. It sends no signals and leaves the overlap lists alone, so an area finds out about
// its new shape at the next update_areas.
void PhysicsSpace::rebuild(ObjectRec& r) {
    clear_colliders(r);
    std::vector<LocalShape> shapes;
    r.obj->collect_shapes(shapes);
    bool area = r.kind == CollisionObject2D::Kind::AREA;
    if (area) {
        auto* a = static_cast<Area2D*>(r.obj);
        r.monitoring = a->is_monitoring();
        r.monitorable = a->is_monitorable();
    }
    r.xform = r.obj->get_global_transform();
    r.shape_nodes.clear();
    // The transforms remembered here are what poll_shape_nodes compares against, so they have to
    // be taken in the same pass as the shapes.
    for (Node* child : r.obj->get_children())
        if (auto* n2 = dynamic_cast<CollisionShapeNode2D*>(child))
            r.shape_nodes.push_back({ObjectRef<Node2D>(n2), n2->get_position(), n2->get_scale(),
                                     n2->get_rotation(), n2->get_skew()});
    for (const LocalShape& s : shapes) {
        uint32_t id = alloc_collider();
        Collider& c = colliders_[id];
        c.node = r.obj;
        c.object = r.obj;
        // Null for areas; pair_allowed uses it to reach the other body's exceptions.
        c.body = dynamic_cast<const PhysicsBody2D*>(r.obj);
        c.node_id = r.id;
        c.order = r.order;
        c.shape = s.shape_index;
        c.local = s;
        c.layer = r.obj->get_collision_layer();
        c.mask = r.obj->get_collision_mask();
        c.blocks_only = r.obj->get_blocks_only_layer();
        c.is_area = area;
        c.monitorable = r.monitorable;
        c.world = s.convex.transformed(r.xform);
        c.aabb = c.world.aabb();
        // Normalised because depths and closing speeds are measured along it; a scaled object
        // would otherwise distort both.
        c.one_way_up = r.xform.basis_xform(s.one_way_up).normalized();
        r.colliders.push_back(id);
        hash_insert(id);
    }
}

void PhysicsSpace::refresh_world(ObjectRec& r) {
    refresh_world(r, r.obj->get_global_transform());
}

// Places the colliders from their local shapes and not from their last world position, so rounding
// errors do not add up over many moves. The hash is updated last, since it reads the new box.
void PhysicsSpace::refresh_world(ObjectRec& r, const Transform2D& gt) {
    r.xform = gt;
    for (uint32_t id : r.colliders) {
        Collider& c = colliders_[id];
        c.world = c.local.convex.transformed(r.xform);
        c.aabb = c.world.aabb();
        c.one_way_up = r.xform.basis_xform(c.local.one_way_up).normalized();
        hash_update(id);
    }
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsSpace::add_object(CollisionObject2D* o) {
    // A null or already registered object is ignored; a second record would give the object a
    // second order and a second entry in order_.
    if (!o || objects_.count(o->get_instance_id())) return;
    auto rec = std::make_unique<ObjectRec>();
    rec->obj = o;
    rec->id = o->get_instance_id();
    rec->order = next_order_++;
    rec->kind = o->physics_kind();
    // Set at registration so that the first step measures a velocity from where the object entered
    // and not from the world origin.
    rec->last_origin = o->get_global_transform().origin;
    ObjectRec* r = rec.get();
    objects_[rec->id] = std::move(rec);
    order_.push_back(r);
    rebuild(*r);
}

// The object's own overlaps are dropped silently in both cases. With emit, the areas that saw it
// report its exit; without, they just forget it.
void PhysicsSpace::remove_object(CollisionObject2D* o, bool emit) {
    ObjectRec* r = rec_of(o);
    if (!r) return;
    ObjectID id = r->id;
    forget_own_overlaps(*r);
    if (emit) {
        leave_all_overlaps(*r);
    } else {
        for (ObjectID aid : r->seen_by)
            if (auto it = objects_.find(aid); it != objects_.end())
                std::erase_if(it->second->overlaps, [id](const ObjectRec::Overlap& ov) { return ov.id == id; });
        r->seen_by.clear();
    }
    // The exit signals above may have removed this very object, which would have freed the record.
    r = rec_of(o);  // handlers may have run
    if (!r) return;
    clear_colliders(*r);
    // order_ holds a plain pointer to the record, so it has to let go before objects_ destroys it.
    // The release comes last because it may delete the space.
    std::erase(order_, r);
    std::erase(dirty_objects_, id);
    objects_.erase(id);
    release_if_unused();
}

// Only notes the change; several in one tick lead to a single rebuild, while their reset bits add
// up until apply_pending takes them.
void PhysicsSpace::object_changed(CollisionObject2D* o, bool reset_overlaps) {
    ObjectRec* r = rec_of(o);
    if (!r) return;
    if (reset_overlaps) r->reset |= RESET_OWN | RESET_OTHERS;
    if (!r->pending) {
        r->pending = true;
        dirty_objects_.push_back(r->id);
    }
}

void PhysicsSpace::object_moved(CollisionObject2D* o) {
    ObjectRec* r = rec_of(o);
    if (!r) return;
    // A synced animatable body moved inside a tick keeps its shapes at the old place, so bodies
    // moving in that tick meet it where it was. step finds the difference to xform and moves them.
    if (r->kind == CollisionObject2D::Kind::ANIMATABLE &&
        static_cast<AnimatableBody2D*>(o)->sync_to_physics && in_tick())
        return;
    refresh_world(*r);
}

void PhysicsSpace::object_moved_to(CollisionObject2D* o, const Transform2D& global) {
    ObjectRec* r = rec_of(o);
    if (!r) return;
    if (r->kind == CollisionObject2D::Kind::ANIMATABLE &&
        static_cast<AnimatableBody2D*>(o)->sync_to_physics && in_tick())
        return;
    refresh_world(*r, global);
}

// Switching monitoring off ends what the area itself overlaps, and switching monitorable off makes
// it leave the other areas. Switching either on needs no bit, because update_areas finds the new
// overlaps by itself.
void PhysicsSpace::area_flags_changed(Area2D* a, bool monitoring_off, bool monitorable_off) {
    object_changed(a, false);
    if (ObjectRec* r = rec_of(a))
        r->reset |= (monitoring_off ? RESET_OWN : 0) | (monitorable_off ? RESET_OTHERS : 0);
}

void PhysicsSpace::add_grid(TileMapLayer* layer) {
    if (!layer || std::find(grids_.begin(), grids_.end(), layer) != grids_.end()) return;
    // grids_ and grid_ids_ run in parallel: the same index means the same layer, and remove_grid
    // relies on it.
    grids_.push_back(layer);
    grid_ids_.push_back(layer->get_instance_id());
    layer->set_physics_order(next_order_++);
}

void PhysicsSpace::remove_grid(TileMapLayer* layer) {
    auto it = std::find(grids_.begin(), grids_.end(), layer);
    if (it == grids_.end()) return;
    ObjectID id = layer->get_instance_id();
    // Uses the position of the iterator, so it has to come before the erase that invalidates it.
    grid_ids_.erase(grid_ids_.begin() + (it - grids_.begin()));
    grids_.erase(it);
    std::erase(dirty_grids_, id);
    // Areas stop overlapping the layer.
    std::vector<std::pair<ObjectID, ObjectID>> exits;
    for (ObjectRec* a : order_) {
        auto n = std::erase_if(a->overlaps, [id](const ObjectRec::Overlap& ov) { return ov.id == id; });
        if (n) exits.emplace_back(a->id, id);
    }
    // The lists are complete before the first handler runs, so a handler that asks an area for its
    // overlaps no longer finds the layer.
    for (auto& [aid, oid] : exits) {
        auto* area = dynamic_cast<Area2D*>(ObjectDB::get(aid));
        if (area && area->is_inside_tree()) area->body_exited.emit(layer);
    }
    release_if_unused();
}

void PhysicsSpace::grid_changed(TileMapLayer* layer) {
    ObjectID id = layer->get_instance_id();
    if (!contains_id(dirty_grids_, id)) dirty_grids_.push_back(id);
}

void PhysicsSpace::add_notifier(VisibleOnScreenNotifier2D* n) {
    if (std::find(notifiers_.begin(), notifiers_.end(), n) == notifiers_.end()) notifiers_.push_back(n);
}
void PhysicsSpace::remove_notifier(VisibleOnScreenNotifier2D* n) {
    std::erase(notifiers_, n);
    release_if_unused();
}

void PhysicsSpace::forget_own_overlaps(ObjectRec& r) {
    // Takes this object out of the seen_by of what it overlaps. Tile layers have no record and are
    // skipped by the lookup.
    for (const auto& ov : r.overlaps)
        if (auto it = objects_.find(ov.id); it != objects_.end()) std::erase(it->second->seen_by, r.id);
    r.overlaps.clear();
}

// Ends overlaps in one or both directions: what r sees itself, and the areas that see r. The lists
// are edited first and the signals sent afterwards. From the first signal on r may be gone, so the
// last loop works only with copied ids.
void PhysicsSpace::leave_all_overlaps(ObjectRec& r, uint8_t which) {
    struct Exit {
        ObjectID area, other;
        bool other_is_area;
    };
    std::vector<Exit> exits;
    if (which & RESET_OWN) {
        for (const auto& ov : r.overlaps) exits.push_back({r.id, ov.id, ov.is_area});
        forget_own_overlaps(r);
    }
    if (which & RESET_OTHERS) {
        // The areas report in the order they entered the space.
        std::vector<ObjectRec*> seers;
        for (ObjectID aid : r.seen_by)
            if (auto it = objects_.find(aid); it != objects_.end() && it->second.get() != &r)
                seers.push_back(it->second.get());
        r.seen_by.clear();
        std::sort(seers.begin(), seers.end(), [](ObjectRec* a, ObjectRec* b) { return a->order < b->order; });
        for (ObjectRec* a : seers) {
            auto n = std::erase_if(a->overlaps, [&](const ObjectRec::Overlap& ov) { return ov.id == r.id; });
            if (n) exits.push_back({a->id, r.id, r.kind == CollisionObject2D::Kind::AREA});
        }
    }
    for (const Exit& e : exits) {
        auto* area = dynamic_cast<Area2D*>(ObjectDB::get(e.area));
        Object* other = ObjectDB::get(e.other);
        if (!area || !other || !area->is_inside_tree()) continue;
        if (e.other_is_area) {
            if (auto* oa = dynamic_cast<Area2D*>(other)) area->area_exited.emit(oa);
        } else if (auto* on = dynamic_cast<Node2D*>(other)) {
            area->body_exited.emit(on);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Test move

bool PhysicsSpace::pair_allowed(const CollisionObject2D* body, const std::vector<ObjectID>* body_exceptions,
                                const Collider& c, const std::vector<ObjectID>& exclude) const {
    // Areas never block, and a body does not block itself.
    if (c.is_area || c.node == body) return false;
    // Only the moving body's mask against the other's layer decides; the other's mask is not
    // asked. A mask of 0b0010 meets a layer of 0b0110, whatever that object's own mask says.
    if (!(body->get_collision_mask() & c.layer)) return false;
    // A nonzero blocks_only restricts the collider to bodies on those layers; zero blocks whatever
    // passed the mask.
    if (c.blocks_only && !(body->get_collision_layer() & c.blocks_only)) return false;
    if (!exclude.empty() && contains_id(exclude, c.node_id)) return false;
    if (body_exceptions && !body_exceptions->empty() && contains_id(*body_exceptions, c.node_id))
        return false;
    // An exception on either side is enough, so it works in both directions although only one body
    // stores it.
    if (c.body && !c.body->collision_exception_ids().empty() &&
        c.body->has_collision_exception_with(body->get_instance_id()))
        return false;
    return true;
}

// Animatable bodies give the velocity measured by the last step, static ones their constant
// velocity. Characters, tile layers and unknown ids give zero.
Vector2 PhysicsSpace::get_body_velocity(ObjectID id) const {
    auto it = objects_.find(id);
    if (it == objects_.end()) return Vector2();
    const ObjectRec& r = *it->second;
    if (r.kind == CollisionObject2D::Kind::ANIMATABLE) return r.velocity;
    if (r.kind == CollisionObject2D::Kind::STATIC)
        return static_cast<StaticBody2D*>(r.obj)->constant_linear_velocity;
    return Vector2();
}

// Works in three stages: push the shapes out of what they overlap, cast them along the motion,
// then pick the contact that stops them. Nothing is moved; the result holds the travel the caller
// may apply. An unregistered body, one without colliders or a start that is not finite gives no
// collision, with the motion as travel.
bool PhysicsSpace::test_motion(const MotionQuery& q, MotionResult& out) {
    out = MotionResult();
    // Outside a tick, queued shape changes are applied first so that the test sees them; during a
    // tick they wait. This can send signals, so the body's record is fetched only afterwards.
    if (!in_tick() && (!dirty_objects_.empty() || !dirty_grids_.empty())) apply_pending();
    // A motion that is not finite becomes zero, which leaves only the recovery stage.
    Vector2 motion = q.motion.is_finite() ? q.motion : Vector2();
    out.remainder = Vector2();
    out.travel = motion;
    ObjectRec* br = rec_of(q.body);
    if (!br || br->colliders.empty() || !q.from.origin.is_finite()) return false;

    // Buffers kept between calls to save allocations. No other motion test may start while this
    // one is using them.
    std::vector<geom::Convex>& shapes = scratch_shapes_;
    std::vector<int>& shape_index = scratch_index_;
    shapes.clear();
    shape_index.clear();
    Rect2 box;
    for (size_t i = 0; i < br->colliders.size(); ++i) {
        const Collider& c = colliders_[br->colliders[i]];
        // Placed at q.from and not at the body's current transform, so a position the body is not
        // in can be tested too.
        shapes.push_back(c.local.convex.transformed(q.from));
        shape_index.push_back(c.shape);
        Rect2 b = shapes.back().aabb();
        box = i == 0 ? b : box.merge(b);
    }
    // Covers start, end and a border for recovery and near contacts. A box from 0 to 32 moved by
    // 10 to the right with a margin of 0.08 searches x from -1.08 to 43.08.
    Rect2 swept = box.merge(Rect2(box.position + motion, box.size)).grow(1.0 + q.margin);
    std::vector<const Collider*>& cands = scratch_cands_;
    cands.clear();
    query(swept, cands);
    auto* as_body = dynamic_cast<const PhysicsBody2D*>(q.body);
    const std::vector<ObjectID>* body_ex = as_body ? &as_body->collision_exception_ids() : nullptr;
    std::erase_if(cands, [&](const Collider* c) { return !pair_allowed(q.body, body_ex, *c, q.exclude); });
    // Candidates arrive in hash order, which depends on cells and insertions. A fixed order makes
    // recovery, whose pushes build on each other, and ties between contacts repeatable.
    std::stable_sort(cands.begin(), cands.end(), [](const Collider* a, const Collider* b) {
        return a->order != b->order
                   ? a->order < b->order
                   : (a->shape != b->shape
                          ? a->shape < b->shape
                          : (a->cell.x != b->cell.x ? a->cell.x < b->cell.x : a->cell.y < b->cell.y));
    });

    auto valid_depth = [&](const Collider& c) {
        // How deep a body may sit in a one-way shape and still be held by it. The platform's
        // travel in a tick is added because it may have risen into the body: with a margin of 1
        // and 120 px/s at a tick of 1/60 s, 1 + 2 = 3 px.
        return c.local.one_way_margin + (get_body_velocity(c.node_id) * last_delta_).length();
    };
    // Pairs (shape, candidate) that a one-way shape rejected: ignored for the whole motion.
    std::vector<std::pair<size_t, const Collider*>> rejected;
    auto is_rejected = [&](size_t i, const Collider* c) {
        return std::find(rejected.begin(), rejected.end(), std::make_pair(i, c)) != rejected.end();
    };

    // 1. Recovery out of overlaps.
    Vector2 recover;
    bool recovered = false;
    // A push out of one collider may lead into another, so the shapes are checked again, up to
    // four times. Pushes add up in recover at once, and the next pair is tested with them
    // included.
    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (size_t i = 0; i < shapes.size(); ++i) {
            for (const Collider* c : cands) {
                if (is_rejected(i, c)) continue;
                geom::Convex s = shapes[i].translated(recover);
                geom::Penetration p = geom::penetrate(s, c->world);
                if (!p.overlap) continue;
                Vector2 n = p.normal;
                double depth = p.depth;
                if (c->local.one_way) {
                    double d_up = geom::depth_along(s, c->world, c->one_way_up);
                    // A body moving with the shape's up direction, or deeper in it than allowed,
                    // is passing through. The pair is remembered so that the cast below does not
                    // stop the body halfway.
                    if (motion.dot(c->one_way_up) > 0 || d_up > valid_depth(*c)) {
                        rejected.emplace_back(i, c);
                        continue;
                    }
                    n = c->one_way_up;
                    depth = d_up;
                }
                // The extra gap leaves the shapes slightly apart; ending exactly on the surface
                // could count as an overlap in the next test.
                recover += n * (depth + geom::CONTACT_GAP);
                moved = recovered = true;
            }
        }
        if (!moved) break;
    }

    // 2. Cast along the motion.
    struct Hit {
        size_t shape;
        const Collider* c;
        geom::Impact imp;
    };
    std::vector<Hit> hits;
    double mlen = motion.length();
    if (mlen > 0) {
        for (size_t i = 0; i < shapes.size(); ++i) {
            geom::Convex s = shapes[i].translated(recover);
            for (const Collider* c : cands) {
                if (is_rejected(i, c)) continue;
                geom::Impact imp = geom::time_of_impact(s, motion, c->world);
                if (!imp.hit) continue;
                if (imp.started_inside) {
                    // A shape still overlapping after recovery is stopped only by motion that
                    // leads further in. Sliding along or moving out stays free, or the body would
                    // be stuck.
                    if (c->local.one_way || motion.dot(imp.normal) >= 0) continue;
                } else if (c->local.one_way) {
                    // A one-way shape stops only motion against its up direction. With up (0, -1),
                    // a motion of (0, 5) gives -5 and may land, while (3, 0) gives 0 and passes.
                    if (motion.dot(c->one_way_up) >= 0) continue;
                    // Measured at the moment of impact: a body that meets the shape from the side
                    // is already deep below its top there and passes.
                    double d_up = geom::depth_along(s.translated(motion * imp.t), c->world, c->one_way_up);
                    if (d_up > valid_depth(*c)) continue;
                    // The normal becomes the shape's up direction, so the closing speed has to be
                    // recomputed along it. It is in length per whole motion, as t runs from 0 to 1
                    // over it.
                    imp.normal = c->one_way_up;
                    imp.speed = -motion.dot(c->one_way_up);
                }
                hits.push_back({i, c, imp});
            }
        }
    }
    if (hits.empty()) {
        out.travel = recover + motion;
        out.remainder = Vector2();
        // Being pushed out counts as a collision only on request. Then the whole motion was still
        // free, so both fractions are 1 and no collider or normal is filled in.
        if (q.recovery_as_collision && recovered) {
            out.collided = true;
            out.safe_fraction = out.unsafe_fraction = 1.0;
        }
        return out.collided;
    }
    double t_min = 1.0, t_safe = 1.0;
    for (const Hit& h : hits) {
        t_min = std::min(t_min, h.imp.t);
        // Stops short of the surface by the contact gap, turned into a fraction of the motion.
        // With a closing speed of 10, a gap of 0.01 would take 0.001 off t. The lower bound on the
        // speed keeps a grazing contact from dividing by almost zero.
        double back = geom::CONTACT_GAP / std::max(h.imp.speed, 1e-4 * mlen);
        t_safe = std::min(t_safe, h.imp.t - back);
    }
    t_safe = std::clamp(t_safe, 0.0, 1.0);
    // A point about a millionth of a unit past the first impact, where contacts met at practically
    // the same time can be compared. Hits exist only for a motion longer than zero, so the
    // division is valid.
    double t_unsafe = std::min(1.0, t_min + 1e-6 / mlen);
    const Hit* best = nullptr;
    double best_depth = -1;
    for (const Hit& h : hits) {
        if (h.imp.t > t_unsafe) continue;
        // The contact that would be deepest there wins, so of two met at once with closing speeds
        // 10 and 2 the more head-on one gives the normal. Shapes already inside outrank the rest,
        // and on a tie the earlier hit stays.
        double d = h.imp.started_inside ? 1e9 : (t_unsafe - h.imp.t) * h.imp.speed;
        if (d > best_depth) {
            best_depth = d;
            best = &h;
        }
    }
    if (!best) best = &hits.front();
    Vector2 safe_motion = motion * t_safe;
    out.collided = true;
    out.safe_fraction = t_safe;
    out.unsafe_fraction = t_unsafe;
    // The travel includes the push out of overlaps but the remainder does not, so the two add up
    // to the motion plus that push.
    out.travel = recover + safe_motion;
    out.remainder = motion - safe_motion;
    out.normal = best->imp.normal;
    out.depth = best->imp.started_inside
                    ? geom::penetrate(shapes[best->shape].translated(recover), best->c->world).depth
                    : 0.0;
    geom::Convex at = shapes[best->shape].translated(out.travel);
    // The point of the moved shape that lies farthest towards the collider.
    out.point = at.support(-out.normal);
    out.collider_id = best->c->node_id;
    out.collider_layer = best->c->layer;
    out.collider_shape = best->c->shape;
    out.collider_cell = best->c->cell;
    out.local_shape = shape_index[best->shape];
    out.collider_velocity = get_body_velocity(best->c->node_id);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

RayResult PhysicsSpace::intersect_ray(const Vector2& from, const Vector2& to, uint32_t mask, bool bodies,
                                      bool areas, const std::vector<ObjectID>& exclude,
                                      bool hit_from_inside) {
    if (!in_tick() && (!dirty_objects_.empty() || !dirty_grids_.empty())) apply_pending();
    RayResult r;
    if (!from.is_finite() || !to.is_finite()) return r;
    // Grown because a horizontal or vertical ray has a box without area.
    Rect2 box = Rect2(from, Vector2()).expand(to).grow(0.5);
    std::vector<const Collider*> cands;
    query(box, cands);
    // Above 1, the fraction of a hit at the very end of the ray, so that such a hit is still
    // taken.
    double best = 2.0;
    uint32_t best_order = 0;
    for (const Collider* c : cands) {
        if (!(c->layer & mask) || contains_id(exclude, c->node_id)) continue;
        if (c->is_area ? !areas : !bodies) continue;
        double t;
        Vector2 n;
        if (!geom::ray_cast(c->world, from, to, hit_from_inside, t, n)) continue;
        // Rays, like bodies, pass a one-way shape along its up direction or sideways.
        if (c->local.one_way && (to - from).dot(c->one_way_up) >= 0) continue;
        // At equal distance the object registered first wins, because the candidates come
        // unsorted.
        if (t < best || (t == best && c->order < best_order)) {
            best = t;
            best_order = c->order;
            r.hit = true;
            r.fraction = t;
            r.position = from + (to - from) * t;
            r.normal = n;
            r.collider_id = c->node_id;
            r.shape = c->shape;
            r.cell = c->cell;
        }
    }
    return r;
}

// Results are per collider, so an object with several overlapping shapes appears several times and
// uses up several of max_results. They come in the order of the search, and which ones a full list
// leaves out depends on it.
std::vector<ShapeQueryResult> PhysicsSpace::intersect_shape(const geom::Convex& shape, uint32_t mask,
                                                            bool bodies, bool areas, int max_results,
                                                            const std::vector<ObjectID>& exclude) {
    if (!in_tick() && (!dirty_objects_.empty() || !dirty_grids_.empty())) apply_pending();
    std::vector<ShapeQueryResult> res;
    if (!shape.is_valid()) return res;
    std::vector<const Collider*> cands;
    query(shape.aabb(), cands);
    for (const Collider* c : cands) {
        if (int(res.size()) >= max_results) break;
        if (!(c->layer & mask) || contains_id(exclude, c->node_id)) continue;
        if (c->is_area ? !areas : !bodies) continue;
        if (geom::overlaps(shape, c->world)) res.push_back({c->node_id, c->shape, c->cell});
    }
    return res;
}

std::vector<ShapeQueryResult> PhysicsSpace::intersect_point(const Vector2& p, uint32_t mask, bool bodies,
                                                            bool areas, int max_results,
                                                            const std::vector<ObjectID>& exclude) {
    // A convex with a single point goes through the same path as any other shape.
    geom::Convex pt;
    pt.count = 1;
    pt.pts[0] = p;
    return intersect_shape(pt, mask, bodies, areas, max_results, exclude);
}

// Reads the list kept since the last update and tests nothing anew. Tile layers count as bodies
// here, and objects that no longer exist are left out.
std::vector<Node2D*> PhysicsSpace::get_overlapping_bodies(const Area2D* a) const {
    std::vector<Node2D*> out;
    if (ObjectRec* r = rec_of(a))
        for (const auto& ov : r->overlaps)
            if (!ov.is_area)
                if (auto* n = dynamic_cast<Node2D*>(ObjectDB::get(ov.id))) out.push_back(n);
    return out;
}

std::vector<Area2D*> PhysicsSpace::get_overlapping_areas(const Area2D* a) const {
    std::vector<Area2D*> out;
    if (ObjectRec* r = rec_of(a))
        for (const auto& ov : r->overlaps)
            if (ov.is_area)
                if (auto* n = dynamic_cast<Area2D*>(ObjectDB::get(ov.id))) out.push_back(n);
    return out;
}

bool PhysicsSpace::area_overlaps(const Area2D* a, ObjectID other) const {
    if (ObjectRec* r = rec_of(a))
        for (const auto& ov : r->overlaps)
            if (ov.id == other) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// The end-of-tick step

void PhysicsSpace::update_areas() {
    struct Event {
        ObjectID area, other;
        bool is_area, enter;
    };
    // Filled for all areas before the first signal goes out, so handlers find every overlap list
    // up to date.
    std::vector<Event> events;
    std::vector<const Collider*> cands;
    std::vector<ObjectRec::Overlap> now;
    auto holds = [](const std::vector<ObjectRec::Overlap>& list, ObjectID id) {
        return std::any_of(list.begin(), list.end(), [id](const auto& ov) { return ov.id == id; });
    };
    // What each object is seen by follows the areas' new overlaps.
    auto seen_by = [this](ObjectID id) -> std::vector<ObjectID>* {
        auto it = objects_.find(id);
        return it == objects_.end() ? nullptr : &it->second->seen_by;
    };
    for (ObjectRec* r : order_) {
        if (r->kind != CollisionObject2D::Kind::AREA) continue;
        // A paused area keeps what it saw: its owner would otherwise react in the middle of a
        // pause (a dying player stomping the enemy that killed him). It catches up on resume.
        if (const SceneTree* t = r->obj->get_tree(); t && t->is_paused() && !r->obj->can_process()) continue;
        now.clear();
        // With monitoring off the new list stays empty, and whatever was overlapped before is
        // reported as left.
        if (r->monitoring) {
            uint32_t mask = r->obj->get_collision_mask();
            for (uint32_t cid : r->colliders) {
                const Collider& mine = colliders_[cid];
                cands.clear();
                query(mine.aabb, cands);
                for (const Collider* c : cands) {
                    // Only the area's mask against the other's layer counts, so of two areas one
                    // may see the other without being seen.
                    if (c->node == r->obj || !(mask & c->layer)) continue;
                    if (c->is_area && !c->monitorable) continue;
                    // One touching shape is enough to list an object, so its other shapes skip the
                    // exact test.
                    bool known = false;
                    for (const auto& ov : now)
                        if (ov.id == c->node_id) {
                            known = true;
                            break;
                        }
                    if (known) continue;
                    if (geom::overlaps(mine.world, c->world))
                        now.push_back({c->node_id, c->order, c->is_area});
                }
            }
            std::sort(now.begin(), now.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
        }
        // The signals are the difference of the two lists: with A and B before and B and C now, A
        // exits, C enters and B stays silent. The exits of an area are queued before its enters.
        for (const auto& old : r->overlaps)
            if (!holds(now, old.id)) {
                events.push_back({r->id, old.id, old.is_area, false});
                if (auto* seers = seen_by(old.id)) std::erase(*seers, r->id);
            }
        for (const auto& n : now)
            if (!holds(r->overlaps, n.id)) {
                events.push_back({r->id, n.id, n.is_area, true});
                if (auto* seers = seen_by(n.id)) seers->push_back(r->id);
            }
        r->overlaps = now;
    }
    for (const Event& e : events) {
        auto* area = dynamic_cast<Area2D*>(ObjectDB::get(e.area));
        Object* other = ObjectDB::get(e.other);
        if (!area || !other || !area->is_inside_tree()) continue;
        if (e.is_area) {
            auto* oa = dynamic_cast<Area2D*>(other);
            if (!oa) continue;
            (e.enter ? area->area_entered : area->area_exited).emit(oa);
        } else if (auto* on = dynamic_cast<Node2D*>(other)) {
            (e.enter ? area->body_entered : area->body_exited).emit(on);
        }
    }
}

void PhysicsSpace::set_view_provider(ViewProvider p) {
    view_provider() = std::move(p);
}

bool PhysicsSpace::get_view_rect(const Node* node, Rect2& out) const {
    // The provider is asked first and the stored rectangle is the fallback. With neither, the
    // result is false and update_notifiers treats the notifier as off screen.
    if (view_provider() && view_provider()(node, out)) return true;
    if (has_view_rect_) {
        out = view_rect_;
        return true;
    }
    return false;
}

void PhysicsSpace::update_notifiers() {
    std::vector<std::pair<ObjectID, bool>> events;
    for (VisibleOnScreenNotifier2D* n : notifiers_) {
        Rect2 view;
        bool on = false;
        if (n->is_visible_in_tree() && get_view_rect(n, view)) {
            Transform2D gt = n->get_global_transform();
            Rect2 r = n->rect;
            // Takes the box around all four transformed corners, since a rotated rectangle is not
            // given by two of them. The box is larger than the rectangle: 10 x 10 turned by 45
            // degrees gives about 14.1 x 14.1, so it may count as on screen slightly early.
            Rect2 g = Rect2(gt.xform(r.position), Vector2());
            g = g.expand(gt.xform(r.position + Vector2(r.size.x, 0)));
            g = g.expand(gt.xform(r.position + Vector2(0, r.size.y)));
            g = g.expand(gt.xform(r.end()));
            on = g.intersects(view);
        }
        if (on != n->is_on_screen()) events.emplace_back(n->get_instance_id(), on);
    }
    // Sent after the loop, because a handler may add or remove notifiers.
    for (auto& [id, on] : events)
        if (auto* n = dynamic_cast<VisibleOnScreenNotifier2D*>(ObjectDB::get(id))) n->set_on_screen(on);
}

void PhysicsSpace::set_pointer_provider(PointerProvider p) {
    pointer_provider() = std::move(p);
}

void PhysicsSpace::update_pointer() {
    std::vector<std::pair<ObjectID, bool>> events;
    for (ObjectRec* r : order_) {
        if (r->kind != CollisionObject2D::Kind::AREA) continue;
        auto* a = static_cast<Area2D*>(r->obj);
        if (!a->input_pickable_) continue;
        bool inside = false;
        Vector2 p;
        // Without a provider, a pointer or a finite position, the area counts as not hovered, so
        // one that was hovered gets its exit.
        if (pointer_provider() && pointer_provider()(a, p) && p.is_finite()) {
            geom::Convex pt;
            pt.count = 1;
            pt.pts[0] = p;
            for (uint32_t ci : r->colliders)
                if (geom::overlaps(pt, colliders_[ci].world)) {
                    inside = true;
                    break;
                }
        }
        if (inside != a->mouse_over_) {
            a->mouse_over_ = inside;
            events.emplace_back(r->id, inside);
        }
    }
    // Exits go out before enters, so when the pointer passes from one area to another the old one
    // is left before the new one reacts.
    for (bool enter : {false, true})
        for (auto& [id, in] : events)
            if (in == enter)
                if (auto* a = dynamic_cast<Area2D*>(ObjectDB::get(id)))
                    (enter ? a->mouse_entered : a->mouse_exited).emit();
}

void PhysicsSpace::apply_pending() {
    std::vector<ObjectID> objs;
    // The queue is emptied before any handler runs; changes made by handlers land in the fresh
    // queue and wait for the next call.
    objs.swap(dirty_objects_);
    std::vector<ObjectRec*> recs;
    for (ObjectID id : objs) {
        auto it = objects_.find(id);
        if (it != objects_.end()) recs.push_back(it->second.get());
    }
    std::sort(recs.begin(), recs.end(), [](ObjectRec* a, ObjectRec* b) { return a->order < b->order; });
    std::vector<ObjectID> ids;
    // Ids and not pointers, since the exit signals sent for one object may remove another further
    // down the list. For the same reason each is looked up again, twice.
    for (ObjectRec* r : recs) ids.push_back(r->id);
    for (ObjectID id : ids) {
        auto it = objects_.find(id);
        if (it == objects_.end()) continue;
        ObjectRec& r = *it->second;
        // Cleared before the signals, as is reset below, so that a change made by a handler queues
        // the object again and is not lost.
        r.pending = false;
        if (r.reset) {
            uint8_t which = r.reset;
            r.reset = 0;
            leave_all_overlaps(r, which);
        }
        auto again = objects_.find(id);
        if (again != objects_.end()) rebuild(*again->second);
    }
    std::vector<ObjectID> grids;
    grids.swap(dirty_grids_);
    for (ObjectID id : grids)
        if (auto* g = dynamic_cast<TileMapLayer*>(ObjectDB::get(id));
            g && std::find(grids_.begin(), grids_.end(), g) != grids_.end())
            g->apply_pending_changes();
}

void PhysicsSpace::flush_changes() {
    apply_pending();
}

void PhysicsSpace::poll_shape_nodes() {
    for (ObjectRec* r : order_) {
        // An object already queued will be rebuilt anyway.
        if (r->pending) continue;
        for (const auto& sn : r->shape_nodes) {
            const Node2D* n = sn.node.get();
            if (n && (n->get_position() != sn.position || n->get_scale() != sn.scale ||
                      n->get_rotation() != sn.rotation || n->get_skew() != sn.skew)) {
                object_changed(r->obj, false);
                break;
            }
        }
    }
}

void PhysicsSpace::begin_tick() {
    // Has to come first: it queues the objects whose shape nodes were changed, and the next call
    // rebuilds them.
    poll_shape_nodes();
    apply_pending();
}

// Runs the end of a tick. Positions come first so that areas and notifiers judge where things
// ended up, and queued changes last. stepping_ stays set throughout, so a handler that removes the
// last object cannot delete the space here.
void PhysicsSpace::step(double delta) {
    stepping_ = true;
    // Keeps the last positive length when a tick has none, because test_motion uses it to turn
    // platform velocities into a travel.
    last_delta_ = delta > 0 ? delta : last_delta_;
    // 1. Positions.
    for (ObjectRec* r : order_) {
        Transform2D gt = r->obj->get_global_transform();
        if (r->kind == CollisionObject2D::Kind::ANIMATABLE) {
            // Displacement over time: 2 px in 1/60 s gives 120 px/s. After a teleport it is zero,
            // or bodies standing on it would be carried by the whole jump.
            r->velocity = (r->teleported || delta <= 0) ? Vector2() : (gt.origin - r->last_origin) / delta;
            if (!r->velocity.is_finite()) r->velocity = Vector2();
            r->teleported = false;
            r->last_origin = gt.origin;
        }
        // Moves the shapes of synced animatable bodies, which were held back during the tick, and
        // those of any other node whose transform changed unnoticed.
        if (gt != r->xform) refresh_world(*r);
    }
    // Only queues. The rebuild comes after the areas were updated, so a shape turned during this
    // tick counts for them in the next one.
    poll_shape_nodes();
    // 2. Areas.
    update_areas();
    // 3. Notifiers.
    update_notifiers();
    update_pointer();
    // 4. Changes of this tick.
    apply_pending();
    stepping_ = false;
    // A release asked for during the step is tried again here, and happens only if the space is
    // still unused. It has to be the last thing done, since it may delete the space.
    if (dead_) {
        dead_ = false;
        release_if_unused();
    }
}

void PhysicsSpace::teleported(CollisionObject2D* o) {
    if (ObjectRec* r = rec_of(o)) {
        // The flag makes the next step report zero velocity, and the new origin becomes the start
        // of later measurements.
        r->teleported = true;
        r->last_origin = o->get_global_transform().origin;
    }
}

}  // namespace eng
