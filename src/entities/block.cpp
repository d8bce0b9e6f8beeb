/*
 * Carries a hittable block from its hit to its end. A hit handler calls dispense_item, which
 * closes can_hit and starts a coroutine; that picks a scene, places one instance of it near the
 * block and counts item_amount down. At zero the empty block takes over the position, while
 * destroy is the other way out and leaves fragments. Both ways emit their signal before the node
 * is queued for deletion. A track rider changes the parenting: items join the rider's parent, the
 * empty block goes onto the rider.
 */
#include "entities/block.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/physics/tile_map_layer.h"
#include "entities/power_up_item.h"
#include "entities/track.h"
#include "level/disco_level.h"
#include "player/player.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::PackedScene;
using eng::Ref;
using eng::Vector2;

ENG_REGISTER(Block)

void Block::add_combo_meter() { DiscoLevel::combo_meter += combo_meter_amount; }

void Block::bind(eng::ClassBuilder<Block>& b) {
    b.property("visuals", &Block::visuals);
    // item and item_amount go through their setters, so a write by property name also emits
    // item_changed or gets clamped. The other properties write their field directly.
    b.property("item", &Block::get_item, &Block::set_item);
    b.property("destructable", &Block::destructable);
    b.property("destruction_particle_scene", &Block::destruction_particle_scene);
    b.property("item_amount", &Block::get_item_amount, &Block::set_item_amount);
    b.property("combo_meter_amount", &Block::combo_meter_amount);
    b.property("mushroom_if_small", &Block::mushroom_if_small);
    b.property("start_z", &Block::start_z);
    b.property("can_hit", &Block::can_hit);
    b.property("bouncing", &Block::bouncing);
    b.method("dispense_item", &Block::dispense_item);
    b.method("player_mushroom_check", &Block::player_mushroom_check);
    b.method("spawn_empty_block", &Block::spawn_empty_block);
    b.method("destroy", &Block::destroy);
    b.signal("player_block_hit", &Block::player_block_hit, {"player"});
    b.signal("shell_block_hit", &Block::shell_block_hit, {"striker"});
    b.signal("item_changed", &Block::item_changed);
    b.signal("block_emptied", &Block::block_emptied);
    b.signal("block_destroyed", &Block::block_destroyed);
}

// Moved by code (track riders), and its shapes follow at once rather than at the tick's end.
Block::Block() { sync_to_physics = false; }

// "Scenes/Prefabs/Blocks/EmptyBlock.scene.json" becomes "Scenes/Prefabs/Blocks/EmptyBlock", the
// form the path constants use. A path without that ending comes back unchanged.
std::string Block::scene_path(const Ref<PackedScene>& scene) {
    if (!scene) return {};
    std::string p = scene->get_path();
    const std::string ext = ".scene.json";
    if (p.size() > ext.size() && p.compare(p.size() - ext.size(), ext.size(), ext) == 0) p.resize(p.size() - ext.size());
    return p;
}

// Compares whole paths, so it needs the shortened form from scene_path; a path that still has its
// file ending matches nothing.
bool Block::is_no_sfx_item(const std::string& p) {
    return p == "Scenes/Prefabs/Entities/Items/SpinningRedCoin" || p == "Scenes/Prefabs/Entities/Items/SpinningCoin" ||
           p == "Scenes/Prefabs/Entities/Items/Vine";
}

// Emits on every call, also when the scene is null or the same as before.
void Block::set_item(const Ref<PackedScene>& scene) {
    item_ = scene;
    item_changed.emit();
}

// 150 becomes 99 and -3 becomes 0. The countdown in dispense_step writes the field directly and
// does not pass through here.
void Block::set_item_amount(int n) { item_amount = std::clamp(n, 0, 99); }

void Block::_enter_tree() {
    eng::AnimatableBody2D::_enter_tree();
    z_index = start_z;
    Global* g = Global::get();
    if (!g || !item_) return;
    // An item stored inside the level's own scene file cannot be instanced once the level is freed.
    if (Node* level = g->current_level.get()) {
        const std::string& level_path = level->get_scene_file_path();
        // An empty level path must be skipped, because find would report it at position 0 of every
        // item path. A match is only logged; the item stays set.
        if (!level_path.empty() && item_->get_path().find(level_path) != std::string::npos)
            g->log_error("ITEM SCENE IS NULL! BLOCK NAME: " + get_name() + " PLEASE REPORT!");
    }
}

// Without a player, or when the mushroom scene does not load, this falls back to the block's own
// item, which may be null.
Ref<PackedScene> Block::player_mushroom_check(Player* player) const {
    if (mushroom_if_small && player && player->hitbox_size() == "Small") {
        if (auto m = PackedScene::load(SUPER_MUSHROOM)) return m;
    }
    return item_;
}

// can_hit stays false for the whole coroutine. Each exit of dispense_step has to set it back to
// true, or the block would ignore all later hits.
void Block::dispense_item() {
    if (!can_hit) return;
    can_hit = false;
    start(dispense_step());
}

// Looks exactly two levels up: block, joint, rider. A block placed directly in a level gets null.
TrackRider* Block::carrying_rider() const {
    Node* joint = get_parent();
    return joint ? dynamic_cast<TrackRider*>(joint->get_parent()) : nullptr;
}

Node* Block::item_parent() const {
    // Items do not ride: they go beside the rider that carries the block.
    if (TrackRider* rider = carrying_rider(); rider && rider->get_parent()) return rider->get_parent();
    return get_parent();
}

