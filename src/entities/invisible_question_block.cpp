/*
 * Turns a passable block solid on its first hit from below: one area callback filters the contact,
 * reports the hit and enables the collision.
 */
#include "entities/invisible_question_block.h"

#include <cmath>

#include "engine/physics/shape_2d.h"
#include "player/player.h"

namespace kestrin {

ENG_REGISTER(InvisibleQuestionBlock)

void InvisibleQuestionBlock::bind(eng::ClassBuilder<InvisibleQuestionBlock>& b) {
    b.method("on_area_entered", &InvisibleQuestionBlock::on_area_entered);
}

void InvisibleQuestionBlock::on_area_entered(eng::Area2D* area) {
    if (revealed_ || !area) return;
    auto* player = dynamic_cast<Player*>(area->get_parent());
    auto* hitbox = get_node_as<eng::Area2D>(eng::NodePath("Hitbox"));
    if (!player || !hitbox) return;
    eng::Vector2 p = player->get_global_position();
    if (player->velocity.y >= 0.0) return;
    if (p.y <= hitbox->get_global_position().y) return;
    // Strictly less: 7 px off centre reveals the block, 8 px does not.
    if (std::abs(p.x - get_global_position().x) >= REVEAL_RANGE) return;
    // Set before the signal, so a handler that leads back here cannot reveal it twice.
    revealed_ = true;
    player_block_hit.emit(player);
    // The shape is still disabled at this point and cannot stop the player, so the rise is ended
    // by hand.
    player->velocity.y = 0.0;
    player->bump_ceiling();
    // Shapes are not switched while the physics step walks them.
    if (auto* shape = get_node_as<eng::CollisionShape2D>(eng::NodePath("Collision")))
        shape->set_deferred("disabled", false);
}

}  // namespace kestrin
