/*
 * Scrolls the level camera after the player. The handler is a child of the player, and its own
 * global position is the point followed; camera_position is a separate point that chases it. Each
 * physics step picks one path (height only, screen flip, or smooth scroll), then clamps to the
 * level bounds and places the camera. CameraRightLimit nodes steer this from the level through two
 * shared values, the player's right limit and cam_locked.
 */
#include "player/camera_handler.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/render/viewport.h"
#include "level/level.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(CameraHandler)
ENG_REGISTER(CameraRightLimit)

void CameraHandler::bind(ClassBuilder<CameraHandler>& b) {
    b.property("camera", &CameraHandler::camera);
    b.property("camera_center_joint", &CameraHandler::camera_center_joint);
    b.property("camera_offset", &CameraHandler::camera_offset);
    b.property("can_diff", &CameraHandler::can_diff);
    b.method("recenter_camera", &CameraHandler::recenter_camera);
    b.method("update_camera_barriers", &CameraHandler::update_camera_barriers);
}

CameraHandler::CameraHandler() { set_physics_process(true); }

Player* CameraHandler::player() const { return dynamic_cast<Player*>(get_parent()); }

Vector2 CameraHandler::picture_size() const {
    Global* g = Global::get();
    Node* vp = g ? g->get_game_viewport() : nullptr;
    if (!vp) vp = get_viewport_node();
    // A viewport that scales everything it draws (a large window) shows fewer level pixels.
    if (auto* v = dynamic_cast<Viewport*>(vp)) return v->get_visible_rect().size;
    return Vector2(256, 240);
}

// Starts the displacement at zero, so the first step does not read the spawn position as motion.
void CameraHandler::_enter_tree() { last_position = get_global_position(); }

// The lock is shared by the class, so it is cleared here to keep it from holding the next
// handler's camera.
void CameraHandler::_exit_tree() { cam_locked = false; }

void CameraHandler::_physics_process(double delta) {
    sp_screen_scroll = Settings::get_int("visuals", "ktrq_scroll") > 0;
    if (glide_left_ > 0.0) glide_left_ -= delta;
    camera_step(delta);
    // Stored after the step, which measures motion against the old value. It also takes in any
    // shift horizontal() gave the handler, so that shift does not count as motion in the next
    // step.
    last_position = get_global_position();
}

void CameraHandler::camera_step(double delta) {
    Player* p = player();
    can_scroll_left = camera_position.x + camera_offset.x > -255.0;
    can_scroll_right = camera_position.x + camera_offset.x < camera_right_limit - 1.0;
    StateMachine* sm = p ? p->states() : nullptr;
    // In these states the camera keeps its x and follows only in height, even while cam_locked is
    // set, since this comes before the lock test.
    if (sm && (sm->is_state("Pipe") || sm->is_state("Climb") || sm->is_state("FlagPole"))) {
        vertical();
        do_limits();
        place_camera();
        return;
    }
    if (!cam_locked && sp_screen_scroll) {
        flip_screen_check();
    } else if (!cam_locked) {
        Vector2 disp = get_global_position() - last_position;
        double speed = delta > 0.0 ? disp.x / delta : 0.0;
        int dir = int(sign(disp.x));
        // A wall's normal points away from it, so a player facing right (1) into a wall with
        // normal -1 matches here. Zeroing the motion keeps the camera from scrolling while the
        // player only pushes.
        if (p && p->is_on_wall() && p->direction == -int(sign(p->get_wall_normal().x)) &&
            p->get_wall_normal().x != 0.0) {
            speed = 0.0;
            dir = 0;
        }
        horizontal(delta, speed, dir);
        vertical();
        look_ahead(speed, dir);
    }
    do_limits();
    place_camera();
    update_camera_barriers();
}

