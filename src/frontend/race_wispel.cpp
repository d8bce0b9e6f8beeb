/*
 * Moves a rival along a polyline in a fixed time and ends the race when it arrives. The rival's
 * tween drives the path's progress_ratio, whose setter turns the ratio into a position by length.
 * When the tween runs out, its callback calls wispel_win, which sends time_up to the players;
 * flag_die kills the tween first, so that callback does not come. The moving flag spans the flight
 * and gates the sprite's facing, the off-screen icon and the close warning. The colour is static
 * state of WispelRaceHandler, so it is shared beyond this node.
 */
#include "frontend/race_wispel.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/visible_on_screen_notifier_2d.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera2d.h"
#include "engine/render/viewport.h"
#include "frontend/wispel_race_handler.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(RacePath)
ENG_REGISTER(RaceWispel)

void RacePath::bind(ClassBuilder<RacePath>& b) {
    b.property("points", &RacePath::points);
    b.property("progress_ratio", &RacePath::get_progress_ratio, &RacePath::set_progress_ratio);
}

// Walks the segments, using up the wanted distance. For points (0,0), (30,0), (30,10) the total is
// 40, so ratio 0.875 gives 35: the first segment takes 30, and the remaining 5 of 10 lands on
// (30,5).
Vector2 RacePath::point_at(double ratio) const {
    std::vector<Vector2> pts;
    for (const Variant& v : points)
        if (v.is(VariantType::VECTOR2)) pts.push_back(v.as_vector2());
    if (pts.empty()) return get_position();
    if (pts.size() == 1) return pts[0];
    double total = 0;
    for (size_t i = 1; i < pts.size(); ++i) total += (pts[i] - pts[i - 1]).length();
    if (total <= 0) return pts[0];
    double left = std::clamp(ratio, 0.0, 1.0) * total;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double seg = (pts[i] - pts[i - 1]).length();
        // Repeated points make a segment of length zero; skipping it avoids dividing zero by zero
        // when nothing is left to travel.
        if (left <= seg && seg > 0) return pts[i - 1] + (pts[i] - pts[i - 1]) * (left / seg);
        left -= seg;
    }
    // Rounding can leave a tiny distance after the last segment, which counts as the end.
    return pts.back();
}

void RacePath::set_progress_ratio(double ratio) {
    // A NaN would pass through clamp unchanged and spoil the position, so every non-finite ratio,
    // infinity included, becomes 0.
    progress_ratio_ = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.0;
    if (!points.empty()) set_position(point_at(progress_ratio_));
}

// ---------------------------------------------------------------------------------------------

void RaceWispel::bind(ClassBuilder<RaceWispel>& b) {
    b.property("path", &RaceWispel::path);
    b.property("time_needed", &RaceWispel::time_needed);
    b.property("force_colour", &RaceWispel::force_colour);
    b.method("move_tween", &RaceWispel::move_tween);
    b.method("flag_die", &RaceWispel::flag_die);
    b.method("play_laugh_animation", &RaceWispel::play_laugh_animation);
    b.method("wispel_win", &RaceWispel::wispel_win);
    b.method("on_player_dead", &RaceWispel::on_player_dead);
}

RaceWispel::RaceWispel() {
    set_process(true);
    set_physics_process(true);
}

RacePath* RaceWispel::race_path() const { return path.is_empty() ? nullptr : get_node_as<RacePath>(path); }

void RaceWispel::play(const std::string& anim) {
    if (Node* sprite = get_node_or_null(NodePath("Sprite")); sprite && sprite->has_method("play")) sprite->call("play", {anim});
}

double RaceWispel::path_seconds() const {
    // With times {60, 0, 30} and colour 1 the search starts at entry 1, rejects the 0 and returns
    // 60 from entry 0. A colour past the end of the list starts at the last entry.
    const size_t c = size_t(std::clamp(WispelRaceHandler::wispel_colour, 0, WispelRaceHandler::COLOURS - 1));
    // A scene that gives no time for this colour races at the time of the nearest colour below,
    // rather than letting the rival arrive at once and the race restart without end.
    for (size_t i = std::min(c + 1, time_needed.size()); i-- > 0;)
        if (time_needed[i].is_num() && time_needed[i].as_float() > 0) return time_needed[i].as_float();
    return DEFAULT_SECONDS;
}

void RaceWispel::_ready() {
    // This overwrites the shared colour, so path_seconds later uses the forced one too.
    if (force_colour != -1) WispelRaceHandler::wispel_colour = std::clamp(force_colour, 0, WispelRaceHandler::COLOURS - 1);
    const int colour = WispelRaceHandler::wispel_colour;
    play("Lose");
    if (Node* icon = get_node_or_null(NodePath("OffScreenIcon"))) {
        if (icon->has_property("frame")) icon->set("frame", colour);
        icon->set("visible", false);
    }
    if (Node* gold = get_node_or_null(NodePath("GoldParticles"))) gold->set("visible", colour == 4);
    if (Node* sign = get_node_or_null(NodePath("WarningSign"))) sign->set("visible", false);
    if (Node* player = get_tree()->get_first_node_in_group("Players"); player && player->has_signal("dead"))
        player->connect("dead", this, "on_player_dead");
    last_position = get_global_position();
}

