/*
 * Drives enemies and their projectiles with scene timers, waiting tasks and physics ticks. The
 * on_timeout methods decide whether an action may start; the tasks then play its stages with waits
 * between them, and flags such as busy_ and rising_ keep a new cycle from overlapping a running
 * one. Throws end in spawn_at, which passes the direction on before the projectile enters, because
 * Hammer and Wrench read it in _ready. Those two then move through fly without collision, while
 * Maulwick and Bolthatch move as bodies with move_and_slide.
 */
#include "entities/throwers.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "core/settings.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/physics/area_2d.h"
#include "engine/platform/random.h"
#include "engine/render/animation_player.h"
#include "entities/enemy_gib.h"
#include "player/player.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::NodePath;
using eng::Vector2;

ENG_REGISTER(Maulwick)
ENG_REGISTER(Hammer)
ENG_REGISTER(Wrench)
ENG_REGISTER(Bolthatch)
ENG_REGISTER(Spike)
ENG_REGISTER(Gnashbloom)

namespace {
// An owner whose scene lacks the named timer is left alone, so a timer is optional for each
// caller.
void start_timer(Node* owner, const char* name, double time = -1.0) {
    if (auto* t = owner->get_node_as<eng::Timer>(NodePath(name))) t->start(time);
}

// An instance of scene placed at `at` beside the owner, heading `direction` (given before it
// enters, since projectiles read it as they launch); null (with an error naming the owner) when
// the scene is missing or not a 2D node.
Node2D* spawn_at(const Enemy* owner, const eng::Ref<eng::PackedScene>& scene, const Vector2& at, const char* what,
                 int direction) {
    Node2D* node = owner->spawn_beside(scene, at, direction);
    if (!node) eng::push_error(std::string(owner->get_class()) + " \"" + owner->get_name() + "\" has no " + what + " to throw");
    return node;
}

bool extra_sfx() { return Settings::get_int("audio", "extra_sfx") == 1; }

// One step of a projectile that ignores every body: position by velocity, then gravity.
void fly(Enemy* e, double delta, bool gravity) {
    // Gravity comes after the move, so a hammer's first step uses its full launch velocity.
    e->set_position(e->get_position() + e->velocity * delta);
    if (gravity) e->apply_enemy_gravity(delta);
}
}  // namespace

// --- Maulwick ----------------------------------------------------------------------------------

void Maulwick::bind(eng::ClassBuilder<Maulwick>& b) {
    b.property("auto_charge", &Maulwick::auto_charge);
    b.property("charging", &Maulwick::charging);
    b.property("jumping", &Maulwick::jumping);
    b.property("jump_direction", &Maulwick::jump_direction);
    b.property("wall_jump", &Maulwick::wall_jump);
    b.method("jump", &Maulwick::jump, {false});
    b.method("do_hammer_throw", &Maulwick::do_hammer_throw);
    b.method("throw_hammer", &Maulwick::throw_hammer);
    b.method("spawn_hammer", &Maulwick::spawn_hammer);
    b.method("charge", &Maulwick::charge);
    b.method("on_screen_entered", &Maulwick::on_screen_entered);
}

void Maulwick::_ready() {
    // The scene's mask is kept before any physics tick changes it; _physics_process rebuilds the
    // live mask from this copy.
    solid_mask_ = get_collision_mask();
    if (auto* hand = get_node_as<Node2D>(NodePath("MovementJoint/Sprite/Hammer"))) hand->hide();
    play_movement("Movement");
    start_timer(this, "Timer");
    start_timer(this, "JumpTimer");
    start_timer(this, "HammerTimer");
    set_process(true);
    set_physics_process(true);
}

// Asking for the animation that is already current does nothing, so _process can request "RESET"
// every frame on a track without restarting it.
void Maulwick::play_movement(const char* name) {
    auto* anims = get_node_as<eng::AnimationPlayer>(NodePath("MovementAnimations"));
    if (anims && anims->has_animation(name) && anims->get_current_animation() != name) anims->play(name);
}

void Maulwick::_process(double) {
    target_player = first_player(this);
    face_player(this);
    if (auto* sprite = get_node_as<Node2D>(NodePath("MovementJoint/Sprite"))) {
        Vector2 s = sprite->get_scale();
        // The sprite is mirrored against the direction: heading 1 gives a scale of -1. The hand
        // hammer is a child of the sprite, so its spawn point changes sides with it.
        s.x = -direction;
        sprite->set_scale(s);
    }
    if (rides_track()) play_movement("RESET");
}

// An upward hop starts at -300 and passes blocks until its speed has dropped to -50, then turns
// solid in time to land on the floor above. A downward hop starts at -140 and stays passable until
// it falls faster than 250, which carries it through its own floor. A wall hop is solid
// throughout.
bool Maulwick::passes_blocks() const {
    if (!jumping || wall_jump) return false;
    return (jump_direction == -1 && velocity.y < -50.0) || (jump_direction == 1 && velocity.y <= 250.0);
}

