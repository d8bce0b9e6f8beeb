/*
 * Casts a ray from the node's origin to target_position on every physics tick while enabled, and
 * keeps the answer in result_ until the next cast. Entering the tree obtains the tree's shared
 * PhysicsSpace and registers as a user of it; leaving undoes both. Between casts result_ can lag
 * behind moved objects or changed properties, until force_raycast_update casts again.
 */
#include "engine/physics/ray_cast_2d.h"

#include <algorithm>

#include "engine/physics/collision_object_2d.h"

namespace eng {

ENG_REGISTER(RayCast2D)

void RayCast2D::bind(ClassBuilder<RayCast2D>& b) {
    b.property("enabled", &RayCast2D::is_enabled, &RayCast2D::set_enabled);
    b.property("target_position", &RayCast2D::target_position);
    b.property("collision_mask", &RayCast2D::collision_mask);
    b.property("collide_with_bodies", &RayCast2D::collide_with_bodies);
    b.property("collide_with_areas", &RayCast2D::collide_with_areas);
    b.property("hit_from_inside", &RayCast2D::hit_from_inside);
    b.property("exclude_parent", &RayCast2D::exclude_parent);
    b.method("is_colliding", &RayCast2D::is_colliding);
    b.method("get_collider", &RayCast2D::get_collider);
    b.method("get_collision_point", &RayCast2D::get_collision_point);
    b.method("get_collision_normal", &RayCast2D::get_collision_normal);
    b.method("force_raycast_update", &RayCast2D::force_raycast_update);
}

// Disabling drops the last hit at once; enabling casts nothing until the next tick or forced
// update.
void RayCast2D::set_enabled(bool e) {
    enabled = e;
    if (!e) result_ = RayResult();
}

void RayCast2D::force_raycast_update() {
    if (!space_ || !enabled) {
        result_ = RayResult();
        return;
    }
    // Works on a copy, so the parent's id counts for this cast only and does not linger after
    // reparenting.
    std::vector<ObjectID> ex = exceptions_;
    if (exclude_parent)
        if (auto* p = dynamic_cast<CollisionObject2D*>(get_parent())) ex.push_back(p->get_instance_id());
    Transform2D gt = get_global_transform();
    result_ = space_->intersect_ray(gt.origin, gt.xform(target_position), collision_mask, collide_with_bodies,
                                    collide_with_areas, ex, hit_from_inside);
}

void RayCast2D::add_exception(const Node* n) {
    if (n && std::find(exceptions_.begin(), exceptions_.end(), n->get_instance_id()) == exceptions_.end())
        exceptions_.push_back(n->get_instance_id());
}
void RayCast2D::remove_exception(const Node* n) {
    if (n) std::erase(exceptions_, n->get_instance_id());
}
// Layers count from 1: layer 3 tests bit 2 (value 4). Numbers outside 1 to 32 give false.
bool RayCast2D::get_collision_mask_value(int layer) const {
    return layer >= 1 && layer <= 32 && (collision_mask >> (layer - 1)) & 1u;
}
void RayCast2D::set_collision_mask_value(int layer, bool on) {
    if (layer < 1 || layer > 32) return;
    collision_mask = on ? (collision_mask | (1u << (layer - 1))) : (collision_mask & ~(1u << (layer - 1)));
}

void RayCast2D::_enter_tree() {
    space_ = PhysicsSpace::for_tree(get_tree());
    if (space_) space_->add_user();
    set_physics_process(true);
}
// Clearing space_ makes a forced update outside the tree yield an empty result.
void RayCast2D::_exit_tree() {
    result_ = RayResult();
    if (space_) space_->remove_user();
    space_ = nullptr;
}
void RayCast2D::_physics_process(double) {
    if (enabled) force_raycast_update();
}

}  // namespace eng
