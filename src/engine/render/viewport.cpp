/*
 * Holds a viewport's size, its world, its current camera and the canvas transform that follows
 * from them. Cameras announce themselves through camera_entered and camera_exited, and the
 * viewport keeps one as current. get_canvas_transform asks that camera first and falls back to the
 * viewport's own transform when there is none. A viewport has a world from construction on, and
 * ViewportTexture lets its picture be used as a texture.
 */
#include "engine/render/viewport.h"

#include <algorithm>

#include "engine/core/node2d.h"
#include "engine/render/camera2d.h"
#include "engine/render/renderer.h"

namespace eng {

ENG_REGISTER(World2D)
ENG_REGISTER(ViewportTexture)
ENG_REGISTER(Viewport)
ENG_REGISTER(SubViewport)

void World2D::set_owner_viewport(Viewport* v) { owner_ = v; }

ViewportTexture::ViewportTexture(Viewport* vp) : viewport_(vp) {}
Viewport* ViewportTexture::get_viewport() const { return viewport_.get(); }
int ViewportTexture::get_width() const { return viewport_ ? viewport_->get_picture().width : 0; }
int ViewportTexture::get_height() const { return viewport_ ? viewport_->get_picture().height : 0; }
// Returns a reference, so without a viewport it needs an image that outlives the call; one shared
// empty image serves.
const Image& ViewportTexture::get_image() const {
    static const Image empty;
    return viewport_ ? viewport_->get_picture() : empty;
}
Rect2i ViewportTexture::get_region() const { return Rect2i(0, 0, get_width(), get_height()); }

void Viewport::bind(ClassBuilder<Viewport>& b) {
    b.property("size", &Viewport::get_size, &Viewport::set_size);
    b.property("transparent_bg", &Viewport::transparent_bg);
    b.property("clear_colour", &Viewport::clear_colour);
    b.property("canvas_cull_mask", &Viewport::canvas_cull_mask, PropertyHint::FLAGS);
    b.property("snap_2d_transforms_to_pixel", &Viewport::snap_2d_transforms_to_pixel);
    b.signal("size_changed", &Viewport::size_changed);
    b.method("get_visible_rect", &Viewport::get_visible_rect);
    b.method("get_camera_2d", &Viewport::get_camera_2d);
    b.method("get_texture", &Viewport::get_texture);
    b.method("get_world_2d", &Viewport::get_world_2d);
    b.method("set_world_2d", &Viewport::set_world_2d);
}

Viewport::Viewport() {
    world_ = std::make_shared<World2D>();
    world_->set_owner_viewport(this);
}

Viewport::~Viewport() = default;

Rect2 Viewport::get_visible_rect() const {
    Vector2 scale = global_canvas_transform.get_scale();
    // A scale near zero counts as 1 to keep the division below finite, and the sign is dropped so
    // a mirrored canvas keeps a positive size. A 1280 × 720 viewport scaled by 2 shows 640 × 360.
    double sx = std::abs(scale.x) > 1e-9 ? std::abs(scale.x) : 1.0;
    double sy = std::abs(scale.y) > 1e-9 ? std::abs(scale.y) : 1.0;
    return Rect2(0, 0, size_.x / sx, size_.y / sy);
}

void Viewport::set_size(const Vector2i& s) {
    // Compared after clamping, so asking for a width of 20000 when it is already 16384 is no
    // change and emits nothing.
    Vector2i c(std::clamp(s.x, 0, 16384), std::clamp(s.y, 0, 16384));
    if (c == size_) return;
    size_ = c;
    size_changed.emit();
}

void Viewport::set_world_2d(const Ref<World2D>& w) {
    if (w) {
        world_ = w;
        // A shared world keeps the owner it already has; only an unowned one takes this viewport.
        if (!w->get_owner_viewport()) w->set_owner_viewport(this);
    } else {
        world_ = std::make_shared<World2D>();
        world_->set_owner_viewport(this);
    }
}

Ref<ViewportTexture> Viewport::get_texture() {
    // Created on first use and kept, so later calls return the same texture.
    if (!texture_) texture_ = std::make_shared<ViewportTexture>(this);
    return texture_;
}

Camera2D* Viewport::get_camera_2d() const { return current_camera_.get(); }

void Viewport::camera_entered(Camera2D* c) {
    // Removing the camera before adding it keeps it in the list once, even if it enters twice;
    // empty handles are dropped in the same pass.
    cameras_.erase(std::remove_if(cameras_.begin(), cameras_.end(), [&](auto& r) { return !r || r.get() == c; }),
                   cameras_.end());
    cameras_.push_back(c);
    // An entering camera does not displace the current one.
    if (!current_camera_ && c->is_enabled()) current_camera_ = c;
}

void Viewport::camera_exited(Camera2D* c) {
    cameras_.erase(std::remove_if(cameras_.begin(), cameras_.end(), [&](auto& r) { return !r || r.get() == c; }),
                   cameras_.end());
    // Comes after the removal above, so the leaving camera cannot be chosen again. cameras_ is in
    // order of entry, so the earliest enabled one wins; with none, canvas_transform applies.
    if (current_camera_.get() == c || !current_camera_) {
        current_camera_.reset();
        // The first enabled camera left takes over.
        for (auto& r : cameras_)
            if (r && r->is_enabled()) {
                current_camera_ = r.get();
                break;
            }
    }
}

void Viewport::make_camera_current(Camera2D* c) { current_camera_ = c; }

Transform2D Viewport::get_canvas_transform() const {
    if (Camera2D* cam = get_camera_2d()) return cam->get_canvas_transform_for(get_visible_rect().size);
    return canvas_transform;
}

// The canvas point seen at the viewport's top left corner: if the transform moves the canvas by
// (-100, -50), the result is (100, 50).
Vector2 Viewport::get_screen_offset() const { return get_canvas_transform().affine_inverse().xform(Vector2()); }

void SubViewport::bind(ClassBuilder<SubViewport>& b) {
    b.property("render_target_update_mode", &SubViewport::render_target_update_mode, PropertyHint::ENUM,
               "Disabled,Once,When Visible,When Parent Visible,Always");
}

bool SubViewport::wants_update() const {
    switch (render_target_update_mode) {
        case UpdateMode::DISABLED: return false;
        case UpdateMode::ONCE:
        case UpdateMode::ALWAYS: return true;
        case UpdateMode::WHEN_VISIBLE:
        case UpdateMode::WHEN_PARENT_VISIBLE: {
            // With no parent, or one that is not a CanvasItem, there is no visibility to ask
            // about, and the answer is yes.
            auto* parent = dynamic_cast<CanvasItem*>(get_parent());
            return !parent || parent->is_visible_in_tree();
        }
    }
    return false;
}

}  // namespace eng
