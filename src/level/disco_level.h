// Combo scoring of the fourth campaign. Only the ranks that the campaign save keeps and the
// combo state the background shows are here so far; the scoring comes with its levels.
#pragma once

#include <functional>
#include <string>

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
    // The combo meter, 0 to 100 (the player's hits, stars and power-ups change it directly).
    static inline double combo_meter = 0.0;
    // Whether the first player is invincible (set by the player code; none counts as no).
    static inline std::function<bool()> first_player_invincible;
};

}  // namespace kestrin
