/*
 * Gathers collision shapes from the child nodes of a body or area and keeps the physics space
 * informed of changes. A shape node calls notify, which reaches the parent's shapes_changed and
 * then PhysicsSpace::object_changed. collect_shapes goes the other way and asks each shape child
 * for convex pieces in the parent's coordinates. An object holds its space only while in the tree;
 * without one, setters just store their value. The reset flag goes with changes that remove or
 * replace a shape.
 */
#include "engine/physics/collision_object_2d.h"

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_space.h"

namespace eng {

ENG_REGISTER(CollisionObject2D)
ENG_REGISTER(CollisionShapeNode2D)
ENG_REGISTER(CollisionShape2D)
ENG_REGISTER(CollisionPolygon2D)

namespace {
// The node's names from the top of its tree (it may not have entered the tree yet), and the
// scene file it came from when it was instanced from one.
std::string node_label(const Node* n) {
    std::string label = n->get_name();
    // Stops before the topmost node, whose name is left out: Shape under Player under Level gives
    // 'Player/Shape'.
    for (const Node* p = n->get_parent(); p && p->get_parent(); p = p->get_parent())
        label = p->get_name() + "/" + label;
    label = "'" + label + "'";
    // Walks up the owners from the node itself, so the innermost scene with a file path is the one
    // named.
    for (const Node* o = n; o; o = o->get_owner())
        if (!o->get_scene_file_path().empty()) return label + " (scene " + o->get_scene_file_path() + ")";
    return label;
}
}  // namespace

void CollisionObject2D::bind(ClassBuilder<CollisionObject2D>& b) {
    b.property("collision_layer", &CollisionObject2D::get_collision_layer,
               &CollisionObject2D::set_collision_layer);
    b.property("collision_mask", &CollisionObject2D::get_collision_mask,
               &CollisionObject2D::set_collision_mask);
    b.property("blocks_only_layer", &CollisionObject2D::get_blocks_only_layer,
               &CollisionObject2D::set_blocks_only_layer);
    b.method("get_collision_layer_value", &CollisionObject2D::get_collision_layer_value);
    b.method("set_collision_layer_value", &CollisionObject2D::set_collision_layer_value);
    b.method("get_collision_mask_value", &CollisionObject2D::get_collision_mask_value);
    b.method("set_collision_mask_value", &CollisionObject2D::set_collision_mask_value);
}

CollisionObject2D::~CollisionObject2D() {
    // Reached with a space only if the object is destroyed while still registered, since
    // _exit_tree clears the pointer. The derived part is already gone here, so the pure virtual
    // physics_kind() must not be called on it any more.
    if (space_) space_->remove_object(this, false);
}

void CollisionObject2D::set_collision_layer(uint32_t l) {
    if (l == layer_) return;
    layer_ = l;
    shapes_changed();
}
void CollisionObject2D::set_collision_mask(uint32_t m) {
    if (m == mask_) return;
    mask_ = m;
    shapes_changed();
}
void CollisionObject2D::set_blocks_only_layer(uint32_t l) {
    if (l == blocks_only_) return;
    blocks_only_ = l;
    shapes_changed();
}
bool CollisionObject2D::get_collision_layer_value(int layer) const {
    // The range test must come before the shift, because shifting 32 bits by a negative count or
    // by 32 and more is undefined. Layer 3 reads bit 2. Numbers out of range read as false without
    // a message, unlike in the setter.
    return layer >= 1 && layer <= 32 && (layer_ >> (layer - 1)) & 1u;
}
void CollisionObject2D::set_collision_layer_value(int layer, bool on) {
    if (layer < 1 || layer > 32) {
        push_error(get_name() + ": collision layer number " + std::to_string(layer) + " is not in 1..32");
        return;
    }
    // Goes through set_collision_layer so that the space is told, and only on a real change. With
    // layer_ 1, switching layer 3 on gives 1 | 4 = 5, and switching it off again gives 1.
    set_collision_layer(on ? (layer_ | (1u << (layer - 1))) : (layer_ & ~(1u << (layer - 1))));
}
bool CollisionObject2D::get_collision_mask_value(int layer) const {
    return layer >= 1 && layer <= 32 && (mask_ >> (layer - 1)) & 1u;
}
void CollisionObject2D::set_collision_mask_value(int layer, bool on) {
    if (layer < 1 || layer > 32) {
        push_error(get_name() + ": collision mask number " + std::to_string(layer) + " is not in 1..32");
        return;
    }
    set_collision_mask(on ? (mask_ | (1u << (layer - 1))) : (mask_ & ~(1u << (layer - 1))));
}

void CollisionObject2D::collect_shapes(std::vector<LocalShape>& out) const {
    int index = 0;
    for (Node* c : get_children()) {
        // The index goes up for each shape child, even a disabled one that appends nothing, so
        // disabling a shape does not renumber its siblings. Other children are not counted: a
        // sprite, a disabled shape and a second shape give the second shape index 1.
        if (auto* shape = dynamic_cast<CollisionShapeNode2D*>(c)) shape->append_pieces(index++, out);
    }
}

void CollisionObject2D::shapes_changed(bool reset) {
    if (space_) space_->object_changed(this, reset);
}

void CollisionObject2D::set_position(const Vector2& p) {
    // The position is stored first, so the space finds the new one when it is told of the move.
    Node2D::set_position(p);
    if (space_) space_->object_moved(this);
}

void CollisionObject2D::_tree_transform_changed() {
    if (space_) space_->object_moved(this);
}

void CollisionObject2D::_enter_tree() {
    // Everything else in this class tests space_ for null, so an object whose tree yields no space
    // still works as a plain node.
    space_ = PhysicsSpace::for_tree(get_tree());
    if (space_) space_->add_object(this);
}

void CollisionObject2D::_exit_tree() {
    if (space_) space_->remove_object(this);
    // Keeps the destructor from removing the object a second time, and later setters from
    // reporting to a space it has left.
    space_ = nullptr;
}

// ---------------------------------------------------------------------------------------------

void CollisionShapeNode2D::bind(ClassBuilder<CollisionShapeNode2D>& b) {
    b.property("disabled", &CollisionShapeNode2D::is_disabled, &CollisionShapeNode2D::set_disabled);
    b.property("one_way_collision", &CollisionShapeNode2D::is_one_way_collision_enabled,
               &CollisionShapeNode2D::set_one_way_collision);
    b.property("one_way_collision_margin", &CollisionShapeNode2D::get_one_way_collision_margin,
               &CollisionShapeNode2D::set_one_way_collision_margin);
}

void CollisionShape2D::bind(ClassBuilder<CollisionShape2D>& b) {
    b.property("shape", &CollisionShape2D::get_shape, &CollisionShape2D::set_shape).class_name = "Shape2D";
}

CollisionShape2D::~CollisionShape2D() {
    // The shape is shared and may outlive this node, while the connected callback holds a pointer
    // to the node.
    if (shape_ && shape_conn_) shape_->changed.disconnect(shape_conn_);
}

CollisionObject2D* CollisionShapeNode2D::get_collision_object() const {
    return dynamic_cast<CollisionObject2D*>(get_parent());
}

void CollisionShapeNode2D::notify(bool reset) {
    // Under a parent that is not a collision object, a shape node stays silent and has no effect.
    if (auto* o = get_collision_object()) o->shapes_changed(reset);
}

void CollisionShape2D::set_shape(const Ref<Shape2D>& s) {
    // The old shape must be let go before shape_ is replaced, or its later changes would still
    // call this node. A connection id of 0 means not connected.
    if (shape_ && shape_conn_) shape_->changed.disconnect(shape_conn_);
    shape_conn_ = 0;
    shape_ = s;
    // Lets a problem of the new shape be logged even if its message equals the last one.
    last_error_.clear();
    // Editing the shape in place notifies without a reset; replacing it, as below, asks for one.
    if (shape_) shape_conn_ = shape_->changed.connect(this, [this] { notify(); });
    notify(true);
}
void CollisionShapeNode2D::set_disabled(bool d) {
    if (d == disabled_) return;
    disabled_ = d;
    // Asks for a reset only when the shape is being disabled, not when it comes back.
    notify(d);
}
void CollisionShapeNode2D::set_one_way_collision(bool on) {
    if (on == one_way_) return;
    one_way_ = on;
    notify();
}
void CollisionShapeNode2D::set_one_way_collision_margin(double m) {
    // Negative margins become 0, and NaN or infinity becomes the default of 1, so the stored
    // margin is finite and not negative: -3 gives 0.
    one_way_margin_ = std::isfinite(m) ? std::max(0.0, m) : 1.0;
    notify();
}
void CollisionShapeNode2D::set_position(const Vector2& p) {
    Node2D::set_position(p);
    notify();
}
void CollisionShapeNode2D::_enter_tree() {
    notify();
}
void CollisionShapeNode2D::_exit_tree() {
    notify(true);
}

void CollisionShape2D::append_pieces(int index, std::vector<LocalShape>& out) const {
    if (disabled_ || !shape_) return;
    std::vector<geom::Convex> pieces;
    std::string err;
    if (!shape_->get_convex(pieces, err)) {
        // The pieces are gathered anew after changes, so the message is compared with the last one
        // to avoid repeating it in the log. last_error_ is mutable because this method is const.
        if (err != last_error_) {
            push_error("CollisionShape2D " + node_label(this) + ": " + err + "; it collides with nothing");
            last_error_ = err;
        }
        return;
    }
    Transform2D t = get_transform();
    for (const auto& p : pieces) {
        LocalShape ls;
        ls.convex = p.transformed(t);
        // All pieces of one node carry the same index, so a contact names the node and not the
        // piece.
        ls.shape_index = index;
        ls.one_way = one_way_;
        ls.one_way_margin = one_way_margin_;
        // basis_xform leaves out the node's offset, as this is a direction, and normalizing takes
        // out its scale. A node turned by half a circle gets (0, 1).
        ls.one_way_up = t.basis_xform(Vector2(0, -1)).normalized();
        // A piece that is not valid after the transform is left out without a message.
        if (!ls.convex.is_valid()) continue;
        out.push_back(ls);
    }
}

// ---------------------------------------------------------------------------------------------

void CollisionPolygon2D::bind(ClassBuilder<CollisionPolygon2D>& b) {
    b.property("polygon", &CollisionPolygon2D::get_polygon_variant, &CollisionPolygon2D::set_polygon_variant);
    // The names must stay in the order of the BuildMode values.
    b.property("build_mode", &CollisionPolygon2D::get_build_mode, &CollisionPolygon2D::set_build_mode,
               PropertyHint::ENUM, "Solids,Segments");
}

void CollisionPolygon2D::set_polygon(const std::vector<Vector2>& p) {
    polygon_ = p;
    last_error_.clear();
    // The whole outline is replaced, so a reset is asked for even if the points are equal.
    notify(true);
}
void CollisionPolygon2D::set_polygon_variant(const Variant& v) {
    std::vector<Vector2> pts;
    if (!variant_to_points(v, pts)) {
        push_error("CollisionPolygon2D " + node_label(this) +
                   ": polygon must be a list of [x, y] pairs, got " + v.to_string());
        // The conversion may have stored some points before it failed. The node ends up with an
        // empty outline, not with part of one.
        pts.clear();
    }
    set_polygon(pts);
}
void CollisionPolygon2D::set_build_mode(BuildMode m) {
    build_mode_ = m;
    notify(true);
}

void CollisionPolygon2D::append_pieces(int index, std::vector<LocalShape>& out) const {
    // An empty outline is not an error, so a new node without points logs nothing.
    if (disabled_ || polygon_.empty()) return;
    std::vector<geom::Convex> pieces;
    std::string err;
    if (build_mode_ == BuildMode::SEGMENTS) {
        // The last point is not joined to the first: points A, B, C give the segments AB and BC.
        // Writing i + 1 < size() avoids the wrap-around that size() - 1 would have on an unsigned
        // zero.
        for (size_t i = 0; i + 1 < polygon_.size(); ++i) {
            // Edges with a non-finite end or almost no length are passed over, and the rest of the
            // chain still collides.
            if (!polygon_[i].is_finite() || !polygon_[i + 1].is_finite() ||
                (polygon_[i] - polygon_[i + 1]).is_zero_approx())
                continue;
            geom::Convex c;
            c.pts[0] = polygon_[i];
            c.pts[1] = polygon_[i + 1];
            // A piece with two points stands for a segment.
            c.count = 2;
            pieces.push_back(c);
        }
        // Reached by a single point too, which has no edge at all.
        if (pieces.empty())
            err = "segment chain of " + std::to_string(polygon_.size()) + " points has no length";
    } else if (!geom::decompose_polygon(polygon_.data(), int(polygon_.size()), pieces)) {
        // A solid outline is taken whole or not at all: if it cannot be cut into convex pieces,
        // none are used.
        err = "polygon of " + std::to_string(polygon_.size()) + " points has no area or crossing edges";
    }
    if (!err.empty()) {
        if (err != last_error_) {
            push_error("CollisionPolygon2D " + node_label(this) + ": " + err + "; it collides with nothing");
            last_error_ = err;
        }
        return;
    }
    Transform2D t = get_transform();
    // From here on the pieces are handled as in CollisionShape2D::append_pieces, so a change to
    // LocalShape has to be made in both places.
    for (const auto& p : pieces) {
        LocalShape ls;
        ls.convex = p.transformed(t);
        ls.shape_index = index;
        ls.one_way = one_way_;
        ls.one_way_margin = one_way_margin_;
        ls.one_way_up = t.basis_xform(Vector2(0, -1)).normalized();
        if (ls.convex.is_valid()) out.push_back(ls);
    }
}

}  // namespace eng
