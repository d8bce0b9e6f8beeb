// Challenge mode. Only the per-level records that the campaign save keeps are here so far;
// the mode itself comes with its screens.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kestrin {

class ChallengeModeHandler {
public:
    // Indexed [world - 1][level - 1] for the current campaign.
    using Table = std::array<std::array<double, 4>, 8>;
    static inline Table top_challenge_scores{};  // best score per level
    static inline Table red_coins_collected{};   // collection mask per level (bits 0-4 red coins, 5 the egg)
    // Collection mask of the attempt under way.
    static inline int current_run_red_coins_collected = 0;
    // Score target per level [world - 1][level - 1] of a campaign; none (all 0) for "KTRNOX".
    static const Table& CHALLENGE_TARGETS(const std::string& campaign) {
        static const Table none{};
        static const Table ktr1{{{32000, 38000, 23000, 17000}, {40000, 24000, 23000, 17000}, {40000, 65000, 23000, 17000},
                                 {32000, 35000, 23000, 19000}, {80000, 36000, 23000, 17000}, {30000, 30000, 21000, 17000},
                                 {32000, 23000, 28000, 19000}, {60000, 32000, 28000, 20000}}};
        static const Table vx{{{40000, 28000, 26000, 17000}, {32000, 45000, 30000, 20000}, {32000, 25000, 30000, 19000},
                               {29000, 35000, 24000, 18000}, {60000, 33000, 23000, 17000}, {40000, 24000, 29000, 18000},
                               {38000, 24000, 18000, 27000}, {40000, 34000, 26000, 17000}}};
        static const Table q{{{32000, 35000, 30000, 25000}, {36000, 27000, 26000, 24000}, {26000, 30000, 32000, 21000},
                              {33000, 25000, 24000, 17000}, {40000, 32000, 25000, 21000}, {30000, 28000, 30000, 22000},
                              {36000, 23000, 32000, 19000}, {30000, 25000, 24000, 18000}}};
        return campaign == "KTR1" ? ktr1 : campaign == "KTRVX" ? vx : campaign == "KTRQ" ? q : none;
    }
};

}  // namespace kestrin
