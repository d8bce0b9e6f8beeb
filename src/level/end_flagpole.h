// EndFlagpole: the flagpole at the end of a level. A player's touch stops the clock and the
// enemies, scores by the height of the touch, slides the player down and, 1.5 s later, starts
// the level completion (Global::level_complete_begin) that walks the player to the castle,
// then tallies the remaining time. The pole answers one touch only.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"

namespace eng {
class Area2D;
}

namespace kestrin {

class EndFlagpole : public eng::Node2D {
    ENG_CLASS(EndFlagpole, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<EndFlagpole>& b);
    // Points of the height bands 0 (lowest) to 4, classic scoring and with flagpole_lives on.
    static constexpr std::array<int, 5> FLAG_POINTS{100, 400, 800, 2000, 5000};
    static constexpr std::array<int, 5> FLAG_POINTS_MODERN{100, 200, 800, 4000, 8000};
    // The points a touch of this value gives a life instead (outside challenge and race).
    static constexpr int LIFE_POINTS = 8000;
    // Seconds from the touch to the level completion, and from it to the time tally.
    static constexpr double SLIDE_TIME = 1.5, TALLY_DELAY = 1.0;

    eng::Signal<> player_reached;  // a player touched the pole
    eng::Signal<> sequence_begin;  // the slide is over and the level completion starts

    // Height band of a touch at level y (y grows downward): one band per 36 px above y 0, 0 to 4.
    static int height_band(double y);
    // Points of a touch at level y under the classic or the modern table.
    static int points_for(double y, bool modern);
    // Whether the points of a touch give a life instead of score in this game mode.
    static bool points_give_life(int points, int game_mode, bool inf_lives);

    // Touch area's handler: a player's area starts the touch.
    void on_area_entered(eng::Area2D* area);
    // The touch sequence for this player (one touch only; later calls do nothing).
    void player_touch(eng::Node* player);
    // Scores the touch by the player's height; returns the points shown.
    int give_points(eng::Node* player);
    bool is_touched() const { return touched_; }

private:
    bool touched_ = false;
    eng::Task run_sequence();
};

}  // namespace kestrin
