// Power states: the nodes under the player's PowerStates ("Small", "Big", "Fire", in that order;
// the index is the player's digit in Global::player_power_states). Only what movement reads is
// here so far: the name, the tier, the hitbox size and the state a hit leads to.
#pragma once

#include <string>

#include "engine/core/node.h"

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
    // Called every frame for the current power state.
    virtual void update(double /*delta*/) {}
    void _enter_tree() override;
};

}  // namespace kestrin
