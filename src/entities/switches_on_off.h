// The ON/OFF switch family. Every ON/OFF-aware object sits in the group "WispelBlocks" and flips
// its own state in on_switch_hit; nothing stores the state centrally, so objects placed in the
// same state stay in step. Switch blocks (also in "WispelSwitchBlocks") and timed blocks send the
// broadcast; solid blocks, fans and animation pausers only answer it.
#pragma once

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/render/animation_player.h"
#include "entities/block.h"

namespace kestrin {

// Calls on_switch_hit on every member of "WispelBlocks", in group order.
void send_on_off_broadcast(eng::SceneTree* tree);

// The ON/OFF switch block: a hit sends the broadcast; it shows "On" or "Off".
class WispelOnOffSwitch : public Block {
    ENG_CLASS(WispelOnOffSwitch, Block)
public:
    static void bind(eng::ClassBuilder<WispelOnOffSwitch>& b);
    static constexpr double HIT_COOLDOWN = 0.25;  // seconds of game time
    bool active = false;
    // Shared by every switch block: a hit is being handled, so other hits are dropped.
    static inline bool has_hit = false;

    // A hit from a player or a striker: one broadcast, then every switch block rests 0.25 s.
    void on_block_hit();
    // The broadcast reached it: flips and shows its state.
    void on_switch_hit();
    // The race rival's switch: sends the broadcast only from an inactive block.
    void on_wispel_hit();
    void _ready() override;
    void _exit_tree() override;

private:
    eng::Task cooldown();
};

// The solid ON/OFF block: solid (and its hurt box on) while active. A change to solid waits
// until no player is inside it.
class WispelOnOffBlock : public eng::StaticBody2D {
    ENG_CLASS(WispelOnOffBlock, eng::StaticBody2D)
public:
    static void bind(eng::ClassBuilder<WispelOnOffBlock>& b);
    bool active = false;
    eng::ObjectRef<eng::CollisionShapeNode2D> hurtbox;
    bool player_in_area = false;
    bool player_stuck = false;

    void on_switch_hit();
    void on_player_entered();
    void on_player_exited();
    // The hurt box's contact: hurts the player.
    void damage_player(eng::Object* player);
    // Shows the state; the solid and hurt shapes follow it at the end of the tick.
    void update();
    void _ready() override;
};

// The timed ON/OFF block: counts 3, 2, 1 once a timer period and switches everything at 0.
class TimedWispelBlock : public Block {
    ENG_CLASS(TimedWispelBlock, Block)
public:
    static void bind(eng::ClassBuilder<TimedWispelBlock>& b);
    static constexpr double HIT_COOLDOWN = 0.25;
    int time = 3;
    bool active = false;
    // The timed block that became ready last: only it beeps and sends the broadcast.
    static inline eng::ObjectRef<TimedWispelBlock> main_block;
    // Off: no timed block counts (the race holds them).
    static inline bool can_tick = true;

    // One count down; the main block beeps at 2 and 1 and switches at 0.
    void on_timeout();
    // A hit sends the broadcast at once.
    void block_hit();
    // The broadcast: turns colour, then restarts its count at 3.
    void on_switch_hit();
    void _ready() override;
    void _exit_tree() override;

private:
    eng::Task hit_cooldown();
    eng::Task turn_colour();
    void show_count();
    uint64_t turn_generation_ = 0;
};

// Stops its animation player on every other broadcast.
class AnimationPauser : public eng::Node {
    ENG_CLASS(AnimationPauser, eng::Node)
public:
    static void bind(eng::ClassBuilder<AnimationPauser>& b);
    AnimationPauser();
    eng::ObjectRef<eng::AnimationPlayer> animation_player;
    bool paused = false;
    eng::Signal<> just_paused;
    eng::Signal<> resumed;
    void on_switch_hit();
    void _process(double delta) override;
};

// The ON/OFF fan: while active, pushes every body whose area is in its Hitbox along the fan's
// rotation, harder the closer it is.
class OnOffFanRed : public eng::AnimatableBody2D {
    ENG_CLASS(OnOffFanRed, eng::AnimatableBody2D)
public:
    static void bind(eng::ClassBuilder<OnOffFanRed>& b);
    OnOffFanRed();
    bool active = false;
    int strength = 1;                 // 1..4
    std::string direction = "Right";  // kept for the level file; the rotation decides the wind
    // The velocity one tick of wind adds to a body at `offset` from the fan (modifier divides
    // the offset per axis before its length is taken).
    eng::Vector2 wind_push(const eng::Vector2& offset, const eng::Vector2& modifier) const;
    void on_switch_hit();
    void _physics_process(double delta) override;
};

}  // namespace kestrin
