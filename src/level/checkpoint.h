// Checkpoints. Only the class-level record of the last crossing is here so far; the
// checkpoint node comes with the level runtime.
#pragma once

#include <utility>

#include "engine/core/variant.h"

namespace kestrin {

class Checkpoint {
public:
    static inline eng::Array passed_checkpoints;  // ids in crossing order
    static inline int sublevel_id = 0;
    static inline int keys_collected = 0;
    static inline eng::Array unlocked_doors;
    static inline std::pair<eng::Array, eng::Array> old_state;
};

}  // namespace kestrin