void Maulwick::_physics_process(double delta) {
    apply_enemy_gravity(delta);
    // Pacing is the movement animation's; the body itself moves only while chasing.
    velocity.x = 0.0;
    // Without a target the speed stays 0, even while charging.
    if (charging && target_player.get()) {
        if (is_on_wall() && is_on_floor()) jump(true);
        velocity.x = CHARGE_SPEED * direction;
    }
    move_and_slide();
    // Only the lowest mask bit is cleared, so the other layers still collide. As this runs after
    // move_and_slide, the new mask takes effect with the next tick's move.
    set_collision_mask(passes_blocks() ? (solid_mask_ & ~1u) : solid_mask_);
    // The speed test keeps a body that is still rising from counting as landed.
    if (is_on_floor() && jumping && velocity.y >= 0.0) {
        jumping = false;
        wall_jump = false;
    }
}

// The direction is drawn at random, then corrected by what the two rays see. The order matters: an
// upward hop with no block above turns into a downward one, and the second test can turn that back
// up. At y = 0, below GROUND_LINE, the result is therefore always -1 and a speed of -300. A wall
// hop goes through the same choice; its flag only keeps the blocks solid.
void Maulwick::jump(bool wall) {
    if (!is_on_floor() || jumping) return;
    wall_jump = wall;
    jumping = true;
    jump_direction = eng::rng::randi_range(0, 1) == 0 ? -1 : 1;
    auto* up = get_node_as<eng::RayCast2D>(NodePath("UpBlock"));
    auto* down = get_node_as<eng::RayCast2D>(NodePath("BlockDetect"));
    // The rays are refreshed here because their last result may date from before the body's latest
    // move.
    if (up) up->force_raycast_update();
    if (down) down->force_raycast_update();
    if (jump_direction == -1 && !(up && up->is_colliding())) jump_direction = 1;
    if (jump_direction == 1 && ((down && down->is_colliding()) || get_position().y >= GROUND_LINE)) jump_direction = -1;
    velocity.y = jump_direction == -1 ? JUMP_UP_SPEED : JUMP_DOWN_SPEED;
    // Cleared of the floor at once so that the landing test of this tick does not end it.
    set_position(get_position() + Vector2(0, -1));
    start_timer(this, "JumpTimer", eng::rng::randf_range(1.0, 5.0));
}

void Maulwick::do_hammer_throw() { start(volley(eng::rng::randi_range(1, 6))); }

// Swings are started, not awaited, so they overlap: each lasts 0.5 s but the next begins after
// 0.25 s. With a count of 3 they start at 0, 0.25 and 0.5 s and release at 0.5, 0.75 and 1 s.
// HammerTimer starts at 0.75 s, before the last release.
eng::Task Maulwick::volley(int count) {
    for (int i = 0; i < count; ++i) {
        throw_hammer();
        co_await eng::wait(0.25);
    }
    start_timer(this, "HammerTimer", eng::rng::randf_range(2.0, 5.0));
}

void Maulwick::throw_hammer() { start(hammer_swing()); }

eng::Task Maulwick::hammer_swing() {
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("MovementJoint/Sprite"));
    if (auto* hand = get_node_as<Node2D>(NodePath("MovementJoint/Sprite/Hammer"))) hand->show();
    play_anim(sprite, "Hammer");
    co_await eng::wait(0.5);
    spawn_hammer();
    play_anim(sprite, "Idle");
    if (auto* hand = get_node_as<Node2D>(NodePath("MovementJoint/Sprite/Hammer"))) hand->hide();
}

// Without a hand hammer in the scene, the throw starts from the body's own position.
Node2D* Maulwick::spawn_hammer() {
    auto* hand = get_node_as<Node2D>(NodePath("MovementJoint/Sprite/Hammer"));
    Vector2 at = hand ? hand->get_global_position() : get_global_position();
    return spawn_at(this, eng::PackedScene::load(HAMMER_SCENE), at, "hammer", direction);
}

// "RESET" replaces the pacing animation, since from here _physics_process supplies the horizontal
// speed and both would add up.
void Maulwick::charge() {
    charging = true;
    play_movement("RESET");
}

void Maulwick::on_screen_entered() {
    if (auto_charge) charge();
}

// --- Hammer ------------------------------------------------------------------------------------

void Hammer::bind(eng::ClassBuilder<Hammer>&) {}

