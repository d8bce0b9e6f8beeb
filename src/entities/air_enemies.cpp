/*
 * Moves the airborne enemies: chasers, leapers, swimmers and straight-flying shots. In each class
 * _ready prepares the state and switches on the physics tick, and _physics_process then does the
 * moving; longer sequences run as coroutines beside the tick and talk to it through flags such as
 * falling and can_jump. Code that follows the player looks it up anew on each tick, since it can
 * come and go. Nimbrel and Zipshot keep counts shared by their instances, lowered again when the
 * counted node leaves the tree. y points down, so upward speeds are negative.
 */
#include "entities/air_enemies.h"

#include <algorithm>
#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/physics/visible_on_screen_notifier_2d.h"
#include "engine/platform/random.h"
#include "engine/render/camera2d.h"
#include "engine/render/line2d.h"
#include "engine/render/viewport.h"
#include "entities/enemy_gib.h"
#include "level/level.h"
#include "player/player.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::NodePath;
using eng::Vector2;

ENG_REGISTER(Nimbrel)
ENG_REGISTER(Squidge)
ENG_REGISTER(Wispel)
ENG_REGISTER(WispelBuddies)
ENG_REGISTER(LeapingGillip)
ENG_REGISTER(Gillip)
ENG_REGISTER(Scorchet)
ENG_REGISTER(Zipshot)
ENG_REGISTER(CannonBall)

namespace {
void face_player(Enemy* e, Node2D* p) {
    if (!p) return;
    double dx = p->get_global_position().x - e->get_global_position().x;
    // Directly above or below the player the old direction stays, so direction is never set to 0
    // here.
    if (dx != 0.0) e->direction = dx > 0 ? 1 : -1;
}

void set_scale_x(Node2D* n, double x) {
    // A scale of 0 would flatten the node, so it is ignored. Otherwise x replaces the old
    // horizontal scale outright: a node at 2 given -1 ends at -1, not -2.
    if (!n || x == 0.0) return;
    Vector2 s = n->get_scale();
    s.x = x;
    n->set_scale(s);
}

eng::Camera2D* view_camera(const Node* n) {
    auto* vp = dynamic_cast<eng::Viewport*>(n->get_viewport_node());
    return vp ? vp->get_camera_2d() : nullptr;
}

bool extra_sfx() { return Settings::get_int("audio", "extra_sfx") == 1; }

// A scene instance placed at `at` beside the enemy (or its rider); null when the scene is missing.
Node2D* summon(const Enemy* beside, const char* path, const Vector2& at) {
    Node2D* n = beside->spawn_beside(eng::PackedScene::load(path), at);
    if (!n) eng::push_error(std::string(beside->get_class()) + " \"" + beside->get_name() + "\": cannot place " + path);
    return n;
}

// True when a level editor exists and is not play-testing its level.
bool editor_is_editing() {
    Global* g = Global::get();
    Node* editor = g ? g->level_editor.get() : nullptr;
    if (!editor) return false;
    if (g->level_editor_is_playtesting()) return false;
    return !(editor->has_property("playing_level") && editor->get("playing_level").as_bool());
}

void stomp_kill(Enemy* e, Player* player) {
    if (auto* gib = e->get_node_as<GibSpawner>(NodePath("GibSpawner"))) gib->stomp_die(player);
}
}  // namespace

// --- Nimbrel -----------------------------------------------------------------------------------

void Nimbrel::bind(eng::ClassBuilder<Nimbrel>& b) {
    b.property("item", &Nimbrel::item);
    b.property("retreat_x", &Nimbrel::retreat_x);
    b.property("retreat", &Nimbrel::retreat);
    b.method("on_timeout", &Nimbrel::on_timeout);
    b.method("throw_prickel", &Nimbrel::throw_prickel);
    b.method("on_screen_entered", &Nimbrel::on_screen_entered);
    b.method("summon_cloud_particle", &Nimbrel::summon_cloud_particle);
}

