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
