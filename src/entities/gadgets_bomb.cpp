/*
 * Runs a lit bomb from its countdown to its blast, and the blast until it fades. The bomb's tick
 * counts timer down and calls explode, which stops it and starts a Task that shows the burst, adds
 * the blast scene to the world and frees the bomb. The blast ends itself in the same way, and
 * meanwhile destroys the blocks that enter it.
 */
#include "entities/gadgets_bomb.h"

#include "core/audio_manager.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/scene/packed_scene.h"
#include "entities/block.h"
#include "entities/enemy_movement.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(KablitHeld)
ENG_REGISTER(Explosion)

namespace {

AnimatedSprite2D* sprite_of(Node* self) { return self->get_node_as<AnimatedSprite2D>(NodePath("Sprite")); }

// Leaves an animation that is already running alone. The countdown asks for Flash on every tick,
// and restarting it each time would hold it on its first frame.
bool play(AnimatedSprite2D* s, const std::string& anim) {
    if (!s || !s->get_sprite_frames() || !s->get_sprite_frames()->has_animation(anim)) return false;
    if (s->get_animation() != anim || !s->is_playing()) s->play(anim);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lit bomb

void KablitHeld::bind(ClassBuilder<KablitHeld>& b) {
    b.property("timer", &KablitHeld::timer);
    b.property("can_move", &KablitHeld::can_move);
    b.method("kick", &KablitHeld::kick);
    b.method("explode", &KablitHeld::explode);
}

KablitHeld::KablitHeld() { set_physics_process(true); }

void KablitHeld::_ready() {
    if (auto* m = get_node_as<BasicEnemyMovement>(NodePath("Movement"))) m->auto_call = can_move;
}

void KablitHeld::_physics_process(double delta) {
    if (exploding_) return;
    timer -= delta;
    AnimatedSprite2D* s = sprite_of(this);
    if (timer <= FLASH_AT) play(s, "Flash");
    if (s) s->flip_h = direction > 0;
    if (timer <= 0) {
        timer = 99;
        explode();
    }
}

void KablitHeld::explode() {
    if (exploding_ || is_queued_for_deletion()) return;
    // Stops both the countdown and a second explode while the burst animation is still playing.
    exploding_ = true;
    // It bursts where it stands.
    if (auto* m = get_node_as<BasicEnemyMovement>(NodePath("Movement"))) m->active = false;
    velocity = Vector2();
    start(explode_step());
}

Task KablitHeld::explode_step() {
    AnimatedSprite2D* s = sprite_of(this);
    // A missing or looping animation has no end to await, so the blast then comes at once.
    if (play(s, "Explode") && !s->get_sprite_frames()->get_animation_loop("Explode")) co_await signal_of(s->animation_finished);
    Node* parent = spawn_parent();
    auto scene = PackedScene::load(EXPLOSION);
    if (auto blast = scene ? scene->instantiate_as<Node2D>() : nullptr; blast && parent) {
        const Vector2 at = get_global_position() + Vector2(0, -BLAST_RISE);
        // Added to the spawn parent and not to the bomb, which is about to be freed and would take
        // the blast with it.
        Node2D* placed = parent->add_child(blast.release());
        placed->set_global_position(at);
    }
    queue_free();
}

void KablitHeld::kick(Node2D* kicker) {
    play_sfx_here("kick");
    if (auto* p = dynamic_cast<Player*>(kicker)) p->kick_anim();
    // A null kicker counts as directly above, so the facing decides. A bomb at x 50 kicked from x
    // 60 gives -10, hence side -1, away from the kicker.
    double dx = kicker ? get_global_position().x - kicker->get_global_position().x : 0.0;
    // Right above the kicker it goes the way it already faces.
    const int side = dx > 0 ? 1 : dx < 0 ? -1 : (direction >= 0 ? 1 : -1);
    velocity.x = KICK_SPEED * side;
    direction = side;
    velocity.y = KICK_HOP;
}

// ---------------------------------------------------------------------------------------------
// Blast

void Explosion::bind(ClassBuilder<Explosion>& b) { b.method("on_body_entered", &Explosion::on_body_entered); }

void Explosion::_ready() { start(fade()); }

Task Explosion::fade() {
    AnimatedSprite2D* s = sprite_of(this);
    if (play(s, "Explode") && !s->get_sprite_frames()->get_animation_loop("Explode"))
        co_await signal_of(s->animation_finished);
    else
        co_await wait(0.5);
    queue_free();
}

void Explosion::on_body_entered(Node2D* body) {
    // A block already waiting for deletion is skipped, so it is not destroyed twice.
    if (auto* blk = dynamic_cast<Block*>(body); blk && blk->destructable && !blk->is_queued_for_deletion()) blk->destroy();
}

}  // namespace kestrin