void RaceWispel::on_player_dead() { play("Win"); }

void RaceWispel::move_tween() {
    RacePath* p = race_path();
    if (!p) return;
    moving = true;
    play("Idle");
    const double seconds = path_seconds();
    // A second call must not leave two tweens driving the same ratio, each with its own wispel_win
    // at the end.
    if (move_tween_ref) move_tween_ref->kill();
    move_tween_ref = create_tween();
    move_tween_ref->set_pause_mode(Tween::PauseMode::STOP);
    // The rate is constant whatever part of the path is left.
    const double remaining = 1.0 - p->get_progress_ratio();
    // From ratio 0.25 with 60 seconds for the whole path, the tween lasts 45 seconds.
    move_tween_ref->tween_property(p, "progress_ratio", 1.0, std::max(0.0, seconds * remaining));
    move_tween_ref->tween_callback([this] { wispel_win(); });
    last_position = get_global_position();
}

void RaceWispel::flag_die() {
    if (move_tween_ref) move_tween_ref->kill();
    move_tween_ref = {};
    play("Lose");
    moving = false;
}

void RaceWispel::wispel_win() {
    moving = false;
    move_tween_ref = {};
    play("Win");
    get_tree()->call_group("Players", "time_up");
}

void RaceWispel::play_laugh_animation() { start(laugh_task()); }

Task RaceWispel::laugh_task() {
    Node* sign = get_node_or_null(NodePath("WarningSign"));
    if (sign && get_tree()->has_group("WispelSwitchBlocks")) sign->set("visible", true);
    play("Laugh");
    co_await wait(LAUGH_SECONDS);
    // The sign is looked up again because the node found before the wait may be gone by now.
    if (Node* s = get_node_or_null(NodePath("WarningSign"))) s->set("visible", false);
    // The race may have ended during the laugh; the ending's animation then stays.
    if (moving) play("Idle");
}

void RaceWispel::_physics_process(double) {
    const Vector2 now = get_global_position();
    // A purely vertical move keeps the facing it had. The position is recorded even while standing
    // still, so the next comparison spans one physics step.
    if (moving && now.x != last_position.x)
        if (Node* sprite = get_node_or_null(NodePath("Sprite")); sprite && sprite->has_property("flip_h"))
            sprite->set("flip_h", now.x < last_position.x);
    last_position = now;
}

void RaceWispel::_process(double) {
    Global* g = Global::get();
    if (!g || g->current_game_mode != Global::WISPEL_RACE) return;
    auto* icon = get_node_as<Node2D>(NodePath("OffScreenIcon"));
    auto* sprite = get_node_as<Node2D>(NodePath("Sprite"));
    if (!icon || !sprite) return;
    auto* notifier = sprite->get_node_as<VisibleOnScreenNotifier2D>(NodePath("Notifier"));
    const bool off_screen = notifier && !notifier->is_on_screen();
    icon->set_visible(off_screen && moving);
    if (icon->is_visible()) {
        Vector2 size{256, 240};
        if (auto* vp = dynamic_cast<Viewport*>(get_viewport_node())) size = vp->get_visible_rect().size;
        // Without a camera the view is taken to start at the origin. With a 256 by 240 view
        // centred on (500,120), the icon may lie between (380,8) and (620,232), so a sprite at
        // (700,100) puts it at (620,100).
        Vector2 centre = size * 0.5;
        if (auto* vp = dynamic_cast<Viewport*>(get_viewport_node()))
            if (Camera2D* cam = vp->get_camera_2d()) centre = cam->get_screen_center_position();
        const Vector2 lo = centre - size * 0.5 + Vector2(ICON_INSET, ICON_INSET);
        const Vector2 hi = centre + size * 0.5 - Vector2(ICON_INSET, ICON_INSET);
        const Vector2 at = sprite->get_global_position();
        // The inner max keeps the upper bound from falling below the lower one in a view narrower
        // than two insets, which clamp does not allow.
        icon->set_global_position(Vector2(std::clamp(at.x, lo.x, std::max(lo.x, hi.x)),
                                          std::clamp(at.y, lo.y, std::max(lo.y, hi.y))));
    }
    RacePath* p = race_path();
    auto* player = dynamic_cast<Node2D*>(get_tree()->get_first_node_in_group("Players"));
    // The warning needs both conditions: the last fifth of the path and a rival to the right of
    // the player. The is_playing check lets a running flash finish instead of restarting it each
    // frame.
    if (moving && p && player && p->get_progress_ratio() >= CLOSE_RATIO &&
        get_global_position().x > player->get_global_position().x) {
        if (auto* flash = get_node_as<AnimationPlayer>(NodePath("IconAnimations"));
            flash && flash->has_animation("CloseFlash") && !flash->is_playing())
            flash->play("CloseFlash");
        play("Win");
    }
}

}  // namespace kestrin
