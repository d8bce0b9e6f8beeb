// Power states: the nodes under the player's PowerStates ("Small", "Big", "Fire", in that order;
// the index is the player's digit in Global::player_power_states). A power state names itself,
// ranks itself (a power-up never lowers the tier), picks the hitbox size and names the state a
// hit leads to (none: a hit kills). Fire also throws the fireballs.
#pragma once

#include <string>

#include "engine/core/node.h"
#include "engine/core/task.h"

namespace kestrin {

class Player;

class PowerUpState : public eng::Node {
    ENG_CLASS(PowerUpState, eng::Node)
public:
    static void bind(eng::ClassBuilder<PowerUpState>& b);
    std::string state_name;
    int power_tier = 0;
    std::string hitbox_size = "Small";  // "Small" or "Big"
    eng::ObjectRef<PowerUpState> damage_state;  // none: a hit kills
    Player* player = nullptr;
    // Called every frame for the current power state with the frame's seconds (0 for the
    // refresh after a change of power); does nothing here.
    virtual void update(double /*delta*/) {}
    void _enter_tree() override;
};

// The fire power: the action button throws a fireball, at most two of this player's at a time.
class Fire : public PowerUpState {
    ENG_CLASS(Fire, PowerUpState)
public:
    static void bind(eng::ClassBuilder<Fire>& b);
    static constexpr const char* FIREBALL = "Scenes/Prefabs/Entities/Items/Fireball";
    static constexpr int MAX_FIREBALLS = 2;
    // This player's fireballs that are still in the level.
    int fireball_amount = 0;
    // The scene thrown (a setting of the scene, FIREBALL unless a test or mod says otherwise).
    std::string fireball_scene = FIREBALL;
    // Throws a fireball when action was just pressed in "Normal", fewer than two fly and the
    // frame's seconds are above 0.
    void update(double delta) override;
    // Makes the fireball scene beside the player (at the end of the frame) and counts it until
    // it leaves the tree; a missing scene logs one error naming its path and throws nothing.
    void throw_fireball();

private:
    eng::Task attack_pose();
};

}  // namespace kestrin