void Nimbrel::_ready() {
    if (auto* t = get_node_as<eng::Timer>(NodePath("ThrowTimer"))) t->start();
    // Drawn behind its siblings: first among them.
    if (Node* parent = get_parent()) parent->move_child(this, 0);
    set_physics_process(true);
}

void Nimbrel::_physics_process(double) {
    Node2D* p = first_player(this);
    player = p;
    // Without a camera retreat keeps its last value, so one set from the scene still holds.
    if (eng::Camera2D* cam = view_camera(this)) retreat = cam->get_screen_center_position().x >= retreat_x;
    const double x = get_global_position().x;
    double aim = x;
    if (p) {
        aim = p->get_global_position().x;
        // Aims where the player would be after one second at its present speed.
        if (auto* body = dynamic_cast<eng::CharacterBody2D*>(p)) aim += body->velocity.x;
    }
    const double distance = std::abs(x - aim);
    if (retreat) {
        direction = -1;
    } else if (p) {
        // Turns only once it is BLOCK_DISTANCE past the aim point, which keeps it from flipping on
        // each tick when it hovers near it. A retreat skips this and holds the direction at -1.
        if (direction == -1 && x < aim - BLOCK_DISTANCE) direction = 1;
        else if (direction == 1 && x > aim + BLOCK_DISTANCE) direction = -1;
    }
    velocity.y = 0.0;
    // To the right it speeds up with distance: 100 pixels away gives trunc(84 * 2) = 168, if that
    // is above MIN_SPEED. To the left it drifts at MIN_SPEED, whatever the distance.
    velocity.x = direction == 1 ? std::max(MIN_SPEED, std::trunc((distance - 16.0) * 2.0)) : -MIN_SPEED;
    set_scale_x(get_node_as<Node2D>(NodePath("Cloud")), direction);
    move_and_slide();
}

bool Nimbrel::wall_in_the_way() {
    auto* ray = get_node_as<eng::RayCast2D>(NodePath("WallCheck"));
    if (!ray) return false;
    // The check is made from a timer and a coroutine, where the ray's last result may be out of
    // date.
    ray->force_raycast_update();
    return ray->is_colliding();
}

void Nimbrel::on_timeout() {
    if (prickel_amount >= MAX_THROWN || retreat || wall_in_the_way()) return;
    start(wind_up());
}

eng::Task Nimbrel::wind_up() {
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Cloud/Sprite"));
    play_anim(sprite, "Throw");
    co_await eng::wait(THROW_DELAY);
    // Another Nimbrel's egg may have filled the count meanwhile.
    if (!wall_in_the_way() && prickel_amount < MAX_THROWN) throw_prickel();
    play_anim(sprite, "Idle");
}

Node2D* Nimbrel::throw_prickel() {
    Node* parent = spawn_parent();
    auto inst = item ? item->instantiate_as<Node2D>() : nullptr;
    if (!inst || !parent) {
        eng::push_error("Nimbrel \"" + get_name() + "\" has nothing to throw (item)");
        return nullptr;
    }
    prickel_amount += 1;
    Node2D* egg = inst.get();
    // The count is tied to the egg, not to the thrower, so it drops even when this Nimbrel is gone
    // first.
    egg->tree_exited.connect(egg, []() { prickel_amount = std::max(0, prickel_amount - 1); });
    // The properties are set before the egg joins the tree, so its _ready can already see them.
    if (egg->has_property("in_egg")) egg->set("in_egg", true);
    auto* body = dynamic_cast<eng::CharacterBody2D*>(egg);
    if (body) body->velocity = Vector2(0, THROW_UP);
    if (Settings::get_int("difficulty", "nimbrel_style") == 1) {
        int dir = 1;
        // The player of this moment: the one of the last tick may be gone, or not found yet.
        if (Node2D* p = first_player(this)) dir = p->get_global_position().x >= get_global_position().x ? 1 : -1;
        if (body) body->velocity.x = THROW_SIDE * dir;
        if (egg->has_property("direction")) egg->set("direction", dir);
    }
    auto* sprite = get_node_as<Node2D>(NodePath("Cloud/Sprite"));
    const Vector2 at = sprite ? sprite->get_global_position() : get_global_position();
    parent->add_child(inst.release());
    // A global position depends on the parent, so it is set after add_child. The parent owns the
    // egg by then, and the raw pointer still refers to it.
    egg->set_global_position(at);
    if (extra_sfx()) play_sfx_here("nimbrel_throw");
    return egg;
}

