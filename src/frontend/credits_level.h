// The credits: timed labels shown one after the other over their own music. Shown from the
// title screen and after a campaign's last castle (both return to the title), and after the
// second campaign's ending, from where the campaign goes on at world 9. Entering changes
// nothing in the run state. Confirm shows the skip hint; confirm again while it shows skips.
#pragma once

#include "engine/core/task.h"
#include "level/level.h"

namespace kestrin {

class CreditsLevel : public Level {
    ENG_CLASS(CreditsLevel, Level)
public:
    static void bind(eng::ClassBuilder<CreditsLevel>& b);
    CreditsLevel();

    // After the credits: the title screen (true) or the campaign at world 9 level 1 (false).
    static inline bool go_to_title_screen = true;
    // Seconds a label without a "time" entry stays, the gap after each label, the wait
    // before the sequence and after the last label, and how long the skip hint shows.
    static constexpr double LABEL_SECONDS = 4.0, GAP_SECONDS = 0.5, START_SECONDS = 1.0, END_SECONDS = 5.0,
                            SKIP_HINT_SECONDS = 2.0;

    // Leaves for the title or goes on with the campaign (once).
    void exit();
    // Plays the music and shows the labels in turn, then leaves.
    eng::Task do_sequence();

    // Credits change nothing in Global as they enter.
    void enter_level() override {}

    void _ready() override;
    void _process(double delta) override;
    void _exit_tree() override;

private:
    bool exiting_ = false;
    int skip_generation_ = 0;
    eng::Task start_after_delay();
    eng::Task hide_skip_later(int generation);
    void set_hud_visible(bool visible);
};

}  // namespace kestrin
