// Doors. Only the class-level door hand-over that the run resets is here so far.
#pragma once

#include "engine/core/variant.h"

namespace kestrin {

class Door {
public:
    static inline eng::Array unlocked_doors;
};

}  // namespace kestrin
