/*
 * Two block scenes take turns at the same spot: a hit block without an item waits briefly and puts
 * the spinning one in its place, and the spinning one puts the solid one back. Both swaps go
 * through replace_with, and a flag in each class keeps a swap from starting twice.
 */
#include "entities/turn_block.h"

#include "engine/physics/area_2d.h"
#include "engine/render/sprite2d.h"
#include "player/player.h"

namespace kestrin {

ENG_REGISTER(TurnBlock)
ENG_REGISTER(SpinningTurnBlock)

namespace {
// Puts an instance of a scene at a position beside `self` and frees `self`.
void replace_with(eng::Node2D* self, const char* scene_path) {
    eng::Node* parent = self->get_parent();
    auto scene = eng::PackedScene::load(scene_path);
    if (parent && scene) {
        std::unique_ptr<eng::Node> inst = scene->instantiate();
        if (auto* n = dynamic_cast<eng::Node2D*>(inst.get())) {
            // The position is set before the node joins the tree, so its _ready already sees the
            // right place. The parent then takes ownership from the unique_ptr.
            n->set_position(self->get_position());
            parent->add_child(inst.release());
        }
    }
    self->queue_free();
}
}  // namespace

void TurnBlock::bind(eng::ClassBuilder<TurnBlock>& b) {
    b.method("on_block_hit", &TurnBlock::on_block_hit);
    b.method("on_shell_block_hit", &TurnBlock::on_shell_block_hit, {eng::Variant()});
}

void TurnBlock::on_block_hit(eng::Object* hitter) {
    if (item_) {
        // The item is settled before dispensing, because it depends on the player who hit.
        if (mushroom_if_small) set_item(player_mushroom_check(dynamic_cast<Player*>(hitter)));
        dispense_item();
        return;
    }
    if (!spinning_) start(spin_step());
}

void TurnBlock::on_shell_block_hit(eng::Object*) {
    if (item_) {
        dispense_item();
        return;
    }
    if (!spinning_) start(spin_step());
}

eng::Task TurnBlock::spin_step() {
    // Set before the wait, so further hits during the delay start no second swap. It needs no
    // reset, as this node is freed afterwards.
    spinning_ = true;
    co_await eng::wait(SPIN_DELAY);
    replace_with(this, SPINNING_SCENE);
}

void SpinningTurnBlock::bind(eng::ClassBuilder<SpinningTurnBlock>& b) {
    b.property("can_turn_back", &SpinningTurnBlock::can_turn_back);
    b.method("on_timeout", &SpinningTurnBlock::on_timeout);
}

void SpinningTurnBlock::_ready() {
    if (auto* sprite = get_node_as<eng::Sprite2D>(eng::NodePath("Sprite"))) sprite->set("frame", 1);
    set_physics_process(true);
}

void SpinningTurnBlock::on_timeout() { can_turn_back = true; }

void SpinningTurnBlock::_physics_process(double) {
    if (!can_turn_back || turned_) return;
    auto* area = get_node_as<eng::Area2D>(eng::NodePath("PlayerDetectionArea"));
    if (area) {
        // A player inside only postpones the swap: the test runs again next tick.
        for (eng::Area2D* a : area->get_overlapping_areas())
            if (dynamic_cast<Player*>(a->get_parent())) return;
    }
    // Freeing is deferred, so without this flag another tick could add a second block.
    turned_ = true;
    replace_with(this, TURN_BLOCK_SCENE);
}

}  // namespace kestrin
