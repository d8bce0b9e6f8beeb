// Camera2D: the view of the viewport it is in. The current camera of a viewport decides its
// canvas transform: the view is centred on the camera (or has it at its top-left corner),
// kept inside the limits, then moved by offset, and zoomed.
#pragma once

#include "engine/core/node2d.h"

namespace eng {

class Viewport;

class Camera2D : public Node2D {
    ENG_CLASS(Camera2D, Node2D)
public:
    enum class AnchorMode { FIXED_TOP_LEFT, DRAG_CENTER };
    static void bind(ClassBuilder<Camera2D>& b);

    Vector2 offset;
    Vector2 zoom{1.0, 1.0};
    AnchorMode anchor_mode = AnchorMode::DRAG_CENTER;
    int limit_left = -10000000;
    int limit_top = -10000000;
    int limit_right = 10000000;
    int limit_bottom = 10000000;
    bool limit_enabled = true;
    // With smoothing the view glides towards the camera's position each frame, covering
    // speed × delta of the remaining distance (limits apply after the glide).
    bool position_smoothing_enabled = false;
    double position_smoothing_speed = 5.0;
    // Puts the view at the camera's position at once (after a teleport).
    void reset_smoothing();

    // Whether the camera may be current.
    bool is_enabled() const { return enabled_; }
    // An enabled camera entering a viewport without a current camera becomes current.
    void set_enabled(bool e);
    // Makes this the current camera of its viewport (enabled cameras only).
    void make_current();
    // Whether its viewport shows through this camera.
    bool is_current() const;

    // The view rectangle in world coordinates for a viewport of the given size.
    Rect2 get_view_rect(const Vector2& viewport_size) const;
    // Centre of what the camera shows, after limits and offset.
    Vector2 get_screen_center_position() const;
    // Where the camera wants to look before limits (its position).
    Vector2 get_target_position() const { return get_global_position(); }
    // World to viewport pixels for a viewport of the given size.
    Transform2D get_canvas_transform_for(const Vector2& viewport_size) const;

    void _enter_tree() override;
    void _exit_tree() override;
    void _ready() override;
    void _process(double delta) override;

private:
    bool enabled_ = true;
    ObjectRef<Viewport> viewport_;
    Vector2 smoothed_;
    bool smoothed_valid_ = false;
    // The position the view follows: the camera's own, or the glide towards it.
    Vector2 followed_position() const;
    // Size of the viewport the camera is in.
    Vector2 viewport_size() const;
};

}  // namespace eng
