/*
 * Connects each power state to its owning player and runs the fireball throw of the fire power.
 * Each frame's update checks the input, the count and the player's state before throwing. A throw
 * raises the count at once, and the ball's tree_exited signal lowers it again, which frees a slot
 * for the next throw.
 */
#include "player/power_up_state.h"

#include "core/global.h"
#include "engine/core/log.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/scene/packed_scene.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(PowerUpState)
ENG_REGISTER(Fire)

void PowerUpState::bind(ClassBuilder<PowerUpState>& b) {
    b.property("state_name", &PowerUpState::state_name);
    b.property("power_tier", &PowerUpState::power_tier);
    b.property("hitbox_size", &PowerUpState::hitbox_size, PropertyHint::ENUM, "Small,Big");
    b.property("damage_state", &PowerUpState::damage_state);
}

void PowerUpState::_enter_tree() {
    // Null when the owner is no Player, so the methods of Fire test it before use.
    player = dynamic_cast<Player*>(get_owner());
}

void Fire::bind(ClassBuilder<Fire>& b) {
    b.property("fireball_amount", &Fire::fireball_amount);
    b.property("fireball_scene", &Fire::fireball_scene);
    b.method("throw_fireball", &Fire::throw_fireball);
}

void Fire::update(double delta) {
    Global* g = Global::get();
    if (!player || !g || delta <= 0.0) return;
    if (!g->player_action_just_pressed("action", player->player_id)) return;
    if (fireball_amount >= MAX_FIREBALLS) return;
    if (!player->states() || !player->states()->is_state("Normal")) return;
    throw_fireball();
}

void Fire::throw_fireball() {
    if (!player) return;
    std::string err;
    auto scene = PackedScene::load(fireball_scene, &err);
    if (!scene) {
        push_error(fireball_scene + ": cannot load the fireball scene" + (err.empty() ? "" : ": " + err));
        return;
    }
    // The unique_ptr owns the ball until add_beside takes it, so the early return below frees it.
    std::unique_ptr<Node> made = scene->instantiate();
    auto* ball = dynamic_cast<Node2D*>(made.get());
    Node* beside = player->get_parent();
    if (!ball || !beside) {
        push_error(fireball_scene + ": the scene's root is no 2D node");
        return;
    }
    // Optional properties: a scene without them is still thrown.
    if (ball->has_property("character")) ball->set("character", player->character);
    if (ball->has_property("direction")) ball->set("direction", int64_t(player->direction));
    // Facing right (direction 1) with gravity_vector (0, 1), the ball starts at (+4, -16) from the
    // player.
    ball->set_global_position(player->get_global_position() + Vector2(4.0 * player->direction, 0.0) -
                              player->gravity_vector * 16.0);
    if (auto* body = dynamic_cast<CharacterBody2D*>(ball)) body->velocity.y = 100.0;
    // Counted before the ball is handed over, so a ball still waiting to be added already fills a
    // slot.
    ++fireball_amount;
    // Counted until it leaves the level, however it goes (burst, off screen, level freed).
    ball->tree_exited.connect(this, [this] { --fireball_amount; });
    player->add_beside(std::move(made));
    player->play_sfx("fireball");
    start(attack_pose());
}

// Holds the attacking flag for 0.1 s without blocking the throw, then clears it.
Task Fire::attack_pose() {
    if (player) player->attacking = true;
    co_await wait(0.1);
    if (player) player->attacking = false;
}

}  // namespace kestrin