void Nimbrel::on_screen_entered() {
    if (editor_is_editing() || is_in_group("Nimbrels")) return;
    // Joins first and counts after, itself included: the first one on screen counts 1 and stays, a
    // second counts 2 and removes itself. Members return early, so coming back on screen does not
    // count again.
    add_to_group("Nimbrels");
    eng::SceneTree* tree = get_tree();
    if (tree && tree->get_nodes_in_group("Nimbrels").size() >= 2) queue_free();
}

void Nimbrel::summon_cloud_particle() {
    auto* cloud = get_node_as<Node2D>(NodePath("Cloud"));
    summon(this, CLOUD_BURST, cloud ? cloud->get_global_position() : get_global_position());
}

// --- Squidge -----------------------------------------------------------------------------------

void Squidge::bind(eng::ClassBuilder<Squidge>& b) {
    b.property("falling", &Squidge::falling);
    b.property("can_rise", &Squidge::can_rise);
    b.method("rise_tween", &Squidge::rise_tween);
}

void Squidge::_ready() { set_physics_process(true); }

void Squidge::_physics_process(double delta) {
    Node2D* p = first_player(this);
    target_player = p;
    if (!falling) return;
    set_position(get_position() + Vector2(0, SINK_SPEED * delta));
    // y grows downward, so this fires when Squidge has sunk to TRIGGER_ABOVE pixels above the
    // player or lower.
    if (p && can_rise && get_global_position().y >= p->get_global_position().y - TRIGGER_ABOVE) rise_tween();
}

void Squidge::rise_tween() { start(dart()); }

eng::Task Squidge::dart() {
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    play_anim(sprite, "Rise");
    // falling off stops the tick from writing the position while the tween does; can_rise off
    // keeps the tick from starting a second dart until REARM_TIME after this one has ended.
    falling = false;
    can_rise = false;
    Node2D* p = target_player.get();
    face_player(this, p);
    double side = 0.0;
    if (p) {
        double dx = p->get_global_position().x - get_global_position().x;
        side = dx > 0 ? 1.0 : (dx < 0 ? -1.0 : 0.0);
    }
    Level* level = Level::current();
    const double top = level ? level->vertical_height + 32.0 : TOP_WITHOUT_LEVEL;
    Vector2 to = get_position() + Vector2(DART * side, -DART);
    // The target height is held between top and BOTTOM: with a vertical_height of -300, y goes no
    // higher than -268.
    to.y = std::clamp(to.y, top, BOTTOM);
    auto tween = create_tween();
    tween->tween_property(this, "position", to, DART_TIME).set_trans(eng::TransitionType::CUBIC).set_ease(eng::EaseType::OUT);
    co_await eng::wait_for(tween);
    play_anim(sprite, "Fall");
    falling = true;
    co_await eng::wait(REARM_TIME);
    can_rise = true;
}

// --- Wispel ------------------------------------------------------------------------------------

void Wispel::bind(eng::ClassBuilder<Wispel>& b) { b.method("summon_smoke_particle", &Wispel::summon_smoke_particle); }

void Wispel::_ready() { set_physics_process(true); }

