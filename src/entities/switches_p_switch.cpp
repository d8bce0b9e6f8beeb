/*
 * A pressed switch turns on the global P-switch state, and swappers answer Global's
 * p_switch_toggle signal by exchanging their parent node for an instance of another scene. The new
 * instance's own swapper is told the old scene's path, so a later toggle can swap it back. Removal
 * and insertion are both put off, which is why flags guard against a repeat in between.
 */
#include "entities/switches_p_switch.h"

#include <memory>

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/core/node2d.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/animation_player.h"
#include "engine/scene/packed_scene.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(PSwitch)
ENG_REGISTER(PSwitcher)

// ---------------------------------------------------------------------------------------------
// P-switch

void PSwitch::bind(ClassBuilder<PSwitch>& b) {
    b.property("is_pressed", &PSwitch::is_pressed);
    b.method("on_player_entered", &PSwitch::on_player_entered);
    b.method("press", &PSwitch::press);
}

void PSwitch::on_player_entered(Object* player) {
    auto* p = dynamic_cast<Player*>(player);
    // A negative velocity.y, say -200, does not press the switch; zero or positive does.
    if (p && p->velocity.y >= 0) press();
}

void PSwitch::press() {
    if (is_pressed) return;
    is_pressed = true;
    if (auto* s = get_node_as<AnimatedSprite2D>(NodePath("Sprite"))) {
        auto frames = s->get_sprite_frames();
        if (frames && frames->has_animation("Pressed")) s->play("Pressed");
    }
    if (auto* a = get_node_as<AnimationPlayer>(NodePath("AnimationPlayer")); a && a->has_animation("Pressed"))
        a->play("Pressed");
    if (AudioManager* audio = AudioManager::get()) {
        audio->play_global_sfx("switch");
        audio->play_global_sfx("cannon");
    }
    if (Global* g = Global::get()) g->activate_p_switch();
}

// ---------------------------------------------------------------------------------------------
// PSwitcher

void PSwitcher::bind(ClassBuilder<PSwitcher>& b) {
    b.property("enabled", &PSwitcher::enabled);
    b.property("new_scene", &PSwitcher::new_scene);
    b.property("new_offset", &PSwitcher::new_offset);
    b.property("properties", &PSwitcher::properties);
    b.property("is_switched", &PSwitcher::is_switched);
    b.method("switch_to_other", &PSwitcher::switch_to_other);
}

Node2D* PSwitcher::swapped_node() const { return dynamic_cast<Node2D*>(get_parent()); }

void PSwitcher::_ready() {
    Global* g = Global::get();
    if (!g) return;
    g->p_switch_toggle.connect(this, &PSwitcher::switch_to_other);
    // Covers an object that enters the tree while the P-switch is already running and so missed
    // the signal. A replacement carries is_switched, which keeps it from swapping straight back
    // here.
    if (g->p_switch_active && !is_switched) switch_to_other();
}

void PSwitcher::switch_to_other() {
    if (!enabled || swapped_) return;
    Node2D* owner = swapped_node();
    if (!owner) return;
    // The owner lives on until its deferred removal, so a further toggle before then must not
    // create a second replacement.
    swapped_ = true;
    Node* parent = owner->get_parent();
    // An empty new_scene means the owner is removed with nothing put in its place.
    if (!new_scene.empty() && parent) {
        auto scene = PackedScene::load(new_scene);
        auto inst = scene ? scene->instantiate_as<Node2D>() : nullptr;
        if (!inst) {
            if (Global* g = Global::get()) g->log_error("PSwitcher of " + owner->get_name() + ": cannot load '" + new_scene + "'");
        } else {
            inst->set_position(Vector2());
            if (auto* partner = inst->get_node_as<PSwitcher>(NodePath("PSwitcher"))) {
                partner->new_scene = owner->get_scene_file_path();
                partner->is_switched = true;
            }
            for (const Variant& name : properties) {
                const std::string prop = name.as_string();
                // Copied before the instance enters the tree, so its _ready already sees the
                // values; names that either side lacks are skipped.
                if (owner->has_property(prop) && inst->has_property(prop)) inst->set(prop, owner->get(prop));
            }
            // Worked out now because the owner may be gone when the deferred call runs. An owner
            // at (100, 40) with new_offset (0, -8) gives (100, 32).
            const Vector2 at = owner->get_global_position() + new_offset;
            // Added once the frame's walk of the tree is over, in the owner's place; never
            // added (and freed with the call) when the parent is gone by then.
            auto pending = std::make_shared<std::unique_ptr<Node2D>>(std::move(inst));
            parent->call_deferred([parent, pending, at]() {
                if (!*pending) return;
                Node2D* placed = parent->add_child(pending->release());
                placed->set_global_position(at);
            });
        }
    }
    if (auto* layer = dynamic_cast<TileMapLayer*>(parent)) {
        const Vector2i cell = layer->local_to_map(owner->get_position());
        // The cell is erased only if it holds this very owner; one that has moved over another
        // object's cell is freed on its own below.
        if (layer->get_cell_scene(cell) == owner) {
            layer->erase_cell(cell);
            return;
        }
    }
    owner->queue_free();
}

}  // namespace kestrin
