// Area2D: a region that reports which bodies and areas overlap it. Overlaps are recomputed at
// the end of every physics tick (see PhysicsSpace); the signals are emitted there, and the
// overlap queries answer as of that moment. Tile map layers count as bodies.
#pragma once

#include <vector>

#include "engine/physics/collision_object_2d.h"

namespace eng {

class Area2D : public CollisionObject2D {
    ENG_CLASS(Area2D, CollisionObject2D)
public:
    static void bind(ClassBuilder<Area2D>& b);
    Kind physics_kind() const override { return Kind::AREA; }

    Signal<Node2D*> body_entered;
    Signal<Node2D*> body_exited;
    Signal<Area2D*> area_entered;
    Signal<Area2D*> area_exited;
    // The pointer (the mouse) came over one of the area's shapes / left them. Only areas that
    // are input_pickable report it; the space checks at its end-of-tick step, after overlaps.
    Signal<> mouse_entered;
    Signal<> mouse_exited;

    // Whether this area detects others. Turning it off ends every overlap at the end of the tick.
    bool is_monitoring() const { return monitoring_; }
    void set_monitoring(bool on);
    // Whether other areas can detect this one.
    bool is_monitorable() const { return monitorable_; }
    void set_monitorable(bool on);

    // Bodies (and tile map layers) and areas inside the area as of the last tick, in the order
    // they entered the tree.
    std::vector<Node2D*> get_overlapping_bodies() const;
    std::vector<Area2D*> get_overlapping_areas() const;
    bool has_overlapping_bodies() const { return !get_overlapping_bodies().empty(); }
    bool has_overlapping_areas() const { return !get_overlapping_areas().empty(); }
    // Whether that body or area was inside as of the last tick.
    bool overlaps_body(const Node* body) const;
    bool overlaps_area(const Area2D* area) const;

    // Whether the pointer is looked for over this area (off by default). Switching it off
    // forgets the pointer without a mouse_exited.
    bool is_input_pickable() const { return input_pickable_; }
    void set_input_pickable(bool on);
    // Whether the pointer was over the area at the last end-of-tick step.
    bool is_mouse_over() const { return mouse_over_; }

private:
    friend class PhysicsSpace;
    bool input_pickable_ = false;
    bool mouse_over_ = false;
    bool monitoring_ = true;
    bool monitorable_ = true;
};

}  // namespace eng