void Wispel::_physics_process(double delta) {
    if (rides_track()) return;
    auto* p = dynamic_cast<Player*>(first_player(this));
    target_player = p;
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    Vector2 goal;
    if (p) {
        face_player(this, p);
        // direction now points to the player, so equal directions mean the player looks away: with
        // the player on the right, both are 1. Only then does Wispel creep closer; otherwise goal
        // stays zero and it eases to a stop.
        if (p->direction == direction) {
            play_anim(sprite, "Move");
            goal = (p->get_global_position() - get_global_position()).normalized() * CREEP_SPEED;
        } else {
            play_anim(sprite, "Idle");
        }
    }
    // The factor is held at 1, so a long tick lands on goal instead of overshooting it.
    velocity = velocity.lerp(goal, std::min(1.0, EASE * delta));
    set_position(get_position() + velocity * delta);
    set_scale_x(sprite, -direction);
}

void Wispel::summon_smoke_particle() { summon(this, SMOKE, get_global_position()); }

// --- WispelBuddies -----------------------------------------------------------------------------

void WispelBuddies::bind(eng::ClassBuilder<WispelBuddies>& b) {
    b.method("ghost_area_entered", &WispelBuddies::ghost_area_entered);
}

void WispelBuddies::_ready() { set_physics_process(true); }

void WispelBuddies::ghost_area_entered(eng::Area2D* area) {
    if (!area || area->get_name() == "HammerHitbox") return;
    auto* player = dynamic_cast<Player*>(area->get_owner());
    // The area may hang under the player without being owned by it, so the parent is tried as
    // well.
    if (!player) player = dynamic_cast<Player*>(area->get_parent());
    if (player) damage_player(player);
}

void WispelBuddies::_physics_process(double delta) {
    auto* joint = get_node_as<Node2D>(NodePath("RotationJoint"));
    if (!joint) return;
    double angle = std::fmod(joint->get_rotation_degrees() + TURN_SPEED * direction * delta, 360.0);
    // fmod keeps the sign, so a negative angle is lifted back into the range from 0 to 360: 2 - 5
    // gives -3, then 357.
    if (angle < 0) angle += 360.0;
    joint->set_rotation_degrees(angle);
    Node2D* p = first_player(this);
    Node* ghosts = get_node_or_null(NodePath("RotationJoint/Wispels"));
    if (!ghosts) ghosts = get_node_or_null(NodePath("Wispels"));
    if (!p || !ghosts) return;
    for (Node* g : ghosts->get_children()) {
        auto* ghost = dynamic_cast<Node2D*>(g);
        if (!ghost) continue;
        // The ghost turns with the ring; its face keeps upright and toward the player.
        ghost->set_rotation_degrees(-angle);
        const double dx = p->get_global_position().x + 1.0 - ghost->get_global_position().x;
        set_scale_x(ghost->get_node_as<Node2D>(NodePath("Sprite")), dx >= 0 ? 1.0 : -1.0);
    }
}

// --- LeapingGillip -----------------------------------------------------------------------------

void LeapingGillip::bind(eng::ClassBuilder<LeapingGillip>&) {}

void LeapingGillip::_ready() {
    double centre = get_global_position().x;
    // Leaps toward the middle of the view; without a camera centre equals its own x and the
    // direction is 1.
    if (eng::Camera2D* cam = view_camera(this)) centre = cam->get_screen_center_position().x;
    direction = centre >= get_global_position().x ? 1 : -1;
    velocity = Vector2(eng::rng::randf_range(50.0, 200.0) * direction, eng::rng::randf_range(-350.0, -250.0));
    set_scale_x(get_node_as<Node2D>(NodePath("Sprite")), direction);
    start_ = get_position();
    // Sketches the leap ahead by stepping a copy of the velocity, with points relative to where
    // the fish is now. GRAVITY_STEP is added once per point here and once per tick in
    // _physics_process, so it is no per-second value.
    if (auto* path = get_node_as<eng::Line2D>(NodePath("Path"))) {
        path->clear_points();
        Vector2 at, v = velocity;
        for (int i = 0; i < PATH_POINTS; ++i) {
            path->add_point(at);
            at += v * PATH_STEP;
            v.y += GRAVITY_STEP;
        }
    }
    if (extra_sfx()) play_sfx_here("gillip");
    set_physics_process(true);
}