// The camera moves only once the followed point has passed it in the direction of travel. A gap of
// 4 or more is kept by adding the same displacement: with the camera at 100 and the point going
// from 108 to 110, the camera goes to 102 and stays 8 behind. A smaller gap is closed at once.
void CameraHandler::horizontal(double delta, double speed, int dir) {
    Vector2 pos = get_global_position();
    Vector2 disp = pos - last_position;
    Level* level = Level::current();
    if (dir > 0 && can_scroll_right) {
        if (pos.x >= camera_position.x) {
            if (pos.x - camera_position.x >= 4.0)
                camera_position.x += disp.x;
            else
                camera_position.x = pos.x;
        }
    } else if (dir < 0 && can_scroll_left && level && level->can_backscroll) {
        if (pos.x <= camera_position.x) {
            if (camera_position.x - pos.x >= 4.0)
                camera_position.x += disp.x;
            else
                camera_position.x = pos.x;
        }
    }
    Vector2 lag = get_position();
    if (!can_diff) {
        set_position(Vector2(0, lag.y));
        return;
    }
    // The handler's local x is a lead over the player. It grows, up to SCROLL_DIFFERENCE, while
    // the point is left of the camera, so scrolling resumes before the player is back at the
    // centre. Past the camera it shrinks by at least 30 pixels a second, or 40 at speed 92, which
    // lets the player drift back to the centre.
    if (pos.x >= camera_position.x)
        lag.x = move_toward(lag.x, 0.0, delta * std::max(30.0, std::abs(speed) / 2.3));
    else
        lag.x = std::max(lag.x, std::min(camera_position.x - pos.x, SCROLL_DIFFERENCE));
    set_position(lag);
}

void CameraHandler::vertical() {
    Player* p = player();
    Vector2 pos = get_global_position();
    // Up is negative y. On the floor the camera rises 3 pixels a step; this test comes first so
    // that a high landing eases instead of jumping. In the air it waits for a 64-pixel gap, so
    // from 0 a point at -70 pulls it to -6. Downward the slack is 32.
    if (pos.y < camera_position.y && p && p->is_on_floor())
        camera_position.y = move_toward(camera_position.y, pos.y, 3.0);
    else if (pos.y < camera_position.y - 64.0)
        camera_position.y = pos.y + 64.0;
    else if (pos.y > camera_position.y + 32.0)
        camera_position.y = pos.y - 32.0;
}

void CameraHandler::look_ahead(double speed, int dir) {
    Player* p = player();
    if (p && p->velocity.x == 0.0) {
        speed = 0.0;
        dir = 0;
    }
    Level* level = Level::current();
    if (level && level->can_backscroll) {
        // The offset leans 8 pixels towards the motion, by 0.8 a step at speed 160. At 80 or less
        // it stays as it was, so stopping does not swing the view back.
        if (std::abs(speed) > 80.0 && std::abs(get_global_position().x - camera_position.x) <= 64.0)
            camera_offset.x = move_toward(camera_offset.x, 8.0 * dir, std::abs(speed) / 200.0);
    } else {
        camera_offset.x = 8.0;
    }
}

void CameraHandler::do_limits() {
    Vector2 size = picture_size();
    double w = size.x, h = size.y;
    // The limit is kept at least one picture width right of the level's left edge at -256, so the
    // left bound cannot pass the right one.
    camera_right_limit = std::max(Player::camera_right_limit, int(-256 + w));
    // These bound the picture's centre, less the offset that place_camera() adds back. With width
    // 256, limit 1000 and offset 8, camera_position.x stops at 864, the centre at 872 and the
    // right edge at 1000.
    double left = -256.0 - camera_offset.x + w / 2.0;
    double right = camera_right_limit - camera_offset.x - w / 2.0;
    camera_position.x = std::min(std::max(camera_position.x, left), right);
    Level* level = Level::current();
    double top = (level ? level->vertical_height : -208) + h / 2.0;
    double bottom = 32.0 - h / 2.0;
    // A level shorter than the picture crosses the bounds: the bottom one wins.
    camera_position.y = std::min(std::max(camera_position.y, top), bottom);

    Global* g = Global::get();
    bool editing = g && g->level_editor && !g->level_editor->get("playing_level").as_bool();
    Player* p = player();
    bool exiting = p && p->states() && p->states()->is_state("LevelExit");
    // Layer 0 turns a side wall off: both while editing, and the right one also during LevelExit
    // so the player can leave the picture.
    if (Node2D* joint = camera_center_joint.get()) {
        if (auto* l = joint->get_node_as<CollisionObject2D>(NodePath("LeftWall")))
            l->set_collision_layer(editing ? 0u : 1u);
        if (auto* r = joint->get_node_as<CollisionObject2D>(NodePath("RightWall")))
            r->set_collision_layer(editing || exiting ? 0u : 1u);
    }
}

void CameraHandler::place_camera() {
    Vector2 extra;
    if (glide_left_ > 0.0) extra = glide_ * (glide_left_ / glide_time_);
    if (Camera2D* c = camera.get()) c->set_global_position(camera_position + camera_offset + extra);
}

// Only the drawn position glides: camera_position keeps following and clamping as usual while the
// extra distance shrinks linearly to zero. The minimum of one sixtieth of a second keeps
// place_camera() from dividing by zero.
void CameraHandler::glide_from(const Vector2& from, double seconds) {
    glide_ = from - (camera_position + camera_offset);
    glide_time_ = glide_left_ = std::max(seconds, 1.0 / 60.0);
    place_camera();
}

