/*
 * Works out how a layer's own transform combines with the viewport's canvas transform, and signals
 * when the layer is shown or hidden.
 */
#include "engine/render/canvas_layer.h"

namespace eng {

ENG_REGISTER(CanvasLayer)

void CanvasLayer::bind(ClassBuilder<CanvasLayer>& b) {
    b.property("layer", &CanvasLayer::layer, PropertyHint::RANGE, "-128,128");
    b.property("visible", &CanvasLayer::is_visible, &CanvasLayer::set_visible);
    b.property("offset", &CanvasLayer::offset);
    b.property("rotation", &CanvasLayer::rotation);
    b.property("scale", &CanvasLayer::scale);
    b.property("follow_viewport_enabled", &CanvasLayer::follow_viewport_enabled);
    b.property("follow_viewport_scale", &CanvasLayer::follow_viewport_scale);
    b.signal("visibility_changed", &CanvasLayer::visibility_changed);
    b.method("show", &CanvasLayer::show);
    b.method("hide", &CanvasLayer::hide);
}

void CanvasLayer::set_visible(bool v) {
    // Setting the current value again emits nothing, so listeners hear real changes only.
    if (v == visible_) return;
    visible_ = v;
    visibility_changed.emit();
}

Transform2D CanvasLayer::get_final_transform(const Transform2D& canvas_transform) const {
    if (!follow_viewport_enabled) return get_transform();
    Transform2D follow = canvas_transform;
    // Only the two axis vectors are scaled, not the origin: at 0.5 the camera's zoom is halved
    // while its translation still applies in full.
    if (follow_viewport_scale != 1.0) {
        follow.x *= follow_viewport_scale;
        follow.y *= follow_viewport_scale;
    }
    // The right-hand transform acts first, so points go through the camera, then through the
    // layer's offset, rotation and scale.
    return get_transform() * follow;
}

}  // namespace eng
