// CanvasLayer: a separate drawing layer with its own transform. Layers are drawn in order of
// `layer` (the viewport's own canvas is layer 0), then in tree order; inside a layer, items
// are drawn by z index, then tree order. A layer does not move with the camera unless it
// follows the viewport.
#pragma once

#include "engine/core/node.h"

namespace eng {

class CanvasLayer : public Node {
    ENG_CLASS(CanvasLayer, Node)
public:
    static void bind(ClassBuilder<CanvasLayer>& b);

    Signal<> visibility_changed;

    int layer = 1;
    Vector2 offset;
    double rotation = 0.0;
    Vector2 scale{1.0, 1.0};
    bool follow_viewport_enabled = false;  // the camera's transform applies as well
    double follow_viewport_scale = 1.0;

    // Whether the layer is drawn.
    bool is_visible() const { return visible_; }
    // Shows or hides the whole layer; emits visibility_changed.
    void set_visible(bool v);
    // Shows the layer.
    void show() { set_visible(true); }
    // Hides the layer.
    void hide() { set_visible(false); }
    // The layer's own transform from offset, rotation and scale.
    Transform2D get_transform() const { return Transform2D::make(offset, rotation, scale); }
    // The layer's transform to viewport pixels given the viewport's canvas transform.
    Transform2D get_final_transform(const Transform2D& canvas_transform) const;

private:
    bool visible_ = true;
};

}  // namespace eng
