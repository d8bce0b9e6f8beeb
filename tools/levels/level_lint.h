// Checks that a compiled level can be played: its targets exist, its start stands on ground,
// its end is within reach, nothing sits inside a wall, long levels have a checkpoint and the
// theme follows the world.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "level_source.h"

namespace kestrin::levels {

// The movement numbers the reach envelope is simulated from (data/ClassicPhysics.json).
struct Physics {
    double jump_gravity = 11, jump_height = 300, jump_incr = 8, jump_cancel_divide = 1.5;
    double fall_gravity = 25, max_fall_speed = 280, walk_speed = 96, run_speed = 160;
    static Physics parse(const std::string& file, const std::string& text);
};

struct LintContext {
    std::map<std::string, const Level*> levels;  // every compiled level by scene path
    std::string data_dir;                        // the hand-written packaged tree
    Physics physics;
};

// Every broken rule as "<file>:<line>:<column>: <what>".
std::vector<std::string> lint_level(const Level& level, const LintContext& ctx);

}  // namespace kestrin::levels