void LeapingGillip::_physics_process(double) {
    velocity.y += GRAVITY_STEP;
    move_and_slide();
    if (auto* path = get_node_as<eng::Line2D>(NodePath("Path"))) {
        if (!path->points.empty()) path->points.erase(path->points.begin());
        // The path is drawn where the leap started, not where the fish is now.
        path->set_position(start_ - get_position());
    }
    // The speed check spares a fish that starts below BOTTOM and is still rising.
    if (get_position().y > BOTTOM && velocity.y > 0) queue_free();
}

// --- Gillip ------------------------------------------------------------------------------------

void Gillip::bind(eng::ClassBuilder<Gillip>& b) {
    b.property("move_speed", &Gillip::move_speed);
    b.property("movement_type", &Gillip::movement_type);
}

void Gillip::_ready() {
    waving_ = movement_type == Wavey || (movement_type == Random && eng::rng::randi_range(0, 1) == 1);
    set_scale_x(get_node_as<Node2D>(NodePath("Sprite")), direction);
    set_physics_process(true);
}

void Gillip::_physics_process(double delta) {
    set_position(get_position() + Vector2(move_speed * direction * delta, 0));
    if (!waving_) return;
    // The bob moves only the picture and hit area, so the swim line stays where it was placed.
    wave_time_ += delta;
    // One full swing takes WAVE_PERIOD seconds; a quarter of the way in, y equals WAVE_HEIGHT.
    const double y = WAVE_HEIGHT * std::sin(wave_time_ * 2.0 * M_PI / WAVE_PERIOD);
    for (const char* part : {"Sprite", "Hitbox"})
        if (auto* n = get_node_as<Node2D>(NodePath(part))) n->set_position({n->get_position().x, y});
}

// --- Scorchet ----------------------------------------------------------------------------------

void Scorchet::bind(eng::ClassBuilder<Scorchet>& b) {
    b.property("velocity", &Scorchet::velocity);
    b.property("play_sfx", &Scorchet::play_sfx);
    b.property("starting_y", &Scorchet::starting_y);
    b.property("jump_delay", &Scorchet::jump_delay);
    b.property("can_jump", &Scorchet::can_jump);
    b.signal("killed", &Scorchet::killed);
    b.method("damage_player", &Scorchet::damage_player);
    b.method("flag_die", &Scorchet::flag_die);
    b.method("die", &Scorchet::die);
    b.method("die_from_hammer", &Scorchet::die_from_hammer);
}

void Scorchet::_ready() {
    jump_delay = std::clamp(jump_delay, 0, 3);
    // The placed height becomes the peak that leap aims for, so a starting_y set beforehand is
    // overwritten.
    starting_y = get_position().y;
    Global* g = Global::get();
    if (starting_y > TOO_LOW && g && g->current_game_mode != Global::LEVEL_EDITOR)
        g->log_warning("Scorchet is too low! Forgot to update!");
    set_physics_process(true);
}

