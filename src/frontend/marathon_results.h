// The results panel of a timed run, a child of the game HUD: the run's time, the best (a new
// one is marked and sounded), the target of the run's category, the medal earned, and the
// choices to run again, to pick another level (practice runs) or to go back to the title.
#pragma once

#include <string>

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class MarathonResults : public eng::Control {
    ENG_CLASS(MarathonResults, eng::Control)
public:
    static void bind(eng::ClassBuilder<MarathonResults>& b);
    MarathonResults();

    // Text colour of the time by medal: none, bronze, silver, gold.
    static eng::Color time_colour(int medal);
    // Whether a time beats a best to the hundredth (any time beats no best, 0 or less).
    static bool is_new_best(double time, double best);
    // The target of the run under way: the level's gold time of its category in a practice run,
    // the campaign's full-run gold time otherwise (-1 without one).
    static double run_target();

    // Lays out from the stopwatch after the run, shows, and focuses Restart one tick later.
    void open();
    // Restart: the category first in a full run or on a warp level, else the restart at once.
    void check_for_warp();
    // Another level was chosen: the category first on a warp level, else the restart at once.
    void check_for_warp_level_select_edition();
    // Runs the current level (or the campaign from 1-1) again through the card.
    void restart_level();
    // Back to the title screen.
    void go_to_menu();
    // The three buttons take the focus only while enabled.
    void set_focus(bool enabled);
    // Gives the focus back to Restart (after a picker of the panel was cancelled).
    void return_focus();

private:
    eng::Task focus_next_tick();
    void layout();
    void open_category(const char* picker);
};

}  // namespace kestrin
