// Challenge mode's state, held at class level only: the collection mask of the attempt under
// way (set by the red coins and the egg), the current campaign's saved masks and best scores
// (kept in its save), the score targets and the challenge achievement.
#pragma once

#include <algorithm>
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
    // Mask of the five red coins, and of the coins with the egg.
    static constexpr int64_t ALL_RED_COINS = 31;
    static constexpr int64_t ALL_ITEMS = 63;

    // The whole-number value of a mask read back from a save (63.0 counts as 63); a value that
    // is not a finite non-negative number counts as nothing collected, bits above the egg's
    // are dropped.
    static int64_t whole_mask(double saved) {
        if (!std::isfinite(saved) || saved < 0) return 0;
        return int64_t(std::min(saved, 1e15)) & ALL_ITEMS;
    }
    // Number of red-coin bits (0 to 4) set in a mask.
    static int count_red_coins(int64_t mask) {
        int n = 0;
        for (int i = R_COIN_1; i <= R_COIN_5; ++i) n += int((mask >> i) & 1);
        return n;
    }
    // Whether world and level name a level of the tables.
    static bool in_table(int world, int level) { return world >= 1 && world <= 8 && level >= 1 && level <= 4; }
    // Saved mask and best score of a level of the current campaign (0 outside the tables).
    static int64_t saved_mask(int world, int level) {
        return in_table(world, level) ? whole_mask(red_coins_collected[size_t(world - 1)][size_t(level - 1)]) : 0;
    }
    static double saved_score(int world, int level) {
        return in_table(world, level) ? top_challenge_scores[size_t(world - 1)][size_t(level - 1)] : 0.0;
    }
    // What starting a challenge level does to the counts: the coin sound follows the saved
    // coins, and the attempt starts with nothing collected.
    static void begin_attempt(int world, int level) {
        red_coins = count_red_coins(saved_mask(world, level));
        current_run_red_coins_collected = 0;
    }
    // Unlocks the current campaign's challenge achievement once every level holds all six items
    // and a best score at or above its target; nothing otherwise.
    static void check_for_achievement() {
        Global* g = Global::get();
        if (!g) return;
        for (const auto& row : red_coins_collected)
            for (double m : row)
                if (whole_mask(m) != ALL_ITEMS) return;
        const std::string& c = g->current_campaign;
        const Table& targets = CHALLENGE_TARGETS(c == "KTRVX" || c == "KTRQ" ? c : std::string("KTR1"));
        for (size_t w = 0; w < 8; ++w)
            for (size_t l = 0; l < 4; ++l)
                if (!(top_challenge_scores[w][l] >= targets[w][l])) return;
        if (c == "KTR1") g->unlock_achievement(Global::KTR1_CHALLENGE);
        else if (c == "KTRVX") g->unlock_achievement(Global::KTRVX_CHALLENGE);
        else if (c == "KTRQ") g->unlock_achievement(Global::KTRQ_CHALLENGE);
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