void Scorchet::_physics_process(double delta) {
    velocity = std::min(velocity + GRAVITY_STEP, MAX_SPEED);
    // While it waits at the base line the speed keeps growing but y is held; leap replaces that
    // speed.
    double y = std::min(get_position().y + velocity * delta, BASE_LINE);
    set_position({get_position().x, y});
    if (auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"))) sprite->flip_v = velocity > 0;
    if (y >= BASE_LINE && can_jump) {
        can_jump = false;
        start(leap());
    }
}

eng::Task Scorchet::leap() {
    if (jump_delay > 0) {
        if (auto* t = get_node_as<eng::Timer>(NodePath("Timer"))) {
            t->one_shot = true;
            t->start(jump_delay);
            co_await eng::signal_of(t->timeout);
        } else {
            co_await eng::wait(jump_delay);
        }
    }
    if (play_sfx)
        if (auto* audio = AudioManager::get()) audio->play_sfx("scorchet", get_global_position());
    set_position({get_position().x, BASE_LINE});
    // The launch speed grows with the root of the height: 160 pixels give -8 * sqrt(1600) = -320,
    // which reaches that height under a pull of 320 pixels per second squared. A change to
    // GRAVITY_STEP needs a matching change here.
    velocity = -8.0 * std::sqrt(10.0 * std::abs(starting_y - BASE_LINE));
    // Leaves a tick for the launch to lift it off the base line; can_jump set at once could start
    // a second leap from there.
    co_await eng::next_tick();
    can_jump = true;
}

void Scorchet::damage_player(Player* player) {
    if (player) player->damage();
}

void Scorchet::flag_die() {
    auto* n = get_node_as<eng::VisibleOnScreenNotifier2D>(NodePath("OnScreenEnabler"));
    // Off screen it goes without emitting killed; on screen it takes the full way through die.
    if (n && n->is_on_screen()) {
        die();
    } else if (!dead_) {
        dead_ = true;
        queue_free();
    }
}

void Scorchet::die() {
    // dead_ makes killed fire at most once, even when several hits arrive before the queued free
    // happens.
    if (dead_) return;
    dead_ = true;
    killed.emit();
    queue_free();
}

void Scorchet::die_from_hammer() {
    // Tested before the sound, so a dead one stays silent. die sets dead_ itself; setting it here
    // would make die return without freeing.
    if (dead_) return;
    if (auto* audio = AudioManager::get()) audio->play_sfx("hammer_hit", get_global_position());
    die();
}

// --- Zipshot -----------------------------------------------------------------------------------

void Zipshot::bind(eng::ClassBuilder<Zipshot>& b) {
    b.property("cannon", &Zipshot::cannon);
    b.method("stomped_on", &Zipshot::stomped_on);
    b.method("on_screen_entered", &Zipshot::on_screen_entered);
}

void Zipshot::_ready() {
    amount += 1;
    tree_exited.connect(this, []() { amount = std::max(0, amount - 1); });
    set_scale_x(get_node_as<Node2D>(NodePath("Sprite")), direction);
    // From a cannon, the z_index set beforehand stays until come_out resets it after
    // BEHIND_CANNON_TIME, so the shot can first pass behind the cannon.
    if (cannon) start(come_out());
    else z_index = 0;
    set_physics_process(true);
}

eng::Task Zipshot::come_out() {
    co_await eng::wait(BEHIND_CANNON_TIME);
    z_index = 0;
}

void Zipshot::_physics_process(double delta) {
    set_position(get_position() + Vector2(SPEED * direction * delta, 0));
}

void Zipshot::stomped_on(Player* player) { stomp_kill(this, player); }

void Zipshot::on_screen_entered() {
    Global* g = Global::get();
    // Silent only in an editor that is not play-testing, unless the mode is CUSTOM_LEVEL.
    if (!g || !g->level_editor.get() || g->level_editor_is_playtesting() || g->current_game_mode == Global::CUSTOM_LEVEL)
        play_sfx_here("cannon");
}

// --- CannonBall --------------------------------------------------------------------------------

void CannonBall::bind(eng::ClassBuilder<CannonBall>& b) {
    b.property("direction_vector", &CannonBall::direction_vector);
    b.method("stomped_on", &CannonBall::stomped_on);
}

void CannonBall::_ready() { set_physics_process(true); }

void CannonBall::_physics_process(double delta) {
    // The vector is not normalised, so its length scales the speed: (0.5, 0) moves at half
    // MOVE_SPEED.
    set_position(get_position() + direction_vector * MOVE_SPEED * delta);
}

void CannonBall::stomped_on(Player* player) { stomp_kill(this, player); }

}  // namespace kestrin
