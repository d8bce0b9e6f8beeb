// The player's camera logic: scrolls forward with the player, backward only where the level
// allows it, vertically within a dead zone, and never shows anything left of x = -256, right of
// the current right limit, above the level's top or below y = 32. The handler is a child of
// the player; its own x position is a lag of up to SCROLL_DIFFERENCE px. W and H are the size
// of the game picture.
#pragma once

#include "engine/core/node2d.h"
#include "engine/core/task.h"
#include "engine/render/camera2d.h"

namespace kestrin {

class Player;

class CameraHandler : public eng::Node2D {
    ENG_CLASS(CameraHandler, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<CameraHandler>& b);
    CameraHandler();

    static constexpr double SCROLL_DIFFERENCE = 48.0;

    eng::ObjectRef<eng::Camera2D> camera;
    eng::ObjectRef<eng::Node2D> camera_center_joint;
    eng::Vector2 camera_position;
    eng::Vector2 camera_offset{8, 0};
    int camera_right_limit = 9999999;
    eng::Vector2 last_position;
    bool can_scroll_left = true;
    bool can_scroll_right = true;
    bool can_diff = true;
    bool sp_scrolling = false;
    static inline bool cam_locked = false;
    static inline bool sp_screen_scroll = false;

    // camera_position at the handler, plus the offset, clamped; the camera goes there.
    void recenter_camera();
    // Puts CameraCenterJoint at the centre of the view and the walls W/2 to either side.
    void update_camera_barriers();
    // The clamps: left edge -256, right edge the limit, top the level's top, bottom y = 32.
    void do_limits();
    // Flip-screen mode: starts a move of the view by W - 32 px toward the player when the
    // player is more than W/2 - 16 px from the view's centre.
    void flip_screen_check();
    // One flip toward dir (ignored while one runs); the game is paused meanwhile.
    void flip_screen(int dir);
    // The camera jumps to `from` and slides back to its place over `seconds`.
    void glide_from(const eng::Vector2& from, double seconds);
    // Size of the game picture (W, H).
    eng::Vector2 picture_size() const;

    void _enter_tree() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;

private:
    Player* player() const;
    void camera_step(double delta);
    void horizontal(double delta, double speed, int dir);
    void vertical();
    void look_ahead(double speed, int dir);
    void place_camera();
    eng::Task flip(int dir);
    eng::Vector2 glide_;
    double glide_left_ = 0.0, glide_time_ = 0.0;
};

// A marker that sets the camera's right limit to its x when it enters the tree.
class CameraRightLimit : public eng::Node2D {
    ENG_CLASS(CameraRightLimit, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<CameraRightLimit>& b);
    bool reset_on_delete = true;
    bool lock_camera = false;
    void apply_camera_limit();
    // For every player: no limit, following unlocked, the camera slid back to its place.
    void return_camera_to_normal();
    void on_screen_entered();
    void _enter_tree() override;
    void _exit_tree() override;
};

}  // namespace kestrin
