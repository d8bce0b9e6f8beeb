// Challenge mode. The per-level records that the campaign save keeps, and the collection mask
// of the attempt under way that the red coins and the egg set; the mode itself comes with its
// screens.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/global.h"
#include "level/level.h"

namespace kestrin {

class ChallengeModeHandler {
public:
    // Bit numbers of a collection mask.
    enum CoinValues { R_COIN_1, R_COIN_2, R_COIN_3, R_COIN_4, R_COIN_5, TALVO_EGG };
    // Indexed [world - 1][level - 1] for the current campaign.
    using Table = std::array<std::array<double, 4>, 8>;
    static inline Table top_challenge_scores{};  // best score per level
    static inline Table red_coins_collected{};   // collection mask per level (bits 0-4 red coins, 5 the egg)
    // Collection mask of the attempt under way.
    static inline int64_t current_run_red_coins_collected = 0;
    // Red coins counted for the attempt; picks the sound of the next one. The level's challenge
    // node sets the same count when the level starts.
    static inline int& red_coins = ChallengeNodes::red_coins;

    // Sets or clears a bit of the attempt's mask (ids outside 0..5 change nothing).
    static void set_value(int coin_id = R_COIN_1, bool value = false) {
        if (coin_id < 0 || coin_id > TALVO_EGG) return;
        const int64_t bit = int64_t(1) << coin_id;
        current_run_red_coins_collected = value ? (current_run_red_coins_collected | bit)
                                                : (current_run_red_coins_collected & ~bit);
    }
    // Whether a bit is set in a mask (the attempt's by default).
    static bool is_coin_collected(int coin_id = R_COIN_1, int64_t mask = -1) {
        if (coin_id < 0 || coin_id > TALVO_EGG) return false;
        if (mask < 0) mask = current_run_red_coins_collected;
        return (mask >> coin_id) & 1;
    }
    // Whether a bit is set in the saved mask of the current world and level (a mask read back
    // from a save may be a decimal number: its whole part counts).
    static bool is_coin_permanently_collected(int coin_id = R_COIN_1) {
        Global* g = Global::get();
        if (!g) return false;
        const int w = g->world_num - 1, l = g->level_num - 1;
        if (w < 0 || w >= 8 || l < 0 || l >= 4) return false;
        const double saved = red_coins_collected[size_t(w)][size_t(l)];
        if (!std::isfinite(saved) || saved < 0) return false;
        return is_coin_collected(coin_id, int64_t(saved));
    }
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