// The launch velocity is set once, from the direction given before entry; later ticks only add
// gravity to it.
void Hammer::_ready() {
    velocity = Vector2(THROW_X * direction, THROW_Y);
    if (auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"))) {
        sprite->flip_h = direction == 1;
        // The sign sets the way the animation runs: heading 1 plays it backwards, heading -1
        // forwards.
        sprite->speed_scale = -direction;
    }
    if (extra_sfx()) play_sfx_here("hammer_throw");
    set_physics_process(true);
}

void Hammer::_physics_process(double delta) { fly(this, delta, true); }

// --- Wrench ------------------------------------------------------------------------------------

void Wrench::bind(eng::ClassBuilder<Wrench>&) {}

void Wrench::_ready() {
    if (auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"))) sprite->flip_h = direction == 1;
    set_physics_process(true);
}

void Wrench::_physics_process(double delta) {
    // Rebuilt from the direction each tick, so nothing done to the velocity elsewhere lasts, and
    // the height never changes.
    velocity = Vector2(SPEED * direction, 0.0);
    fly(this, delta, false);
}

// --- Bolthatch ---------------------------------------------------------------------------------

void Bolthatch::bind(eng::ClassBuilder<Bolthatch>& b) {
    b.property("can_stomp", &Bolthatch::can_stomp);
    b.property("count", &Bolthatch::count);
    b.property("wrench_scene", &Bolthatch::wrench_scene);
    b.method("on_player_stomped_on", &Bolthatch::on_player_stomped_on);
    b.method("on_timeout", &Bolthatch::on_timeout);
    b.method("throw_wrench", &Bolthatch::throw_wrench);
}

void Bolthatch::_ready() {
    play_anim(get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite")), "Hidden");
    start_timer(this, "Timer");
    set_physics_process(true);
}

void Bolthatch::_physics_process(double delta) {
    apply_enemy_gravity(delta);
    velocity.x = 0.0;
    move_and_slide();
}

void Bolthatch::on_player_stomped_on(Player* player) {
    if (!can_stomp) return;
    if (auto* gib = get_node_as<GibSpawner>(NodePath("GibSpawner"))) gib->stomp_die(player);
}

void Bolthatch::on_timeout() {
    // A timeout in the air or during a running cycle is dropped, so two tasks never drive the
    // sprite at once.
    if (!is_on_floor() || busy_) return;
    // The extra 1 favours the right when the player is level with it: an offset of 0 or -1 still
    // gives 1, while -2 gives -1.
    if (Node2D* p = first_player(this)) direction = p->get_global_position().x - get_global_position().x + 1 >= 0 ? 1 : -1;
    if (auto* sprite = get_node_as<Node2D>(NodePath("Sprite"))) {
        Vector2 s = sprite->get_scale();
        s.x = direction;
        sprite->set_scale(s);
    }
    busy_ = true;
    // count alternates the two actions. At 0 it peeks and finish_cycle makes it 1; the next
    // timeout sets it to -1 and throws, and finish_cycle brings it back to 0. A scene that starts
    // with any other count throws first.
    if (count == 0) {
        start(peek_out());
    } else {
        count = -1;
        start(throw_sequence());
    }
}

// Both tasks must end here: otherwise busy_ stays set and every later timeout is ignored. Timer
// restarts only now, so its time counts from the end of the cycle.
void Bolthatch::finish_cycle() {
    busy_ = false;
    count += 1;
    start_timer(this, "Timer");
}

eng::Task Bolthatch::peek_out() {
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    play_anim(sprite, "Idle");
    co_await eng::wait(PEEK_TIME);
    play_anim(sprite, "Hidden");
    finish_cycle();
}

eng::Task Bolthatch::throw_sequence() {
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    play_anim(sprite, "Aim");
    co_await eng::wait(AIM_TIME);
    throw_wrench();
    co_await eng::wait(AFTER_THROW);
    play_anim(sprite, "Hidden");
    finish_cycle();
}

Node2D* Bolthatch::throw_wrench() {
    play_anim(get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite")), "Throw");
    auto* point = get_node_as<Node2D>(NodePath("Sprite/Wrench"));
    return spawn_at(this, wrench_scene, point ? point->get_global_position() : get_global_position(), "wrench", direction);
}

// --- Spike -------------------------------------------------------------------------------------

void Spike::bind(eng::ClassBuilder<Spike>& b) {
    b.property("can_move", &Spike::can_move);
    b.property("ball_scene", &Spike::ball_scene);
    b.method("throw_ball", &Spike::throw_ball);
    b.method("summon_ball", &Spike::summon_ball);
    b.method("on_timeout", &Spike::on_timeout);
}

void Spike::_ready() {
    start_timer(this, "ThrowTimer");
    if (can_move) start_timer(this, "TurnTimer");
    // The movement component has its own can_move, which throws switch off for a while; the
    // Spike's field keeps the lasting setting.
    auto* m = get_node_as<BasicEnemyMovement>(NodePath("Movement"));
    if (m) m->can_move = can_move;
    set_physics_process(true);
}

// A walking Spike leaves its movement to the component and returns. The rest serves a standing
// one, or one without that component, and turns it to the player each tick.
void Spike::_physics_process(double delta) {
    auto* m = get_node_as<BasicEnemyMovement>(NodePath("Movement"));
    if (can_move && m) {
        m->handle_movement(delta);
        return;
    }
    face_player(this);
    if (auto* s = get_node_as<BasicStaticMovement>(NodePath("StaticMovement"))) s->handle_movement(delta);
    if (auto* sprite = get_node_as<Node2D>(NodePath("Sprite"))) {
        Vector2 sc = sprite->get_scale();
        sc.x = direction;
        sprite->set_scale(sc);
    }
}

void Spike::throw_ball() { start(throw_sequence()); }

eng::Task Spike::throw_sequence() {
    auto* m = get_node_as<BasicEnemyMovement>(NodePath("Movement"));
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    if (m) m->can_move = false;
    play_anim(sprite, "BallSpawn");
    co_await eng::wait(SPAWN_TIME);
    summon_ball();
    play_anim(sprite, "Idle");
    // Restored from the Spike's own setting, not to true, so a standing Spike does not start
    // walking after its first throw.
    if (m) m->can_move = can_move;
}

Node2D* Spike::summon_ball() {
    auto* point = get_node_as<Node2D>(NodePath("Ball"));
    eng::Ref<eng::PackedScene> scene = ball_scene ? ball_scene : eng::PackedScene::load(BALL_SCENE);
    Node2D* ball = spawn_at(this, scene, point ? point->get_global_position() : get_global_position(), "spike ball", direction);
    // The cast gives null both for a failed spawn and for a scene whose root is no character body;
    // such a ball is returned without a speed.
    if (auto* body = dynamic_cast<eng::CharacterBody2D*>(ball)) body->velocity.x = BALL_SPEED * direction;
    return ball;
}

void Spike::on_timeout() {
    auto* m = get_node_as<BasicEnemyMovement>(NodePath("Movement"));
    // Tests the component's flag, which is false during a throw, so the Spike does not turn
    // halfway through one.
    if (m && m->can_move) face_player(this);
}

// --- Gnashbloom --------------------------------------------------------------------------------

void Gnashbloom::bind(eng::ClassBuilder<Gnashbloom>& b) {
    b.property("player_range", &Gnashbloom::player_range);
    b.property("plant_direction", &Gnashbloom::plant_direction);
    b.method("on_timeout", &Gnashbloom::on_timeout);
}

void Gnashbloom::_ready() {
    // Starts at the same offset rise returns to, so the first rise covers the full 24 px.
    if (auto* sprite = get_node_as<Node2D>(NodePath("Sprite"))) sprite->set_position({0, HEIGHT});
    // Sign and full turns are removed first: -180 and 540 both become 180 and keep the extension,
    // while 90 is 90 away from 180 and loses it. Half a degree of tolerance absorbs rounding.
    double r = std::fmod(std::abs(get_rotation_degrees()), 360.0);
    if (std::abs(r - 180.0) > 0.5)
        if (Node* ext = get_node_or_null(NodePath("Sprite/Hitbox/UpsideDownExtension"))) ext->queue_free();
    start_timer(this, "Timer");
}

// Upright and hanging plants look only at the sideways distance: with a range of 24, a player 10
// px to the side holds it back and one at 30 does not. Sideways plants need both 24 px of height
// and 48 px of width between them, so a player at the same height keeps them hidden at any
// distance. With no player it may rise.
bool Gnashbloom::may_rise() const {
    Node2D* p = first_player(this);
    if (!p) return true;
    Vector2 d = p->get_global_position() - get_global_position();
    if (plant_direction == Up || plant_direction == Down) return std::abs(d.x) >= player_range;
    return std::abs(d.y) >= player_range && std::abs(d.x) >= 2.0 * player_range;
}

void Gnashbloom::on_timeout() {
    if (rising_ || !may_rise()) return;
    start(rise());
}

// Out of the pipe, a second of biting, back in.
eng::Task Gnashbloom::rise() {
    // Held for the whole 2 s cycle (0.5 up, 1 biting, 0.5 down), so a timeout in between cannot
    // start competing tweens on the same position.
    rising_ = true;
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    if (sprite) {
        play_anim(sprite, "Bite");
        auto up = create_tween();
        up->tween_property(sprite, "position:y", 0.0, RISE_TIME);
        co_await eng::wait_for(up);
        co_await eng::wait(BITE_TIME);
        auto down = create_tween();
        down->tween_property(sprite, "position:y", HEIGHT, RISE_TIME);
        co_await eng::wait_for(down);
    }
    rising_ = false;
}

}  // namespace kestrin
