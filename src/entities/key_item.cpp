/*
 * Counts a key when a player's area touches it and leaves smoke in its place. The count is static,
 * so it outlives the freed node.
 */
#include "entities/key_item.h"

#include "core/audio_manager.h"
#include "engine/render/animation_player.h"
#include "engine/scene/packed_scene.h"
#include "player/player.h"

namespace kestrin {

ENG_REGISTER(KeyItem)

void KeyItem::bind(eng::ClassBuilder<KeyItem>& b) {
    b.method("on_area_entered", &KeyItem::on_area_entered);
    b.method("summon_smoke_particle", &KeyItem::summon_smoke_particle);
}

void KeyItem::_ready() {
    if (auto* anim = get_node_as<eng::AnimationPlayer>(eng::NodePath("AnimationPlayer")); anim && anim->has_animation("Float"))
        anim->play("Float");
}

void KeyItem::on_area_entered(eng::Area2D* area) {
    // `queue_free` does not remove the node at once; without `taken_`, a second player area
    // entering meanwhile would count the key again.
    if (taken_ || !area || !dynamic_cast<Player*>(area->get_owner())) return;
    taken_ = true;
    total_collected += 1;
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx("key_collect", get_global_position());
    summon_smoke_particle();
    queue_free();
}

eng::Node2D* KeyItem::summon_smoke_particle() {
    auto scene = eng::PackedScene::load(SMOKE_PARTICLE);
    auto inst = scene ? scene->instantiate_as<eng::Node2D>() : nullptr;
    if (!inst || !get_parent()) return nullptr;
    // As a sibling, the smoke survives the key. Its global position is set after adding, because
    // it depends on the parent's transform.
    eng::Node2D* smoke = get_parent()->add_child(inst.release());
    smoke->set_global_position(get_global_position());
    return smoke;
}

}  // namespace kestrin
