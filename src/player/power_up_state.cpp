#include "player/power_up_state.h"

#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(PowerUpState)

void PowerUpState::bind(ClassBuilder<PowerUpState>& b) {
    b.property("state_name", &PowerUpState::state_name);
    b.property("power_tier", &PowerUpState::power_tier);
    b.property("hitbox_size", &PowerUpState::hitbox_size, PropertyHint::ENUM, "Small,Big");
    b.property("damage_state", &PowerUpState::damage_state);
}

void PowerUpState::_enter_tree() {
    player = dynamic_cast<Player*>(get_owner());
}

}  // namespace kestrin