// Under an unrotated, unscaled parent at (100, 50), the global point (108, 34) gives (8, -16). A
// parent that is no Node2D has no transform to undo, so the point is returned as it is.
Vector2 Block::local_position_in(const Node* parent, const Vector2& global) const {
    if (auto* p = dynamic_cast<const Node2D*>(parent)) return p->get_global_transform().affine_inverse().xform(global);
    return global;
}

eng::Task Block::dispense_step() {
    co_await eng::wait(0.1);
    add_combo_meter();
    // The player is looked up after the wait, so the size at this moment decides about the
    // mushroom, not the size at the hit.
    Player* player = nullptr;
    if (eng::SceneTree* tree = get_tree()) player = dynamic_cast<Player*>(tree->get_first_node_in_group("Players"));
    Ref<PackedScene> scene = player_mushroom_check(player);
    if (!scene) {
        can_hit = true;
        co_return;
    }
    // inst owns the new node until release() hands it to the parent; item is only a borrowed view
    // of it. If neither branch below applies, inst destroys the node, yet the count still goes
    // down.
    std::unique_ptr<Node> inst = scene->instantiate();
    auto* item = dynamic_cast<Node2D*>(inst.get());
    Node* parent = item_parent();
    // Power-up items (or roots marked "is_item") are placed hidden just above the block and
    // rise out of it by themselves.
    auto* power_up = dynamic_cast<PowerUpItem*>(item);
    if (item && parent && (power_up || item->has_meta("is_item"))) {
        item->set_position(local_position_in(parent, get_global_position() + Vector2(0, -1)));
        item->hide();
        parent->add_child(inst.release());
        if (power_up) power_up->block_dispense_tween();
    } else if (item && parent) {
        const std::string path = scene_path(item_);
        if (path == SPINNING_RED_COIN && has_meta("r_coin_id") && item->has_property("id"))
            item->set("id", get_meta("r_coin_id", 0));
        Vector2 offset = item->get_meta("block_spawn_offset", Vector2()).as_vector2();
        Vector2 at = get_global_position() + Vector2(0, -8) + offset;
        parent->add_child(inst.release());
        // Set after add_child, since a global position is worked out against the parent's
        // transform.
        item->set_global_position(at);
        const Node* anchor = carrying_rider() ? static_cast<const Node*>(carrying_rider()) : this;
        // Puts the item just before the block, or before its rider, among the siblings: an anchor
        // at index 5 sends it to 4. The max keeps an anchor at index 0 from asking for -1.
        if (anchor->get_parent() == parent) parent->move_child(item, std::max(0, anchor->get_index() - 1));
        if (!is_no_sfx_item(path)) {
            if (AudioManager* audio = AudioManager::get()) audio->play_sfx("item_appear", get_global_position());
            double vy = item->get_meta("block_launch_velocity", -150.0).as_float(-150.0);
            // Negative y is up, so the default launch is upward at 150. Items on the silent list
            // skip both the sound and this velocity.
            if (item->has_property("velocity")) item->set("velocity", Vector2(0, vy));
        }
    }
    can_hit = true;
    item_amount -= 1;
    // Starting from 3, the first item leaves 2 and changes nothing, the second leaves 1 and swaps
    // in the red coin, which is then the last one out. A block that starts with 1 drops straight
    // to 0 and never swaps.
    if (item_amount == 1 && has_meta("red_coin")) {
        if (auto red = PackedScene::load(SPINNING_RED_COIN)) set_item(red);
    }
    if (item_amount <= 0) spawn_empty_block();
}

void Block::erase_own_cell() {
    if (auto* layer = dynamic_cast<eng::TileMapLayer*>(get_parent()))
        layer->erase_cell(layer->local_to_map(get_position()));
}

void Block::spawn_empty_block() {
    // The empty block takes this block's place, on the rider too when the block rides one.
    Node* parent = get_parent();
    // If the empty block's scene does not load, this block is still emptied and freed, with
    // nothing left in its place.
    if (auto scene = PackedScene::load(EMPTY_BLOCK); scene && parent) {
        std::unique_ptr<Node> inst = scene->instantiate();
        if (auto* empty = dynamic_cast<Node2D*>(inst.get())) {
            empty->set_position(get_position());
            parent->add_child(inst.release());
            if (TrackRider* rider = carrying_rider()) {
                // The rider and the new joint are linked to each other here, before this block
                // goes, so that the rider does not stay tied to a block about to be freed.
                rider->attached_entity = empty;
                if (auto* joint = empty->get_node_as<TrackJoint>(eng::NodePath("TrackJoint"))) {
                    joint->rider = rider;
                    joint->is_attached = true;
                }
            }
        }
    }
    block_emptied.emit();
    erase_own_cell();
    queue_free();
}

// Neither destructable nor the stored item is looked at here; the caller decides whether the block
// may break.
void Block::destroy() {
    block_destroyed.emit();
    add_combo_meter();
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx("block_break", get_global_position());
    Node* parent = get_parent();
    if (destruction_particle_scene && parent) {
        std::unique_ptr<Node> inst = destruction_particle_scene->instantiate();
        if (auto* frags = dynamic_cast<Node2D*>(inst.get())) {
            Vector2 at = get_global_position();
            erase_own_cell();
            parent->add_child(inst.release());
            frags->set_global_position(at);
        }
    } else {
        erase_own_cell();
    }
    queue_free();
}

}  // namespace kestrin
