/*
 * Moves a bouncing shot until it strikes something, then swaps it for an explosion. Each tick sets
 * the velocity, applies gravity or a bounce, tests for a wall, and then slides. hit is the single
 * way to burst, whether called from the tick or from outside, and burst_ makes it work once.
 */
#include "entities/fireball.h"

#include "core/audio_manager.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/scene/packed_scene.h"

namespace kestrin {

using eng::NodePath;
using eng::Vector2;

ENG_REGISTER(FireBall)

void FireBall::bind(eng::ClassBuilder<FireBall>& b) {
    b.property("character", &FireBall::character);
    b.property("direction", &FireBall::direction);
    b.method("hit", &FireBall::hit, {true});
    b.method("summon_explosion", &FireBall::summon_explosion);
}

FireBall::FireBall() { set_physics_process(true); }

void FireBall::_physics_process(double) {
    if (burst_) return;
    if (auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"))) {
        sprite->set_scale(Vector2(direction < 0 ? -1.0 : 1.0, 1.0));
        sprite->speed_scale = direction * 2.0;
    }
    velocity.x = MOVE_SPEED * direction;
    velocity.y = std::min(velocity.y + GRAVITY, MAX_FALL_SPEED);
    // Comes after gravity so that the bounce replaces the fall speed rather than adding to it.
    if (is_on_floor()) velocity.y = BOUNCE_SPEED;
    if (is_on_wall() || (is_on_ceiling() && is_on_floor() && get_floor_normal().x != 0.0)) {
        hit();
        return;
    }
    move_and_slide();
}

void FireBall::hit(bool play_sfx) {
    if (burst_) return;
    // Set before the rest because queue_free leaves the node alive for now, and a further hit
    // would spawn a second explosion.
    burst_ = true;
    if (play_sfx)
        if (AudioManager* audio = AudioManager::get()) audio->play_sfx("bump", get_global_position());
    summon_explosion();
    queue_free();
}

eng::Node2D* FireBall::summon_explosion() {
    auto scene = eng::PackedScene::load(EXPLOSION);
    auto inst = scene ? scene->instantiate_as<eng::Node2D>() : nullptr;
    if (!inst || !get_parent()) return nullptr;
    eng::Node2D* boom = get_parent()->add_child(inst.release());
    boom->set_global_position(get_global_position());
    return boom;
}

}  // namespace kestrin
