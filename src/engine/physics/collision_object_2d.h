// CollisionObject2D: the base of bodies and areas. Its shapes are its direct children of type
// CollisionShape2D and CollisionPolygon2D, in child order (the shape index of a contact).
//
// Collision layers and masks are 32-bit sets: a moving body stops at what is on a layer in its
// mask; an area reports what is on a layer in its mask. Changes of shapes, layers, masks,
// one-way flags and `disabled` made during a physics tick take effect at the end of that tick
// (after area overlaps were recomputed), so the whole tick sees one consistent world; changes
// made outside a tick take effect at once (at the latest when the next tick begins). A shape
// node turned or scaled by code counts as a change of shape; it is noticed when the tick ends
// (or begins), since rotation and scale setters do not notify.
#pragma once

#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/physics/geometry.h"
#include "engine/physics/shape_2d.h"

namespace eng {

class PhysicsSpace;

// One convex piece of an object's shapes, in the object's own coordinates.
struct LocalShape {
    geom::Convex convex;
    int shape_index = 0;  // index of the CollisionShape2D/CollisionPolygon2D child
    bool one_way = false;
    double one_way_margin = 1.0;
    Vector2 one_way_up{0, -1};  // in the object's coordinates
};

class CollisionObject2D : public Node2D {
    ENG_CLASS(CollisionObject2D, Node2D)
public:
    enum class Kind : uint8_t { STATIC, ANIMATABLE, CHARACTER, AREA };
    static void bind(ClassBuilder<CollisionObject2D>& b);
    ~CollisionObject2D() override;

    // What kind of object the space treats this as.
    virtual Kind physics_kind() const = 0;

    // The layers this object is on.
    uint32_t get_collision_layer() const { return layer_; }
    void set_collision_layer(uint32_t l);
    // The layers this object collides with (bodies) or detects (areas).
    uint32_t get_collision_mask() const { return mask_; }
    // Non-zero: only bodies on one of these layers collide with this object. The screen-edge
    // walls hold the player in view; every other body on the same layer passes through them.
    uint32_t get_blocks_only_layer() const { return blocks_only_; }
    void set_blocks_only_layer(uint32_t l);
    void set_collision_mask(uint32_t m);
    // Layer numbers count from 1 to 32.
    bool get_collision_layer_value(int layer) const;
    void set_collision_layer_value(int layer, bool on);
    bool get_collision_mask_value(int layer) const;
    void set_collision_mask_value(int layer, bool on);

    // The space this object is registered in (null outside the tree).
    PhysicsSpace* get_space() const { return space_; }
    // Gathers the object's enabled shapes in its own coordinates; reports degenerate shapes.
    void collect_shapes(std::vector<LocalShape>& out) const;
    // Called by the shape children when they change; applied at the end of the tick.
    void shapes_changed(bool reset_overlaps = false);

    // Moving the object moves its shapes (see PhysicsSpace::object_moved).
    void set_position(const Vector2& p) override;
    // Joins the tree's physics space / leaves it.
    void _enter_tree() override;
    void _exit_tree() override;

protected:
    // A reparented object's shapes follow it.
    void _tree_transform_changed() override;

private:
    uint32_t layer_ = 1;
    uint32_t mask_ = 1;
    uint32_t blocks_only_ = 0;
    PhysicsSpace* space_ = nullptr;
};

// What both shape nodes share: the switches every shape has, and telling the parent object
// whenever the shape moves, changes or comes and goes.
class CollisionShapeNode2D : public Node2D {
    ENG_CLASS(CollisionShapeNode2D, Node2D)
public:
    static void bind(ClassBuilder<CollisionShapeNode2D>& b);

    // A disabled shape collides with nothing and leaves every area it was in.
    bool is_disabled() const { return disabled_; }
    void set_disabled(bool d);
    // A one-way shape only stops bodies coming down onto it along its own down direction.
    bool is_one_way_collision_enabled() const { return one_way_; }
    void set_one_way_collision(bool on);
    // How deep a body may already be in a one-way shape and still be stopped by it.
    double get_one_way_collision_margin() const { return one_way_margin_; }
    void set_one_way_collision_margin(double m);

    // Moving the shape node moves the shape within its object.
    void set_position(const Vector2& p) override;
    // Entering or leaving the tree updates the parent object's shapes.
    void _enter_tree() override;
    void _exit_tree() override;

    // The parent collision object, if any.
    CollisionObject2D* get_collision_object() const;
    // Appends this node's pieces in the parent's coordinates (nothing here; each kind of
    // shape node gives its own).
    virtual void append_pieces(int /*index*/, std::vector<LocalShape>& /*out*/) const {}

protected:
    bool disabled_ = false;
    bool one_way_ = false;
    double one_way_margin_ = 1.0;
    // The last degenerate-shape message, so it is logged once.
    mutable std::string last_error_;
    void notify(bool reset = false);
};

class CollisionShape2D : public CollisionShapeNode2D {
    ENG_CLASS(CollisionShape2D, CollisionShapeNode2D)
public:
    static void bind(ClassBuilder<CollisionShape2D>& b);
    ~CollisionShape2D() override;

    // The shape resource (shared; changing it updates every owner).
    const Ref<Shape2D>& get_shape() const { return shape_; }
    void set_shape(const Ref<Shape2D>& s);

    // Appends this shape's pieces in the parent's coordinates; logs a degenerate shape once.
    void append_pieces(int index, std::vector<LocalShape>& out) const override;

private:
    Ref<Shape2D> shape_;
    uint64_t shape_conn_ = 0;
};

class CollisionPolygon2D : public CollisionShapeNode2D {
    ENG_CLASS(CollisionPolygon2D, CollisionShapeNode2D)
public:
    enum class BuildMode { SOLIDS, SEGMENTS };
    static void bind(ClassBuilder<CollisionPolygon2D>& b);

    // The outline in the node's coordinates; concave outlines are cut into convex pieces.
    const std::vector<Vector2>& get_polygon() const { return polygon_; }
    void set_polygon(const std::vector<Vector2>& p);
    // Scene-file form of the outline (see ConvexPolygonShape2D::set_points_variant).
    Variant get_polygon_variant() const { return points_to_variant(polygon_); }
    void set_polygon_variant(const Variant& v);
    // SOLIDS: the filled outline; SEGMENTS: its edges as thin segments (an open chain).
    BuildMode get_build_mode() const { return build_mode_; }
    void set_build_mode(BuildMode m);

    // Appends the polygon's pieces in the parent's coordinates; logs a bad outline once.
    void append_pieces(int index, std::vector<LocalShape>& out) const override;

private:
    std::vector<Vector2> polygon_;
    BuildMode build_mode_ = BuildMode::SOLIDS;
};

}  // namespace eng
