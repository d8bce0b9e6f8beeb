/*
 * Swaps a checkpoint's plain flag for its passed flag by working on the parent's children. At
 * start it fits the passed flag with player 0's colours and shows the flag that matches the
 * parent's "passed" state. Later, activate starts a coroutine that lets "Hit" play out before
 * show_passed makes the same swap.
 */
#include "entities/gadgets_checkpoint_flag.h"

#include "assets/json_document.h"
#include "assets/pack_paths.h"
#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "engine/render/animated_sprite2d.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(CheckpointFlag)

void CheckpointFlag::bind(ClassBuilder<CheckpointFlag>& b) {
    b.method("activate", &CheckpointFlag::activate, {Variant()});
}

std::string CheckpointFlag::flag_document(int character) {
    const auto& built_in = Player::CHARACTERS();
    if (character < 0 || character >= int(built_in.size())) return {};
    return "Assets/Sprites/Players/" + built_in[size_t(character)] + "/CheckpointFlag.json";
}

void CheckpointFlag::_ready() {
    Node* checkpoint = get_parent();
    if (!checkpoint) return;
    Global* g = Global::get();
    const std::string doc = flag_document(g ? g->get_player_characters()[0] : 0);
    // Without a packed document for the character, the resolver keeps what the scene gave it.
    if (!doc.empty() && packs::exists(packs::pure_resource_path(doc)))
        if (auto* resolver = checkpoint->get_node_as<ResourceSetterNew>(NodePath("Activated/ResourceSetterNew")))
            resolver->set_resource_json(JsonDocument::at(doc));
    if (auto* c = dynamic_cast<CanvasItem*>(checkpoint)) c->show();
    show_passed(checkpoint->has_property("passed") && checkpoint->get("passed").as_bool());
}

void CheckpointFlag::show_passed(bool passed) {
    Node* checkpoint = get_parent();
    if (!checkpoint) return;
    if (auto* plain = checkpoint->get_node_as<CanvasItem>(NodePath("Sprite"))) plain->set_visible(!passed);
    if (auto* flag = checkpoint->get_node_as<CanvasItem>(NodePath("Activated"))) flag->set_visible(passed);
}

void CheckpointFlag::activate(Object*) { start(raise_passed_flag()); }

Task CheckpointFlag::raise_passed_flag() {
    Node* checkpoint = get_parent();
    auto* plain = checkpoint ? checkpoint->get_node_as<AnimatedSprite2D>(NodePath("Sprite")) : nullptr;
    // Only a "Hit" that does not loop is played and waited for, since a looping one has no end for
    // the swap to follow.
    const bool waves = plain && plain->get_sprite_frames() && plain->get_sprite_frames()->has_animation("Hit") &&
                       !plain->get_sprite_frames()->get_animation_loop("Hit");
    if (waves) plain->play("Hit");
    co_await next_tick();
    // Tested again after the tick: if "Hit" has already ended or given way to another animation,
    // its finish signal may not come again.
    if (waves && plain->is_playing() && plain->get_animation() == "Hit") co_await signal_of(plain->animation_finished);
    show_passed(true);
}

}  // namespace kestrin