void CameraHandler::flip_screen_check() {
    Player* p = player();
    if (!p) return;
    double dx = p->get_global_position().x - camera_position.x;
    // A 256-wide picture flips when the player is over 112 pixels from the centre, and flip()
    // moves it 224. A player at 113 is then at -111, inside the threshold, so the screen does not
    // flip straight back.
    if (std::abs(dx) > picture_size().x / 2.0 - 16.0) flip_screen(int(sign(dx)));
}

void CameraHandler::flip_screen(int dir) {
    // camera_step() keeps running during a flip and would ask for another each step, so requests
    // are dropped until flip() clears the flag.
    if (sp_scrolling || dir == 0) return;
    sp_scrolling = true;
    start(flip(dir));
}

Task CameraHandler::flip(int dir) {
    // The handler runs on while the whole game waits for the flip.
    ProcessMode old_mode = get_process_mode();
    set_process_mode(ProcessMode::ALWAYS);
    if (get_tree()) get_tree()->set_pause(true);
    double distance = (picture_size().x - 32.0) * dir;
    if (Settings::get_int("visuals", "ktrq_scroll") == 1) {
        // A slide over one second.
        for (int i = 0; i < 60; ++i) {
            co_await next_tick();
            camera_position.x += distance / 60.0;
        }
    } else {
        // A cut, made under the transition cover.
        if (Global* g = Global::get()) g->cover_screen(true);
        co_await wait_real(0.5);
        camera_position.x += distance;
        co_await wait_real(0.5);
        if (Global* g = Global::get()) g->cover_screen(false);
    }
    sp_scrolling = false;
    set_process_mode(old_mode);
    if (get_tree()) get_tree()->set_pause(false);
}

void CameraHandler::recenter_camera() {
    camera_position = get_global_position();
    // Reset together with camera_position, so a moved player does not show up as a burst of speed
    // in the next step.
    last_position = camera_position;
    camera_position += camera_offset;
    do_limits();
    if (Camera2D* c = camera.get()) c->set_global_position(camera_position);
}

void CameraHandler::update_camera_barriers() {
    Node2D* joint = camera_center_joint.get();
    Camera2D* c = camera.get();
    if (!joint || !c) return;
    double half = picture_size().x / 2.0;
    // The walls hang on the centre the camera reports, half a picture to each side, so they follow
    // the visible edges.
    joint->set_global_position(c->get_screen_center_position());
    if (auto* l = joint->get_node_as<Node2D>(NodePath("LeftWall"))) l->set_position(Vector2(-half, 0));
    if (auto* r = joint->get_node_as<Node2D>(NodePath("RightWall"))) r->set_position(Vector2(half, 0));
}

// ---------------------------------------------------------------------------------------------

void CameraRightLimit::bind(ClassBuilder<CameraRightLimit>& b) {
    b.property("reset_on_delete", &CameraRightLimit::reset_on_delete);
    b.property("lock_camera", &CameraRightLimit::lock_camera);
    b.method("apply_camera_limit", &CameraRightLimit::apply_camera_limit);
    b.method("return_camera_to_normal", &CameraRightLimit::return_camera_to_normal);
    b.method("on_screen_entered", &CameraRightLimit::on_screen_entered);
}

void CameraRightLimit::apply_camera_limit() {
    if (!is_in_group("CameraLimits")) add_to_group("CameraLimits");
    // The limit is shared, so the last node to apply it sets the right edge that do_limits()
    // reads.
    Player::camera_right_limit = int(get_global_position().x);
}

void CameraRightLimit::return_camera_to_normal() {
    if (!get_tree()) return;
    for (Node* n : get_tree()->get_nodes_in_group("Players")) {
        // A value this far right acts as no limit. It is set inside the loop, before that player's
        // camera is reset.
        Player::camera_right_limit = 9999999;
        CameraHandler::cam_locked = false;
        if (auto* p = dynamic_cast<Player*>(n)) p->reset_camera_to_center();
    }
}

void CameraRightLimit::on_screen_entered() {
    // While locked, camera_step() skips scrolling and flipping but still clamps and places the
    // camera.
    if (lock_camera) CameraHandler::cam_locked = true;
}

void CameraRightLimit::_enter_tree() { apply_camera_limit(); }

void CameraRightLimit::_exit_tree() {
    if (reset_on_delete) Player::camera_right_limit = 99999999;
}

}  // namespace kestrin
