/*
 * Computes what a drawn item inherits from its parents (visibility, tint, z order, transform) and
 * lets a 2D node be placed in global space. Nothing inherited is cached: each query walks up the
 * parents again, so a change higher up shows at the next call. Global setters turn the wanted
 * value into a local one and store only that.
 */
#include "engine/core/node2d.h"

namespace eng {

ENG_REGISTER(CanvasItem)
ENG_REGISTER(Node2D)

void CanvasItem::bind(ClassBuilder<CanvasItem>& b) {
    b.property("visible", &CanvasItem::is_visible, &CanvasItem::set_visible);
    b.property("modulate", &CanvasItem::modulate);
    b.property("self_modulate", &CanvasItem::self_modulate);
    // The range is only a hint: the member takes the value as given, and get_effective_z_index
    // does the clamping.
    b.property("z_index", &CanvasItem::z_index, PropertyHint::RANGE, "-4096,4096");
    b.property("z_as_relative", &CanvasItem::z_as_relative);
    b.property("show_behind_parent", &CanvasItem::show_behind_parent);
    b.property("top_level", &CanvasItem::top_level);
    b.property("visibility_layer", &CanvasItem::visibility_layer, PropertyHint::FLAGS);
    b.method("show", &CanvasItem::show);
    b.method("hide", &CanvasItem::hide);
    b.method("is_visible_in_tree", &CanvasItem::is_visible_in_tree);
    b.signal("visibility_changed", &CanvasItem::visibility_changed);
}

void CanvasItem::set_visible(bool v) {
    if (v == visible_) return;
    // Stored before the signal goes out, so handlers read the new state.
    visible_ = v;
    visibility_changed.emit();
}

bool CanvasItem::is_visible_in_tree() const {
    // Walks the raw parents rather than get_parent_item, so a hidden parent also hides a top_level
    // item.
    for (const Node* n = this; n; n = n->get_parent()) {
        auto* ci = dynamic_cast<const CanvasItem*>(n);
        if (!ci) break;
        if (!ci->visible_) return false;
    }
    return is_inside_tree();
}

Color CanvasItem::get_modulate_in_tree() const {
    Color c = modulate;
    for (const CanvasItem* p = get_parent_item(); p; p = p->get_parent_item()) c = c * p->modulate;
    return c;
}

int CanvasItem::get_effective_z_index() const {
    int z = z_index;
    if (z_as_relative)
        if (const CanvasItem* p = get_parent_item()) z += p->get_effective_z_index();
    // Clamping happens at every level of the recursion: a root at 4000 with a child at +200 gives
    // 4096, and a grandchild at -200 then gets 3896, not 4000.
    return std::clamp(z, -4096, 4096);
}

CanvasItem* CanvasItem::get_parent_item() const {
    if (top_level) return nullptr;
    return dynamic_cast<CanvasItem*>(get_parent());
}

Transform2D CanvasItem::get_global_transform() const {
    Transform2D t = get_transform();
    for (const CanvasItem* p = get_parent_item(); p; p = p->get_parent_item()) t = p->get_transform() * t;
    return t;
}

void Node2D::bind(ClassBuilder<Node2D>& b) {
    b.property("position", &Node2D::get_position, &Node2D::set_position);
    b.property("rotation", &Node2D::get_rotation, &Node2D::set_rotation);
    b.property("rotation_degrees", &Node2D::get_rotation_degrees, &Node2D::set_rotation_degrees).storage = false;
    b.property("scale", &Node2D::get_scale, &Node2D::set_scale);
    b.property("skew", &Node2D::get_skew, &Node2D::set_skew);
    // Depends on the parent as well as on this node, so only the local position is stored.
    b.property("global_position", &Node2D::get_global_position, &Node2D::set_global_position).storage = false;
    b.method("translate", &Node2D::translate);
    b.method("to_local", &Node2D::to_local);
    b.method("to_global", &Node2D::to_global);
}

void Node2D::set_transform(const Transform2D& t) {
    // Goes through the virtual setter so that subclasses notice the move.
    set_position(t.origin);
    rotation_ = t.get_rotation();
    scale_ = t.get_scale();
    // Skew is the angle between the axes beyond the right angle.
    double angle_y = std::atan2(t.y.y, t.y.x) - PI / 2;
    skew_ = angle_y - rotation_;
    // Drops rounding noise, so axes at a right angle give exactly 0.
    if (std::abs(skew_) < 1e-12) skew_ = 0.0;
}

static Transform2D parent_global(const CanvasItem* self) {
    const CanvasItem* p = self->get_parent_item();
    return p ? p->get_global_transform() : Transform2D();
}

void Node2D::set_global_position(const Vector2& p) {
    set_position(parent_global(this).affine_inverse().xform(p));
}

void Node2D::set_global_rotation(double r) {
    Transform2D g = get_global_transform();
    double current = g.get_rotation();
    // Turns by the difference: local 0.5, global 1.25 and a wanted 2.0 give local 1.25.
    set_rotation(rotation_ + (r - current));
}

void Node2D::set_global_transform(const Transform2D& t) { set_transform(parent_global(this).affine_inverse() * t); }

void Node2D::look_at(const Vector2& point) {
    set_global_rotation((point - get_global_position()).angle());
}

}  // namespace eng
