// RayCast2D: a ray from the node's origin to `target_position` (in its own coordinates) that
// reports the first body (and, if asked, area) it meets. It casts in its own per-tick step;
// subclasses that override _physics_process call RayCast2D::_physics_process first.
// `force_raycast_update` casts at once.
#pragma once

#include <vector>

#include "engine/core/node2d.h"
#include "engine/physics/physics_space.h"

namespace eng {

class RayCast2D : public Node2D {
    ENG_CLASS(RayCast2D, Node2D)
public:
    static void bind(ClassBuilder<RayCast2D>& b);

    bool enabled = true;
    Vector2 target_position{0, 50};
    uint32_t collision_mask = 1;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
    bool hit_from_inside = false;
    bool exclude_parent = true;

    // A disabled ray reports nothing.
    bool is_enabled() const { return enabled; }
    void set_enabled(bool e);
    // Whether the last cast hit something.
    bool is_colliding() const { return result_.hit; }
    // The object hit (a body, area or TileMapLayer), null when none or gone.
    Node2D* get_collider() const { return result_.hit ? result_.get_collider() : nullptr; }
    // Shape index of the hit (the physics layer for tile map layers).
    int get_collider_shape() const { return result_.shape; }
    // The tile cell hit, when the collider is a tile map layer.
    Vector2i get_collision_cell() const { return result_.cell; }
    // Global point and surface normal of the hit.
    Vector2 get_collision_point() const { return result_.position; }
    Vector2 get_collision_normal() const { return result_.normal; }
    // Casts now instead of waiting for the next tick.
    void force_raycast_update();
    // Objects the ray passes through.
    void add_exception(const Node* n);
    void remove_exception(const Node* n);
    void clear_exceptions() { exceptions_.clear(); }
    // One bit of the mask, layers numbered 1 to 32.
    bool get_collision_mask_value(int layer) const;
    void set_collision_mask_value(int layer, bool on);

    // Joins the tree's space and starts casting every tick / stops.
    void _enter_tree() override;
    void _exit_tree() override;
    // Casts once (when enabled).
    void _physics_process(double delta) override;

private:
    RayResult result_;
    std::vector<ObjectID> exceptions_;
    PhysicsSpace* space_ = nullptr;
};

}  // namespace eng
