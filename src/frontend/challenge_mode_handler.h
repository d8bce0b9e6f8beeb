// Challenge mode. Only the per-level records that the campaign save keeps are here so far;
// the mode itself comes with its screens.
#pragma once

#include <array>
#include <cstdint>

namespace kestrin {

class ChallengeModeHandler {
public:
    // Indexed [world - 1][level - 1] for the current campaign.
    using Table = std::array<std::array<double, 4>, 8>;
    static inline Table top_challenge_scores{};  // best score per level
    static inline Table red_coins_collected{};   // collection mask per level (bits 0-4 red coins, 5 the egg)
};

}  // namespace kestrin
