// CanvasItem (anything drawn: visibility, modulation, z order, visibility layers) and Node2D
// (a position, rotation, scale and skew relative to the parent canvas item). The renderer
// draws canvas items; physics bodies and areas are Node2Ds.
#pragma once

#include "engine/core/node.h"

namespace eng {

class Canvas;

class CanvasItem : public Node {
    ENG_CLASS(CanvasItem, Node)
public:
    CanvasItem* as_canvas_item() override { return this; }
    static void bind(ClassBuilder<CanvasItem>& b);

    Signal<> visibility_changed;

    bool is_visible() const { return visible_; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible and every canvas item above it visible too.
    bool is_visible_in_tree() const;

    Color modulate;       // applies to this item and its children
    Color self_modulate;  // applies to this item only
    int z_index = 0;
    bool z_as_relative = true;
    bool show_behind_parent = false;
    bool top_level = false;           // ignores the parent's transform
    uint32_t visibility_layer = 1;    // drawn only by viewports whose cull mask shares a bit with it and every parent
    // Product of the modulate of this item and every canvas item above it.
    Color get_modulate_in_tree() const;
    // z index after adding the parents' when relative, clamped to ±4096.
    int get_effective_z_index() const;

    // Transform relative to the parent canvas item, and relative to the canvas.
    virtual Transform2D get_transform() const { return Transform2D(); }
    Transform2D get_global_transform() const;
    // The nearest canvas item above this one, or null when the chain stops (a plain Node or a
    // canvas layer in between, or top_level).
    CanvasItem* get_parent_item() const;

    // Kept for callers that ask for a redraw; every frame is drawn whole.
    void queue_redraw() {}
    // Draws this item (not its children) in its own coordinates; the renderer calls it with
    // the item's global transform and modulation already set on the canvas.
    virtual void _draw(Canvas& /*canvas*/) {}

private:
    bool visible_ = true;
};

class Node2D : public CanvasItem {
    ENG_CLASS(Node2D, CanvasItem)
public:
    static void bind(ClassBuilder<Node2D>& b);

    Vector2 get_position() const { return position_; }
    virtual void set_position(const Vector2& p) { position_ = p; }
    double get_rotation() const { return rotation_; }
    void set_rotation(double r) { rotation_ = r; }
    double get_rotation_degrees() const { return rad_to_deg(rotation_); }
    void set_rotation_degrees(double d) { rotation_ = deg_to_rad(d); }
    Vector2 get_scale() const { return scale_; }
    void set_scale(const Vector2& s) { scale_ = s; }
    double get_skew() const { return skew_; }
    void set_skew(double s) { skew_ = s; }

    Transform2D get_transform() const override { return Transform2D::make(position_, rotation_, scale_, skew_); }
    void set_transform(const Transform2D& t);
    Vector2 get_global_position() const { return get_global_transform().origin; }
    void set_global_position(const Vector2& p);
    double get_global_rotation() const { return get_global_transform().get_rotation(); }
    void set_global_rotation(double r);
    Vector2 get_global_scale() const { return get_global_transform().get_scale(); }
    void set_global_transform(const Transform2D& t);

    void translate(const Vector2& by) { set_position(position_ + by); }
    void global_translate(const Vector2& by) { set_global_position(get_global_position() + by); }
    void rotate(double by) { rotation_ += by; }
    Vector2 to_local(const Vector2& global_point) const { return get_global_transform().xform_inv(global_point); }
    Vector2 to_global(const Vector2& local_point) const { return get_global_transform().xform(local_point); }
    void look_at(const Vector2& point);

private:
    Vector2 position_;
    double rotation_ = 0.0;
    Vector2 scale_{1.0, 1.0};
    double skew_ = 0.0;
};

}  // namespace eng
