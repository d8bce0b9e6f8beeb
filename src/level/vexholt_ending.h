// VexholtEnding: the root of the second campaign's ending scene. It marks the campaign beaten,
// plays the ending tune, shows the heroes' lines, turns every life left into points, shows
// the attendants one by one and then waits for a press to go on to the credits (which continue
// the campaign in world 9) or back to the title screen.
#pragma once

#include <string>

#include "engine/core/task.h"
#include "level/level.h"

namespace kestrin {

class VexholtEnding : public Level {
    ENG_CLASS(VexholtEnding, Level)
public:
    static void bind(eng::ClassBuilder<VexholtEnding>& b);
    static constexpr int LIFE_POINTS = 100000;
    static constexpr double LIFE_GAP = 0.5, SPUDGE_GAP = 0.7, EXIT_DELAY = 1.0;
    static constexpr int ENDING_PRIORITY = 9999999;
    enum Exit { DISCO_RESULTS, TITLE_SCREEN, CREDITS };

    bool can_exit = false;  // "jump_0" leaves
    bool seen = false;      // the campaign was beaten before this ending

    VexholtEnding();
    // Where the press leads.
    static Exit ending_exit(const std::string& campaign, bool seen, int world, int game_mode);

    // Replaces the level's entering step.
    void enter_level() override;
    // Turns every life into points, one every half second (called by the scene's animation).
    eng::Task tally_score();
    // Shows the attendants one by one, then allows leaving (called by the scene's animation).
    eng::Task show_spudges();
    // Method-track entry points for the two sequences.
    void start_tally_score();
    void start_show_spudges();
    void leave();

    void _ready() override;
    void _process(double delta) override;
};

}  // namespace kestrin
