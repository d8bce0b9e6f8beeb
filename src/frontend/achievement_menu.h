// The achievements screen. Only the set of achievements already announced is here so far.
#pragma once

#include <string>

namespace kestrin {

class AchievementMenu {
public:
    // The achievement string as last announced to the player.
    static inline std::string unlocked_achievements;
};

}  // namespace kestrin
