/*
 * Drives platforms and blocks that move on their own or react to a player. Ordinary steps add
 * speed times delta through `set_position`, while resets and wraps go through `teleport`, so the
 * jump is not treated as motion that carries a rider. Player contact arrives either through bound
 * enter and exit callbacks or by polling a detection area each physics tick. The rope elevator
 * also depends on a second instance: linked pulleys write each other's velocity and read each
 * other's `dropped` flag.
 */
#include "entities/moving_platforms.h"

#include <cmath>

#include "core/audio_manager.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/animation_player.h"
#include "engine/core/timer.h"
#include "engine/ui/picture_rects.h"
#include "player/player.h"
#include "player/player_areas.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(DonutBlock)
ENG_REGISTER(FallThroughBlock)
ENG_REGISTER(CloudPlatform)
ENG_REGISTER(ElevatorPlatform)
ENG_REGISTER(FallingPlatform)
ENG_REGISTER(RopeElevatorPlatform)

namespace {

void play_sprite(Node* self, const std::string& name) {
    if (auto* s = self->get_node_as<AnimatedSprite2D>(NodePath("Sprite"))) s->play(name);
}

void play_animation(Node* self, const std::string& name) {
    if (auto* a = self->get_node_as<AnimationPlayer>(NodePath("AnimationPlayer"))) a->play(name);
}

CollisionShapeNode2D* collision_of(Node* self) { return self->get_node_as<CollisionShapeNode2D>(NodePath("Collision")); }

// Whether a player whose area overlaps the detection stands on the floor (and, with
// `above_y`, stands no lower than 4 px under the platform's top).
bool stood_on(Area2D* detection, const Node2D* platform, bool check_height) {
    if (!detection) return false;
    for (Area2D* a : detection->get_overlapping_areas()) {
        Player* p = player_of_area(a);
        if (!p || !p->is_actually_on_floor()) continue;
        // With the platform at y 100, a player at 104 still counts and one at 105 does not. The
        // loop goes on, since another player may qualify.
        if (check_height && p->get_global_position().y - 4 > platform->get_global_position().y) continue;
        return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Donut block

void DonutBlock::bind(ClassBuilder<DonutBlock>& b) {
    b.property("falling", &DonutBlock::falling);
    b.method("on_player_entered", &DonutBlock::on_player_entered);
    b.method("on_player_exited", &DonutBlock::on_player_exited);
    b.method("start_falling", &DonutBlock::start_falling);
    b.method("respawn", &DonutBlock::respawn);
}

DonutBlock::DonutBlock() { set_physics_process(true); }

void DonutBlock::_ready() {
    AnimatableBody2D::_ready();
    // Stored in global space, the form `respawn` hands to `teleport`.
    start_global_ = get_global_position();
}

void DonutBlock::_physics_process(double delta) {
    if (falling) set_position(get_position() + Vector2(0, FALL_SPEED * delta));
    // The Fall sprite shows as soon as a player is in the area, even before the block moves. While
    // it falls with nobody there, neither branch runs and the last sprite stays.
    auto* detection = get_node_as<PlayerDetection>(NodePath("PlayerDetection"));
    if (detection && detection->is_player_in_area())
        play_sprite(this, "Fall");
    else if (!falling)
        play_sprite(this, "Idle");
}

void DonutBlock::on_player_entered() { play_animation(this, "Shake"); }

void DonutBlock::on_player_exited() {
    // Only the shake stops: a block growing back, or one already falling, goes on.
    auto* a = get_node_as<AnimationPlayer>(NodePath("AnimationPlayer"));
    if (a && a->get_current_animation() == "Shake") a->play("RESET");
}

void DonutBlock::start_falling() {
    // A repeated call must not restart FallTimer, which would stretch the fall.
    if (falling) return;
    falling = true;
    if (auto* c = collision_of(this)) c->set_one_way_collision(true);
    if (auto* t = get_node_as<Timer>(NodePath("FallTimer"))) t->start();
}

void DonutBlock::respawn() {
    if (auto* c = collision_of(this)) c->set_one_way_collision(false);
    // Cleared together with the teleport, so the next tick does not move the block off its start
    // again.
    falling = false;
    teleport(start_global_);
    play_animation(this, "Grow");
}

// ---------------------------------------------------------------------------------------------
// Fall-through block

void FallThroughBlock::bind(ClassBuilder<FallThroughBlock>& b) {
    b.method("on_player_entered", &FallThroughBlock::on_player_entered);
    b.method("on_player_exited", &FallThroughBlock::on_player_exited);
}

void FallThroughBlock::on_player_entered(Object*) {
    play_sprite(this, "Turn");
    start(open_after_a_tick());
}

Task FallThroughBlock::open_after_a_tick() {
    // One tick later the floor goes, so the player has landed and then drops through.
    co_await next_tick();
    // The floor stays open until `on_player_exited` enables the shape again.
    if (auto* c = collision_of(this)) c->set_disabled(true);
}

void FallThroughBlock::on_player_exited(Object*) {
    play_sprite(this, "Idle");
    if (auto* c = collision_of(this)) c->set_disabled(false);
}

// ---------------------------------------------------------------------------------------------
// Cloud platform

void CloudPlatform::bind(ClassBuilder<CloudPlatform>& b) {
    b.property("active", &CloudPlatform::active);
    b.method("on_player_entered", &CloudPlatform::on_player_entered);
    b.method("reset", &CloudPlatform::reset);
}

CloudPlatform::CloudPlatform() { set_physics_process(true); }

void CloudPlatform::_ready() {
    AnimatableBody2D::_ready();
    start_global_ = get_global_position();
}

void CloudPlatform::_physics_process(double delta) {
    // Once started, it drifts on whether or not the player is still aboard, until `active` is
    // cleared, as `reset` does.
    if (active) set_position(get_position() + Vector2(DRIFT_SPEED * delta, 0));
}

void CloudPlatform::on_player_entered(Object* player) {
    auto* p = dynamic_cast<Player*>(player);
    // Jumping up through it does not start it; landing (or falling slowly onto it) does.
    if (p && p->velocity.y > -p->FALL_GRAVITY) active = true;
}

void CloudPlatform::reset() {
    teleport(start_global_);
    active = false;
}

// ---------------------------------------------------------------------------------------------
// Elevator and falling platform

void ElevatorPlatform::bind(ClassBuilder<ElevatorPlatform>& b) {
    b.property("vertical_direction", &ElevatorPlatform::vertical_direction, PropertyHint::ENUM, "Up:-1,Down:1");
    b.property("top", &ElevatorPlatform::top);
}

ElevatorPlatform::ElevatorPlatform() { set_physics_process(true); }

void ElevatorPlatform::_physics_process(double delta) {
    Vector2 pos = get_position();
    const double span = BOTTOM - top;
    // When `top` is not smaller than BOTTOM there is no range to wrap in, and a zero span would
    // make `fmod` return NaN.
    if (span <= 0) return;
    double y = pos.y + MOVE_SPEED * vertical_direction * delta;
    // Must be decided before the next line folds y back into range, after which a wrap can no
    // longer be seen.
    const bool wrapped = y < top || y >= BOTTOM;
    // The inner `fmod` keeps the sign of its input, so the span is added and the remainder taken
    // again. For a span of 200, a y 3 px above `top` gives -3, then 197, which is 3 px above
    // BOTTOM; a y exactly at BOTTOM becomes `top`.
    y = top + std::fmod(std::fmod(y - top, span) + span, span);
    if (wrapped)
        teleport(get_global_position() + Vector2(0, y - pos.y));  // a wrap carries nobody along
    else
        set_position(Vector2(pos.x, y));
}

void FallingPlatform::bind(ClassBuilder<FallingPlatform>&) {}

FallingPlatform::FallingPlatform() { set_physics_process(true); }

void FallingPlatform::_physics_process(double delta) {
    // It sinks only in ticks where a player stands on it, and stays at the height reached once the
    // player leaves.
    if (stood_on(get_node_as<Area2D>(NodePath("PlayerDetect")), this, true))
        set_position(get_position() + Vector2(0, FALL_SPEED * delta));
}

// ---------------------------------------------------------------------------------------------
// Rope elevator

void RopeElevatorPlatform::bind(ClassBuilder<RopeElevatorPlatform>& b) {
    b.property("linked_platform", &RopeElevatorPlatform::linked_platform);
    b.property("rope_top", &RopeElevatorPlatform::rope_top);
    b.property("velocity", &RopeElevatorPlatform::velocity);
    b.property("dropped", &RopeElevatorPlatform::dropped);
    // Not stored, because each physics tick works it out afresh.
    b.property("player_stood_on", &RopeElevatorPlatform::player_stood_on).storage = false;
}

RopeElevatorPlatform::RopeElevatorPlatform() {
    set_process(true);
    set_physics_process(true);
}

RopeElevatorPlatform* RopeElevatorPlatform::partner() const {
    return linked_platform.is_empty() ? nullptr : get_node_as<RopeElevatorPlatform>(linked_platform);
}

void RopeElevatorPlatform::_ready() {
    // Notes show at the platform, not at the pulley's root.
    if (Node* spawner = get_node_or_null(NodePath("Platform/ScoreNoteSpawner")))
        if (Node* platform = get_node_or_null(NodePath("Platform"))) spawner->set_owner(platform);
}

void RopeElevatorPlatform::_process(double) {
    // After the drop the rope keeps its last length instead of stretching after the falling
    // platform.
    if (dropped) return;
    auto* platform = get_node_as<Node2D>(NodePath("Platform"));
    auto* rope = get_node_as<Control>(NodePath("Rope"));
    if (!platform || !rope) return;
    rope->set_position(Vector2(rope->get_position().x, rope_top));
    // Clamped because a platform that passes above `rope_top` would give a negative height.
    rope->set_size(Vector2(rope->get_size().x, std::max(0.0, platform->get_position().y - rope_top)));
}

void RopeElevatorPlatform::_physics_process(double delta) {
    auto* platform = get_node_as<AnimatableBody2D>(NodePath("Platform"));
    if (!platform) return;
    player_stood_on = stood_on(platform->get_node_as<Area2D>(NodePath("PlayerDetection")), platform, false);
    if (dropped) {
        // The gain is per tick and not scaled by delta. A side that was rising when it dropped
        // first has to lose that speed: from -58, the twelfth tick gives 2 and it starts to sink.
        velocity += 5;
        platform->set_position(platform->get_position() + Vector2(0, velocity * delta));
        return;
    }
    RopeElevatorPlatform* other = partner();
    const bool at_top = platform->get_position().y <= rope_top;
    // Either side reaching the top drops both. The partner notices the flag in the same tick or
    // the next, depending on which of the two runs first. As `dropped` returns early from then on,
    // the sound and the note below happen once.
    if (at_top || (other && other->dropped)) {
        dropped = true;
        if (!at_top) {
            // The side that sank: it was the partner that reached the top.
            if (Settings::get_int("audio", "extra_sfx") == 1)
                if (AudioManager* audio = AudioManager::get()) audio->play_sfx("lift_fall", platform->get_global_position());
            if (Node* spawner = platform->get_node_or_null(NodePath("ScoreNoteSpawner")))
                if (spawner->has_method("spawn_note")) spawner->call("spawn_note", Array{int64_t(1000)});
        }
    }
    // Weight adds 2 per tick, while an empty side damps the speed. For two sides linked to each
    // other at 60 ticks a second, the damping factor is about 0.967, so with one side loaded the
    // speed levels off near 58.
    if (player_stood_on)
        velocity += 2;
    else
        velocity *= 1 - 2 * delta;
    // Both sides run this, so each works on the value the other just wrote. With a player on each,
    // the first goes from 0 to 2 and writes -2, then the second adds 2 and writes 0 back, so the
    // pair stays nearly balanced. This needs `linked_platform` set on both.
    if (other) other->velocity = -velocity;
    platform->set_position(platform->get_position() + Vector2(0, velocity * delta));
}

}  // namespace kestrin
