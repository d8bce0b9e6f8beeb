// Combo scoring of the fourth campaign. Only the ranks that the campaign save keeps and the
// combo state the background shows are here so far; the scoring comes with its levels.
#pragma once

#include <functional>
#include <string>

#include "core/global.h"

namespace kestrin {

class DiscoLevel {
public:
    // Best rank letter per level at (world - 1) * 4 + (level - 1); "Z" means none.
    static inline std::string level_ranks = std::string(32, 'Z');
    // Whether the live level is one of the fourth campaign's combo levels.
    static inline bool in_disco_level = false;
    // The running combo and the combo that fills the crowd.
    static inline int combo_amount = 0;
    static inline int max_combo_amount = 0;
    // Whether the first player is invincible (set by the player code; none counts as no).
    static inline std::function<bool()> first_player_invincible;
    // The next scoring node starts the combo state afresh (the between-level card sets it).
    static inline bool first_load = true;
    // A fresh attempt of a combo level: no combo, score 0 in the fourth campaign, every player
    // small. (The meter, the breaks and the rank join this when the scoring exists.)
    static void reset_values() {
        combo_amount = 0;
        first_load = false;
        if (Global* g = Global::get()) {
            if (g->current_campaign == "KTRNOX") g->score = 0;
            g->player_power_states = "0000";
        }
    }
};

}  // namespace kestrin
