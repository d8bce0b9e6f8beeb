// Small shared steps of the level endings (flagpole castle, boss bridge, attendants).
#pragma once

#include <string>

#include "engine/core/task.h"

namespace kestrin {

// Completes when the music override that plays now reaches its end; at once when none plays.
eng::Task wait_for_override_end();
// Text with every "{KEY}" replaced by value.
std::string replace_placeholder(std::string text, const std::string& key, const std::string& value);
// The translated name of player 0's character.
std::string player_character_name();

}  // namespace kestrin

namespace eng {
class Area2D;
class CharacterBody2D;
class AnimatedSprite2D;
class Node;
}  // namespace eng

namespace kestrin {

// The level endings reach the player through its registered names only, so that the level
// module links without the player's.
// The player an area belongs to (never its hammer's area), or null.
eng::CharacterBody2D* player_of_area_owner(eng::Area2D* area);
// Whether the node is a player.
bool is_player(const eng::Node* node);
// Sends the player's state machine to a state; whether the player is in a state.
void player_transition(eng::Node* player, const std::string& state);
bool player_in_state(eng::Node* player, const std::string& state);
// The player's animated sprite, or null.
eng::AnimatedSprite2D* player_sprite(eng::Node* player);

}  // namespace kestrin
