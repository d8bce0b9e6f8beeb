/*
 * Computes which part of the level a viewport shows and the transform that draws it. On entering
 * the tree the camera registers with its viewport; each frame _process updates smoothed_, and
 * get_view_rect turns the followed position, zoom, limits and offset into a rectangle. The canvas
 * transform and the view given to on-screen notifiers both come from that rectangle, so they agree
 * on what is visible.
 */
#include "engine/render/camera2d.h"

#include <algorithm>

#include "engine/physics/physics_space.h"
#include "engine/render/viewport.h"

namespace eng {

ENG_REGISTER(Camera2D)

namespace {
// On-screen notifiers see what the current camera of their viewport shows (the whole viewport
// when it has no camera).
const bool notifier_view_installed = [] {
    PhysicsSpace::set_view_provider([](const Node* node, Rect2& view) {
        auto* vp = node ? dynamic_cast<Viewport*>(node->get_viewport_node()) : nullptr;
        // False tells the caller that view was not filled in, for a null node or one outside a
        // viewport.
        if (!vp) return false;
        Camera2D* cam = vp->get_camera_2d();
        view = cam ? cam->get_view_rect(vp->get_visible_rect().size) : vp->get_visible_rect();
        return true;
    });
    return true;
}();
}  // namespace

void Camera2D::bind(ClassBuilder<Camera2D>& b) {
    b.property("offset", &Camera2D::offset);
    b.property("zoom", &Camera2D::zoom);
    b.property("anchor_mode", &Camera2D::anchor_mode, PropertyHint::ENUM, "Fixed TopLeft,Drag Center");
    b.property("enabled", &Camera2D::is_enabled, &Camera2D::set_enabled);
    b.property("limit_left", &Camera2D::limit_left);
    b.property("limit_top", &Camera2D::limit_top);
    b.property("limit_right", &Camera2D::limit_right);
    b.property("limit_bottom", &Camera2D::limit_bottom);
    b.property("limit_enabled", &Camera2D::limit_enabled);
    b.property("position_smoothing_enabled", &Camera2D::position_smoothing_enabled);
    b.property("position_smoothing_speed", &Camera2D::position_smoothing_speed);
    b.method("reset_smoothing", &Camera2D::reset_smoothing);
    b.method("make_current", &Camera2D::make_current);
    b.method("is_current", &Camera2D::is_current);
    b.method("get_screen_center_position", &Camera2D::get_screen_center_position);
    b.method("get_target_position", &Camera2D::get_target_position);
}

void Camera2D::_enter_tree() {
    viewport_ = dynamic_cast<Viewport*>(get_viewport_node());
    if (viewport_) viewport_->camera_entered(this);
}

void Camera2D::_exit_tree() {
    if (viewport_) viewport_->camera_exited(this);
    viewport_.reset();
}

void Camera2D::_ready() { set_process(true); }

void Camera2D::_process(double delta) {
    Vector2 target = get_global_position();
    // While smoothing is off, smoothed_ keeps up with the camera, so switching it on glides from
    // the current place. The first frame jumps, as there is no earlier position to glide from.
    if (!position_smoothing_enabled || !smoothed_valid_) {
        smoothed_ = target;
        smoothed_valid_ = true;
        return;
    }
    // Speed 5 and delta 0.1 give 0.5, half the remaining distance. The upper bound stops a long
    // frame from overshooting: delta 0.5 would give 2.5.
    double k = std::clamp(position_smoothing_speed * delta, 0.0, 1.0);
    smoothed_ = smoothed_ + (target - smoothed_) * k;
}

void Camera2D::reset_smoothing() {
    smoothed_ = get_global_position();
    smoothed_valid_ = true;
}

Vector2 Camera2D::followed_position() const {
    // Until the first _process or reset_smoothing, smoothed_ holds no real position, so the
    // camera's own is used.
    return position_smoothing_enabled && smoothed_valid_ ? smoothed_ : get_global_position();
}

void Camera2D::set_enabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (!viewport_) return;
    // Re-registering lets the viewport pick its current camera again.
    viewport_->camera_exited(this);
    viewport_->camera_entered(this);
}

void Camera2D::make_current() {
    if (!enabled_) return;
    if (viewport_) viewport_->make_camera_current(this);
}

bool Camera2D::is_current() const { return viewport_ && viewport_->get_camera_2d() == this; }

// The view's size in canvas units: a viewport that scales its drawing (per-element scaling)
// shows less of the level than its pixel size.
Vector2 Camera2D::viewport_size() const {
    if (viewport_) return viewport_->get_visible_rect().size;
    // Gives get_screen_center_position a size to work with while the camera is in no viewport.
    return Vector2(256, 240);
}

Rect2 Camera2D::get_view_rect(const Vector2& vs) const {
    // A zero zoom counts as 1 on that axis to avoid dividing by zero. get_canvas_transform_for
    // repeats this rule, and the two must match.
    Vector2 z(zoom.x == 0 ? 1 : zoom.x, zoom.y == 0 ? 1 : zoom.y);
    // Zoom 2 in a 320 wide viewport shows 160 units.
    Vector2 size = vs / z;
    Vector2 pos = followed_position();
    Rect2 r(anchor_mode == AnchorMode::DRAG_CENTER ? pos - size * 0.5 : pos, size);
    if (limit_enabled) {
        // The right and bottom limits first, so that a view wider than the limits shows the
        // left (top) limit.
        if (r.end().x > limit_right) r.position.x = limit_right - r.size.x;
        if (r.position.x < limit_left) r.position.x = limit_left;
        if (r.end().y > limit_bottom) r.position.y = limit_bottom - r.size.y;
        if (r.position.y < limit_top) r.position.y = limit_top;
    }
    // Added after the limits, so an offset can move the view beyond them.
    r.position += offset;
    return r;
}

Vector2 Camera2D::get_screen_center_position() const { return get_view_rect(viewport_size()).get_center(); }

Transform2D Camera2D::get_canvas_transform_for(const Vector2& vs) const {
    Rect2 r = get_view_rect(vs);
    Vector2 z(zoom.x == 0 ? 1 : zoom.x, zoom.y == 0 ? 1 : zoom.y);
    // Puts the view's top-left corner at pixel 0: with the view at x 50 and zoom 2 the origin is
    // -100, and 50 * 2 - 100 = 0.
    return Transform2D(Vector2(z.x, 0), Vector2(0, z.y), -r.position * z);
}

}  // namespace eng
