/*
 * Computes the scale and height of the player's body shapes from the hitbox factors and the crouch
 * flag. The setters at the end store a new value in either kind of node and apply it at once,
 * while the physics tick repeats the same step to pick up changes made directly to the fields.
 * Both kinds share one placing helper, which leaves the body alone when nothing differs.
 */
#include "player/scalable_collision.h"

#include "engine/physics/shape_2d.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(ScalableCollisionPolygon)
ENG_REGISTER(ScalableCollisionShape)

Vector2 scaled_hitbox(const HitboxScale& hitbox, bool crouching, bool scalable) {
    // Hitbox (0.75, 1, 0.5) while crouching gives (0.75, 0.5); a node that is not scalable gets
    // (0.75, 1).
    Vector2 scale(hitbox.x, scalable ? hitbox.y : 1.0);
    if (crouching && scalable) scale.y *= hitbox.z;
    return scale;
}

bool is_scalable(const Node* node) { return !node->has_meta("scalable") || node->get_meta("scalable").as_bool(); }

// Moves and scales a shape node, telling its body only when something changed.
static void place(CollisionShapeNode2D* shape, const Vector2& scale, double y, bool move) {
    // Set only by a scale change that still has to be reported to the body.
    bool changed = false;
    if (shape->get_scale() != scale) {
        shape->set_scale(scale);
        changed = true;
    }
    if (move && shape->get_position().y != y) {
        // Runs after set_scale, so the one notice it sends covers the new scale too.
        shape->set_position(Vector2(shape->get_position().x, y));
        changed = false;  // set_position tells the body itself
    }
    if (changed)
        if (CollisionObject2D* body = shape->get_collision_object()) body->shapes_changed();
}

void ScalableCollisionPolygon::bind(ClassBuilder<ScalableCollisionPolygon>& b) {
    b.property("offset", &ScalableCollisionPolygon::offset);
    b.property("height", &ScalableCollisionPolygon::height);
    b.property("crouching", &ScalableCollisionPolygon::crouching);
    b.method("apply_shape", &ScalableCollisionPolygon::apply_shape);
}

ScalableCollisionPolygon::ScalableCollisionPolygon() { set_physics_process(true); }

void ScalableCollisionPolygon::apply_shape() {
    const bool scalable = is_scalable(this);
    const Vector2 scale = scaled_hitbox(hitbox, crouching, scalable);
    // The centre goes half the scaled height above the bottom edge. With height 32 and offset.y 0,
    // scale 1 puts it at -16 and scale 0.5 at -8; the bottom edge stays at 0 both times.
    place(this, scale, -height / 2.0 * scale.y - offset.y, scalable);
}

void ScalableCollisionPolygon::_physics_process(double) { apply_shape(); }

void ScalableCollisionShape::bind(ClassBuilder<ScalableCollisionShape>& b) {
    b.property("offset", &ScalableCollisionShape::offset);
    b.property("link", &ScalableCollisionShape::link);
    b.property("crouching", &ScalableCollisionShape::crouching);
    b.method("apply_shape", &ScalableCollisionShape::apply_shape);
}

ScalableCollisionShape::ScalableCollisionShape() { set_physics_process(true); }

void ScalableCollisionShape::apply_shape() {
    const bool scalable = is_scalable(this);
    const Vector2 scale = scaled_hitbox(hitbox, crouching, scalable);
    // Stays 0 for a shape that is no rectangle, which puts the node's origin at -offset.y.
    double h = 0;
    if (auto rect = std::dynamic_pointer_cast<RectangleShape2D>(get_shape())) h = rect->get_size().y;
    if (auto* l = dynamic_cast<Node2D*>(link.get())) h *= l->get_scale().y * l->get_scale().y;
    place(this, scale, -h / 2.0 * scale.y - offset.y, scalable);
}

void ScalableCollisionShape::_physics_process(double) { apply_shape(); }

// Applies even an unchanged hitbox; the comparisons in place() keep that from disturbing the body.
bool set_scalable_hitbox(Node* node, const HitboxScale& hitbox) {
    if (auto* p = dynamic_cast<ScalableCollisionPolygon*>(node)) {
        p->hitbox = hitbox;
        p->apply_shape();
        return true;
    }
    if (auto* s = dynamic_cast<ScalableCollisionShape*>(node)) {
        s->hitbox = hitbox;
        s->apply_shape();
        return true;
    }
    return false;
}

bool set_scalable_crouching(Node* node, bool crouching) {
    if (auto* p = dynamic_cast<ScalableCollisionPolygon*>(node)) {
        // An unchanged flag skips the work but still returns true, since the result tells only
        // whether the node is of a known kind.
        if (p->crouching != crouching) {
            p->crouching = crouching;
            p->apply_shape();
        }
        return true;
    }
    if (auto* s = dynamic_cast<ScalableCollisionShape*>(node)) {
        if (s->crouching != crouching) {
            s->crouching = crouching;
            s->apply_shape();
        }
        return true;
    }
    return false;
}

}  // namespace kestrin
