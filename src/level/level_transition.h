// The between-level card. Only the scene it opens next is here so far; the card itself comes
// with the level runtime's screens.
#pragma once

#include <string>

namespace kestrin {

class LevelTransition {
public:
    static inline std::string level_to_transition_to;
};

// The pipe cutscene. Only whether it has been seen is here so far.
class PipeCutscene {
public:
    static inline bool seen_cutscene = false;
};

}  // namespace kestrin
