/*
 * Keeps the switches of an overlap-detecting region and passes its questions on to the physics
 * space. No overlap is computed here: each query asks the space the area is registered in, and
 * answers empty or false when there is none. Changes of monitoring and monitorable are stored
 * first and then reported to the space.
 */
#include "engine/physics/area_2d.h"

#include "engine/physics/physics_space.h"

namespace eng {

ENG_REGISTER(Area2D)

void Area2D::bind(ClassBuilder<Area2D>& b) {
    b.property("monitoring", &Area2D::is_monitoring, &Area2D::set_monitoring);
    b.property("monitorable", &Area2D::is_monitorable, &Area2D::set_monitorable);
    b.signal("body_entered", &Area2D::body_entered, {"body"});
    b.signal("body_exited", &Area2D::body_exited, {"body"});
    b.signal("area_entered", &Area2D::area_entered, {"area"});
    b.signal("area_exited", &Area2D::area_exited, {"area"});
    b.property("input_pickable", &Area2D::is_input_pickable, &Area2D::set_input_pickable);
    b.signal("mouse_entered", &Area2D::mouse_entered);
    b.signal("mouse_exited", &Area2D::mouse_exited);
    b.method("get_overlapping_bodies", &Area2D::get_overlapping_bodies);
    b.method("get_overlapping_areas", &Area2D::get_overlapping_areas);
    b.method("has_overlapping_bodies", &Area2D::has_overlapping_bodies);
    b.method("has_overlapping_areas", &Area2D::has_overlapping_areas);
    b.method("overlaps_area", &Area2D::overlaps_area);
}

void Area2D::set_monitoring(bool on) {
    if (on == monitoring_) return;
    monitoring_ = on;
    // The two flags say what was just switched off: the second argument stands for monitoring, the
    // third for monitorable. Switching on passes false for both. Outside the tree only the member
    // changes, and there is nobody to tell.
    if (PhysicsSpace* sp = get_space()) sp->area_flags_changed(this, !on, false);
}

void Area2D::set_input_pickable(bool on) {
    input_pickable_ = on;
    // Without this, is_mouse_over() would keep answering true for an area where the pointer is no
    // longer looked for.
    if (!on) mouse_over_ = false;
}

void Area2D::set_monitorable(bool on) {
    if (on == monitorable_) return;
    monitorable_ = on;
    if (PhysicsSpace* sp = get_space()) sp->area_flags_changed(this, false, !on);
}

std::vector<Node2D*> Area2D::get_overlapping_bodies() const {
    PhysicsSpace* sp = get_space();
    return sp ? sp->get_overlapping_bodies(this) : std::vector<Node2D*>{};
}
std::vector<Area2D*> Area2D::get_overlapping_areas() const {
    PhysicsSpace* sp = get_space();
    return sp ? sp->get_overlapping_areas(this) : std::vector<Area2D*>{};
}
bool Area2D::overlaps_body(const Node* body) const {
    PhysicsSpace* sp = get_space();
    // A null body counts as not overlapping. The space is asked by instance id, not by pointer.
    return sp && body && sp->area_overlaps(this, body->get_instance_id());
}
bool Area2D::overlaps_area(const Area2D* area) const {
    PhysicsSpace* sp = get_space();
    return sp && area && sp->area_overlaps(this, area->get_instance_id());
}

}  // namespace eng
