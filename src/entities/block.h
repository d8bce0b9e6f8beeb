// Block: every hittable block of a level. Hitters emit player_block_hit or shell_block_hit on it;
// its scene routes them to the handler of its kind (dispense_item for plain and question blocks).
#pragma once

#include <string>

#include "engine/physics/physics_body_2d.h"
#include "engine/scene/packed_scene.h"

namespace kestrin {

class Player;
class TrackRider;

class Block : public eng::AnimatableBody2D {
    ENG_CLASS(Block, eng::AnimatableBody2D)
public:
    static void bind(eng::ClassBuilder<Block>& b);
    Block();

    static constexpr const char* EMPTY_BLOCK = "Scenes/Prefabs/Blocks/EmptyBlock";
    static constexpr const char* SUPER_MUSHROOM = "Scenes/Prefabs/Entities/Items/SuperMushroom";
    static constexpr const char* SPINNING_RED_COIN = "Scenes/Prefabs/Entities/Items/SpinningRedCoin";
    // The packaged path of a scene ("Scenes/..." without the file ending), "" for none.
    static std::string scene_path(const eng::Ref<eng::PackedScene>& scene);
    // True for the items that come out silently and keep their own speed.
    static bool is_no_sfx_item(const std::string& scene_path);

    eng::ObjectRef<eng::Node2D> visuals;
    bool destructable = true;
    eng::Ref<eng::PackedScene> destruction_particle_scene;
    int item_amount = 1;
    int combo_meter_amount = 25;
    bool mushroom_if_small = false;
    int start_z = -1;

    bool can_hit = true;
    bool bouncing = false;

    eng::Ref<eng::PackedScene> get_item() const { return item_; }
    // Stores the dispensed scene and emits item_changed.
    void set_item(const eng::Ref<eng::PackedScene>& scene);
    // Clamps to 1..99 as the block's setting allows.
    void set_item_amount(int n);
    int get_item_amount() const { return item_amount; }

    // Gives out one item after a 0.1 s game-time wait; hits during a running dispense are dropped.
    virtual void dispense_item();
    // The super mushroom for a small player when mushroom_if_small is set, else the block's item.
    eng::Ref<eng::PackedScene> player_mushroom_check(Player* player) const;
    // Puts the empty block in this block's place and frees this one at the end of the frame.
    void spawn_empty_block();
    // Breaks the block into its fragments and frees it at the end of the frame.
    void destroy();

    void _enter_tree() override;

    eng::Signal<eng::Object*> player_block_hit;
    eng::Signal<eng::Object*> shell_block_hit;
    eng::Signal<> item_changed;
    eng::Signal<> block_emptied;
    eng::Signal<> block_destroyed;

protected:
    eng::Task dispense_step();
    // Every dispensed item and every break keeps the fourth campaign's combo meter up.
    void add_combo_meter();
    // Erases this block's cell when it sits inside a tile-map layer.
    void erase_own_cell();
    // The parent that dispensed items join: beside a track rider, not on it.
    eng::Node* item_parent() const;
    // The rider carrying this block (the block hangs under its Joint), or null.
    TrackRider* carrying_rider() const;
    // Where a point given on screen lies in parent's coordinates.
    eng::Vector2 local_position_in(const eng::Node* parent, const eng::Vector2& global) const;

    eng::Ref<eng::PackedScene> item_;
};

}  // namespace kestrin
