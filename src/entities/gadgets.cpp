/*
 * Runs a set of scene gadgets that bounce, push, shoot at or hurt players. Control enters in three
 * ways: bound methods that signals or animations call, per-tick physics steps, and Tasks that
 * carry an effect on past a tick, a delay or the end of an animation. The Tasks and the steps
 * share state through member flags and child nodes, and child nodes are looked up by path and
 * tested, so a scene without an optional part loses that effect alone. Anything that must last
 * beyond a wait is held by ObjectRef, which gives null once the object is gone.
 */
#include "entities/gadgets.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/animation_player.h"
#include "engine/render/cpu_particles2d.h"
#include "entities/block.h"
#include "player/player.h"
#include "player/player_areas.h"
#include "player/state_machine.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(SpringBlock)
ENG_REGISTER(Bumper)
ENG_REGISTER(Trampoline)
ENG_REGISTER(WindArea)
ENG_REGISTER(Burner)
ENG_REGISTER(Cannon)
ENG_REGISTER(SpikeBall)
ENG_REGISTER(BubbleParticle)

namespace {

AnimatedSprite2D* sprite_named(Node* self, const char* name = "Sprite") {
    return self->get_node_as<AnimatedSprite2D>(NodePath(name));
}

// Tells the caller whether the animation really started. Callers that wait for animation_finished
// depend on this: with no sprite or no such animation the signal would not come and the Task would
// hang.
bool sprite_play(AnimatedSprite2D* s, const std::string& anim) {
    if (!s) return false;
    auto frames = s->get_sprite_frames();
    if (!frames || !frames->has_animation(anim)) return false;
    s->play(anim);
    return true;
}

void sfx_at(const std::string& name, const Vector2& at) {
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx(name, at);
}

// Asks for this player's own input by player_id, so one player's button does not lift another.
// Without a Global the answer is false and the plain bounce is used.
bool jump_held(const Player* p) {
    Global* g = Global::get();
    return g && g->player_action_pressed("jump", p->player_id);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Spring block

void SpringBlock::bind(ClassBuilder<SpringBlock>& b) {
    b.property("is_super", &SpringBlock::is_super);
    b.method("on_player_entered", &SpringBlock::on_player_entered);
}

void SpringBlock::on_player_entered(Object* player) {
    auto* p = dynamic_cast<Player*>(player);
    if (!p) return;
    p->enemy_bounce_off(false);
    start(bounce_look());
    sfx_at("spring", get_global_position());
    // The player's bounce is set one tick later; the boost waits as long and runs after it.
    if (is_super) start(super_boost(ObjectRef<Player>(p)));
}

Task SpringBlock::bounce_look() {
    AnimatedSprite2D* s = sprite_named(this);
    if (!sprite_play(s, "Bounce")) co_return;
    // A looping animation has no end to wait for, so Idle then follows at once.
    if (!s->get_sprite_frames()->get_animation_loop("Bounce")) co_await signal_of(s->animation_finished);
    sprite_play(s, "Idle");
}

// Takes an ObjectRef because the player may be freed during the tick it waits. The factor scales
// whatever vertical speed is set by then: -300 becomes -450.
Task SpringBlock::super_boost(ObjectRef<Player> player) {
    co_await next_tick();
    if (Player* p = player.get()) p->velocity.y *= SUPER_FACTOR;
}

// ---------------------------------------------------------------------------------------------
// Bumper

void Bumper::bind(ClassBuilder<Bumper>& b) { b.method("bounce_player", &Bumper::bounce_player); }

// Picks the launch from where the player stands relative to the centre, then starts two Tasks: one
// re-arms the detection shape, the other returns the sprite to Idle.
void Bumper::bounce_player(Object* player) {
    auto* p = dynamic_cast<Player*>(player);
    if (!p) return;
    sprite_play(sprite_named(this), "Bounce");
    auto* anim = get_node_as<AnimationPlayer>(NodePath("AnimationPlayer"));
    // Ends a bounce still in progress so that the one played further down starts anew.
    if (anim) anim->stop();
    const bool held = jump_held(p);
    const Vector2 from = get_global_position();
    const Vector2 at = p->get_global_position();
    // y grows downwards, so this holds when the player is more than 8 px above the centre. For a
    // bumper at y 100, a player at 91 is thrown up and one at 92 is pushed away.
    if (at.y + 8 < from.y) {
        p->velocity.x *= 0.8;
        if (held) {
            p->gravity = p->JUMP_GRAVITY;
            p->jump_cancelled = false;
            p->velocity.y = HIGH_STRENGTH;
            p->has_jumped = true;
        } else {
            p->velocity.y = LOW_STRENGTH;
        }
    } else {
        Vector2 away = at - from;
        // A player exactly on the centre has no direction, so it goes straight up instead of
        // dividing by zero. Otherwise the offset becomes a unit vector: 30 right and 40 below
        // gives (0.6, 0.8) and a velocity of (120, 160).
        away = away.length() > 0 ? away / away.length() : Vector2(0, -1);
        p->velocity = away * SIDE_PUSH;
        if (held) {
            p->gravity = p->JUMP_GRAVITY;
            // Replaces the vertical part of the push and keeps the sideways part, so (120, 160)
            // becomes (120, -300).
            p->velocity.y = SIDE_JUMP;
            p->has_jumped = true;
        }
    }
    sfx_at(held ? "bumper_high" : "bumper", from);
    start(rearm());
    if (anim && anim->has_animation("Bounce")) anim->play("Bounce");
    // Must follow play(), because back_to_idle waits only if the player is already running an
    // animation.
    start(back_to_idle());
}

Task Bumper::rearm() {
    // Off and on again a tick later: a player still touching it is bounced once more.
    auto* shape = get_node_as<CollisionShapeNode2D>(NodePath("PlayerDetection/Shape"));
    if (!shape) co_return;
    shape->set_disabled(true);
    co_await next_tick();
    shape->set_disabled(false);
}

Task Bumper::back_to_idle() {
    auto* anim = get_node_as<AnimationPlayer>(NodePath("AnimationPlayer"));
    if (anim && anim->is_playing()) {
        // Other animations may finish on the same player, so it waits on until the name is Bounce.
        while (true) {
            std::string finished = co_await signal_of(anim->animation_finished);
            if (finished == "Bounce") break;
        }
    }
    sprite_play(sprite_named(this), "Idle");
}

// ---------------------------------------------------------------------------------------------
// Trampoline

void Trampoline::bind(ClassBuilder<Trampoline>& b) {
    b.property("bounce_height", &Trampoline::bounce_height);
    b.method("bounce_players", &Trampoline::bounce_players);
    b.method("on_area_exited", &Trampoline::on_area_exited);
}

Trampoline::Trampoline() { set_physics_process(true); }

// Catches players that land, then pins each held one to the sinking joint. The hold ends in
// bounce_players, which empties the list.
void Trampoline::_physics_process(double) {
    if (auto* hitbox = get_node_as<Area2D>(NodePath("Hitbox"))) {
        for (Area2D* area : hitbox->get_overlapping_areas()) {
            Player* p = player_of_area(area);
            // Skips a player in the air, one moving upwards and one whose spring_bouncing is set,
            // so nobody just launched is caught again on the way out.
            if (!p || !p->is_actually_on_floor() || p->spring_bouncing || p->velocity.y < 0) continue;
            p->velocity.x = 0;
            // on_area_exited can clear spring_bouncing while the player is still listed. This
            // search then prevents a second entry and a restart of the animation.
            const bool known = std::any_of(players.begin(), players.end(), [p](const auto& r) { return r.get() == p; });
            if (known) continue;
            players.emplace_back(p);
            if (auto* anim = get_node_as<AnimationPlayer>(NodePath("Animation"))) anim->play("Bounce");
            p->spring_bouncing = true;
        }
    }
    // Drops players freed while held; the loop below uses each pointer without a test.
    std::erase_if(players, [](const auto& r) { return !r.is_valid(); });
    if (auto* joint = get_node_as<Node2D>(NodePath("PlayerCollision/PlayerJoint")))
        for (auto& ref : players) {
            Player* p = ref.get();
            // Only the height follows the joint; x stays the player's own.
            p->set_global_position(Vector2(p->get_global_position().x, joint->get_global_position().y));
        }
}

// Launches the held players, each by its own jump button, but plays one sound for them all: a
// single held jump is enough for "spring".
void Trampoline::bounce_players() {
    bool any_held = false;
    for (auto& ref : players) {
        Player* p = ref.get();
        if (!p) continue;
        if (jump_held(p)) {
            any_held = true;
            p->velocity.y = bounce_height;
            p->gravity = p->JUMP_GRAVITY;
            p->has_jumped = true;
        } else {
            p->velocity.y = PLAIN_BOUNCE;
        }
    }
    if (!players.empty()) sfx_at(any_held ? "spring" : "bump", get_global_position());
    // Without this the next tick would pin the launched players to the joint again. Their
    // spring_bouncing stays set until on_area_exited clears it.
    players.clear();
}

void Trampoline::on_area_exited(Area2D* area) {
    if (Player* p = player_of_area(area)) p->spring_bouncing = false;
}

// ---------------------------------------------------------------------------------------------
// Wind area

void WindArea::bind(ClassBuilder<WindArea>& b) { b.property("wind_force", &WindArea::wind_force); }

WindArea::WindArea() { set_physics_process(true); }

void WindArea::_ready() {
    Area2D::_ready();
    start(move_behind());
}

Task WindArea::move_behind() {
    co_await wait(0.1);
    // Index 0 makes it the first child, which is drawn before its later siblings and so behind
    // them.
    if (Node* parent = get_parent()) parent->move_child(this, 0);
}

void WindArea::_physics_process(double delta) {
    bool player_inside = false;
    for (Area2D* area : get_overlapping_areas()) {
        Player* p = player_of_area(area);
        if (!p) continue;
        // Set before the tests below, so the particles and sound also run for a player the wind
        // does not push, such as one against a wall.
        player_inside = true;
        if (p->spring_bouncing || p->is_actually_on_wall()) continue;
        if (!p->states() || !p->states()->is_state("Normal")) continue;
        // Shifts the position and leaves velocity alone, so no speed is left over outside the
        // wind. At 30 px/s and 60 ticks a second this is half a pixel a tick.
        p->set_position(p->get_position() + Vector2(wind_force * delta, 0));
    }
    if (auto* particles = get_node_as<CPUParticles2D>(NodePath("Particles"));
        particles && particles->is_emitting() != player_inside)
        particles->set_emitting(player_inside);
    // Acts only when the sound's state differs from what is wanted, so play() is not called again
    // on every tick.
    if (auto* sound = get_node_as<AudioStreamPlayer>(NodePath("SFX"))) {
        if (player_inside && !sound->is_playing())
            sound->play();
        else if (!player_inside && sound->is_playing())
            sound->stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Burner

void Burner::bind(ClassBuilder<Burner>& b) {
    b.property("direction", &Burner::direction, PropertyHint::ENUM, "Up,Down,Left,Right");
    b.method("do_cycle", &Burner::do_cycle);
    b.method("damage_player", &Burner::damage_player);
}

void Burner::_ready() {
    AnimatableBody2D::_ready();
    // The hurtbox is off and the flame hidden before the timer starts, so the burner is harmless
    // until its first cycle.
    set_hurting(false);
    if (auto* flame = sprite_named(this, "Flame")) flame->hide();
    if (auto* t = get_node_as<Timer>(NodePath("Timer"))) t->start();
}

void Burner::set_hurting(bool on) {
    if (auto* shape = get_node_as<CollisionShapeNode2D>(NodePath("Flame/Hurtbox/Shape"))) shape->set_disabled(!on);
}

// Reads the shape itself rather than a separate flag, so the answer cannot drift from what
// set_hurting did. No shape means not burning.
bool Burner::is_burning() const {
    auto* shape = get_node_as<CollisionShapeNode2D>(NodePath("Flame/Hurtbox/Shape"));
    return shape && !shape->is_disabled();
}

void Burner::do_cycle() { start(cycle()); }

// Keeps the hurt window on its own clock, 0.25 s to 1.75 s, while flame() runs the pictures beside
// it. Changing the length of an animation therefore does not change when the flame hurts. The
// timer is started again once the hurting is over.
Task Burner::cycle() {
    // The race's starting countdown (not built yet) will hold the flame here as well.
    sfx_at("burner", get_global_position());
    start(flame());
    co_await wait(IGNITE_DELAY);
    set_hurting(true);
    co_await wait(BURN_TIME);
    set_hurting(false);
    if (auto* t = get_node_as<Timer>(NodePath("Timer"))) t->start();
}

Task Burner::flame() {
    AnimatedSprite2D* f = sprite_named(this, "Flame");
    if (!f) co_return;
    f->show();
    if (sprite_play(f, "Rise")) co_await signal_of(f->animation_finished);
    sprite_play(f, "Loop");
    co_await wait(LOOP_TIME);
    if (sprite_play(f, "Fall")) co_await signal_of(f->animation_finished);
    f->hide();
}

void Burner::damage_player(Object* player) {
    if (auto* p = dynamic_cast<Player*>(player)) p->damage();
}

// ---------------------------------------------------------------------------------------------
// Cannon

void Cannon::bind(ClassBuilder<Cannon>& b) {
    b.property("item", &Cannon::item).class_name = "PackedScene";
    b.property("head_angle", &Cannon::head_angle, PropertyHint::RANGE, "0,8");
    b.property("stand_angle", &Cannon::stand_angle, PropertyHint::RANGE, "0,4");
    // A running count of living shots rather than a setting, hence not stored.
    b.property("amount", &Cannon::amount).storage = false;
    b.method("shoot", &Cannon::shoot);
}

// Entry 8 repeats entry 0 because eight eighths are a full turn, and the clamp keeps a bad angle
// inside the table. Angle 3 gives (1, 1), down and to the right, which matches the 135 degrees
// _ready turns the head. A diagonal shot leaves at (100, 100), about 141 px/s.
Vector2 Cannon::head_direction(int angle) {
    static const Vector2 dirs[9] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
    return dirs[std::clamp(angle, 0, 8)];
}

void Cannon::_ready() {
    if (auto* head = get_node_as<Node2D>(NodePath("Head"))) head->set_rotation_degrees(45.0 * std::clamp(head_angle, 0, 8));
    if (auto* t = get_node_as<Timer>(NodePath("Timer"))) t->start();
}

Node2D* Cannon::shoot() {
    if (amount >= MAX_ALIVE) return nullptr;
    if (auto* ray = get_node_as<RayCast2D>(NodePath("Head/Raycast"))) {
        // Refreshes the ray now, since its stored result may date from an earlier step. A blocked
        // muzzle fires nothing and leaves amount as it was.
        ray->force_raycast_update();
        if (ray->is_colliding()) return nullptr;
    }
    Ref<PackedScene> scene = item ? item : PackedScene::load(CANNON_BALL);
    auto inst = scene ? scene->instantiate_as<Node2D>() : nullptr;
    Node* parent = get_parent();
    if (!inst || !parent) {
        // Logs the failure once per cannon rather than at every attempt.
        if (!warned_)
            if (Global* g = Global::get()) g->log_error("Cannon " + get_name() + ": no shot to fire (" + Block::scene_path(scene) + ")");
        warned_ = true;
        return nullptr;
    }
    const Vector2 dir = head_direction(head_angle);
    // Items differ in what they expose, so each property is set only where it exists. This happens
    // before add_child, so the values are in place when the shot enters the tree.
    if (inst->has_property("direction_vector")) inst->set("direction_vector", dir);
    if (inst->has_property("velocity")) inst->set("velocity", dir * SHOT_SPEED);
    // A shot straight up or down has no side, so it keeps the direction its scene gave it.
    if (dir.x != 0 && inst->has_property("direction")) inst->set("direction", int64_t(dir.x > 0 ? 1 : -1));
    Vector2 at = get_global_position();
    // Items other than the cannon ball start further out: 4 px for a straight head, 4 px on both
    // axes for a diagonal one.
    if (Block::scene_path(scene) != CANNON_BALL) at += dir * 4.0;
    // A shot can outlive its cannon, so the callback goes through a reference that may be null by
    // then. It gives back the place in amount when the shot leaves the tree.
    ObjectRef<Cannon> self(this);
    inst->tree_exited.connect(this, [self]() {
        if (Cannon* c = self.get()) c->amount = std::max(0, c->amount - 1);
    });
    amount += 1;
    sfx_at("cannon", get_global_position());
    Node2D* shot = parent->add_child(inst.release());
    // Set after add_child, because a global position depends on the parent.
    shot->set_global_position(at);
    return shot;
}

// ---------------------------------------------------------------------------------------------
// Spike ball

void SpikeBall::bind(ClassBuilder<SpikeBall>& b) {
    b.property("can_gravity", &SpikeBall::can_gravity);
    b.property("destruction_particle_scene", &SpikeBall::destruction_particle_scene).class_name = "PackedScene";
    b.method("on_area_entered", &SpikeBall::on_area_entered);
    b.method("break_ball", &SpikeBall::break_ball);
}

SpikeBall::SpikeBall() { set_physics_process(true); }

// The floor and wall tests read the contacts left by the last move_and_slide, so they come before
// this tick's move. A ball with can_gravity off gets no downward pull until it touches a floor.
void SpikeBall::_physics_process(double delta) {
    if (broken_) return;
    Global* g = Global::get();
    const double gravity = g ? g->entity_gravity : 10.0;
    if (can_gravity) velocity.y += gravity;
    if (is_on_floor()) {
        can_gravity = true;
        // The normal leans downhill, so its x part speeds the ball that way: 0.5 adds 2 px/s a
        // tick, and flat ground adds nothing.
        velocity.x += 4.0 * get_floor_normal().x;
    }
    if (is_on_wall()) {
        break_ball();
        return;
    }
    const Vector2 n = get_floor_normal();
    const auto sgn = [](double v) { return (v > 0) - (v < 0); };
    // Holds when the ball is not moving downhill on a clear slope, and turns its speed into lift.
    // With velocity (30, 40), normal (-0.6, -0.8) and gravity 10, velocity.y becomes 50 * -0.8 +
    // 10 = -30.
    if (is_on_floor() && sgn(n.x) != sgn(velocity.x) && std::abs(n.x) > 0.2)
        velocity.y = velocity.length() * n.y + gravity;
    move_and_slide();

    // Turns 8 degrees for each pixel of sideways speed, so 45 px makes a full turn.
    if (auto* s = get_node_as<Node2D>(NodePath("Sprite")))
        s->set_rotation_degrees(s->get_rotation_degrees() + velocity.x * delta * 8.0);

    if (auto* hitbox = get_node_as<Area2D>(NodePath("Hitbox"))) {
        // Gathers the blocks first and emits afterwards, because a handler may free a block; the
        // references then read null. Blocks placed 8 px or more above the ball are left out.
        std::vector<ObjectRef<Block>> struck;
        for (Node2D* body : hitbox->get_overlapping_bodies())
            if (auto* blk = dynamic_cast<Block*>(body); blk && blk->get_global_position().y > get_global_position().y - 8)
                struck.emplace_back(blk);
        for (auto& ref : struck)
            if (Block* blk = ref.get(); blk && !blk->is_queued_for_deletion()) blk->shell_block_hit.emit(nullptr);
    }
}

// Tests the owner from the most particular case to the most general, and each match returns. The
// ball's own areas count as a spike ball and are ignored.
void SpikeBall::on_area_entered(Area2D* area) {
    if (!area || broken_) return;
    Node* owner = area->get_owner();
    if (dynamic_cast<SpikeBall*>(owner)) {
        if (owner != this) break_ball();
        return;
    }
    if (auto* p = dynamic_cast<Player*>(owner)) {
        // The hammer's hitbox is owned by the player too, so it has to be told apart by name or a
        // swing at the ball would hurt the player.
        if (p->is_invincible || area->get_name() == "HammerHitbox")
            break_ball();
        else
            p->damage();
        return;
    }
    // An enemy with a part that feels shells dies by the ball.
    if (owner && owner->has_node(NodePath("ShellDetection")) && owner->has_method("die_from_object"))
        owner->call("die_from_object", Array{Variant(static_cast<Object*>(this))});
}

void SpikeBall::break_ball() {
    if (broken_) return;
    // Set first, since the node lives on until queue_free takes effect and other contacts may
    // still call in; they find the flag and do nothing.
    broken_ = true;
    if (destruction_particle_scene && get_parent()) {
        if (auto inst = destruction_particle_scene->instantiate_as<Node2D>()) {
            Node2D* pieces = get_parent()->add_child(inst.release());
            pieces->set_global_position(get_global_position());
        }
    }
    sfx_at("block_break", get_global_position());
    queue_free();
}

// ---------------------------------------------------------------------------------------------
// Air bubble

void BubbleParticle::bind(ClassBuilder<BubbleParticle>& b) { b.property("can_kill", &BubbleParticle::can_kill); }

BubbleParticle::BubbleParticle() { set_physics_process(true); }

void BubbleParticle::_ready() { start(arm()); }

// can_kill starts the out-of-water test. A scene that sets it beforehand gets the test from the
// first tick.
Task BubbleParticle::arm() {
    co_await wait(MIN_LIFE);
    can_kill = true;
}

void BubbleParticle::_physics_process(double delta) {
    set_position(get_position() + Vector2(0, -RISE_SPEED * delta));
    // Applies at any age, unlike the water test below.
    if (get_global_position().y < TOP) {
        queue_free();
        return;
    }
    if (!can_kill) return;
    auto* detect = get_node_as<Area2D>(NodePath("WaterDetection"));
    // With no detector the bubble cannot tell that it left the water, and rises until TOP ends it.
    if (!detect) return;
    const auto areas = detect->get_overlapping_areas();
    const auto bodies = detect->get_overlapping_bodies();
    // Water may show up as an area or as a body, so both lists are searched by class name.
    const bool wet = std::any_of(areas.begin(), areas.end(), [](Area2D* a) { return a->is_class("WaterArea"); }) ||
                     std::any_of(bodies.begin(), bodies.end(), [](Node2D* b) { return b->is_class("WaterArea"); });
    if (!wet) queue_free();
}

}  // namespace kestrin
