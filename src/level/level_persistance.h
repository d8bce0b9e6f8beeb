// The record of used objects of a level. Only the class-level record is here so far; the
// component node comes with the level runtime.
#pragma once

#include <utility>

#include "engine/core/variant.h"
#include "level/checkpoint.h"

namespace kestrin {

class LevelPersistance {
public:
    // Keys of used objects, one list for each of two kinds of use.
    static inline std::pair<eng::Array, eng::Array> active_nodes;
    static void reset_states() {
        active_nodes = {};
        Checkpoint::old_state = {};
    }
};

}  // namespace kestrin
