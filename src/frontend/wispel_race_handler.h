// The Wispel race: placed in each race scene, it runs the start countdown, the rival's laugh
// timer that flips the switch blocks, and the win; the race results of the campaign (best time
// and colours beaten per race level) live here at class level, kept in the campaign save.
#pragma once

#include <array>
#include <string>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/core/variant.h"

namespace kestrin {

class WispelRaceHandler : public eng::Node {
    ENG_CLASS(WispelRaceHandler, eng::Node)
public:
    static void bind(eng::ClassBuilder<WispelRaceHandler>& b);
    WispelRaceHandler();

    // ----- Settings of the race scene -----
    eng::NodePath wispel;  // the scene's RaceWispel
    // Period in seconds of the laugh timer by colour (White, Green, Red, Black, Gold).
    eng::Array wispel_block_times{5.0, 4.0, 4.5, 3.0, 3.0};
    int level_id = 0;  // index 0 to 7 of this race level
    // Not one of the eight race levels: no mode change and no countdown.
    bool is_custom = false;
    eng::NodePath race_timer{"RaceTimer"};        // the laugh timer (a Timer)
    eng::NodePath animations{"Animations"};       // plays "CountdownBeep"

    // ----- Class-level race state -----
    static constexpr int LEVELS = 8;
    static constexpr int COLOURS = 5;  // 0 White, 1 Green, 2 Red, 3 Black, 4 Gold
    static constexpr double COUNTDOWN_SECONDS = 3.0;
    static constexpr double MUSIC_BACK_SECONDS = 0.5;
    static constexpr double LAUGH_TO_FLIP_SECONDS = 1.0;
    // Colour of the rival; the resolver picks its looks by "RaceWispel:<colour>".
    static inline int wispel_colour = 0;
    // Level id of the last race level entered; the race menu's cursor starts there.
    static inline int current_level_id = 0;
    // The start countdown runs; timed blocks and burners read it and stay idle meanwhile.
    static inline bool countdown_active = false;
    // Per race level: "0" none beaten, "1" to "4" that many colours from White on, "5" all.
    static inline std::string cleared_wispel_levels = "00000000";
    // Best race time per race level in seconds; -1 means none.
    static inline std::array<double, 8> best_times{-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};

    // The digit of a race level (0 to 5), 0 for a damaged digit or an index out of range.
    static int cleared_digit(int level);
    // How many colours a race time beats against the rival's times by colour: 5 for a win
    // over Gold, else counted from White while each is met, at most four.
    static int colours_beaten(double time, const eng::Array& time_needed, int colour);
    // The packaged scene of race level `index` (0 to 7) of a campaign, "" when it has none.
    static std::string level_scene(const std::string& campaign, int index);

    // Sets up the stopwatch for the race and, in a race level, starts the countdown.
    void _ready() override;
    // A won race raises the rival's colour for the next visit; the race's hold on the timed
    // blocks ends with the race.
    void _exit_tree() override;

    // The start countdown: players frozen, the level clock still, for three seconds.
    void do_countdown();
    // The player reached the goal.
    void player_win_race();
    // Keeps the race time as best time when it is one (an equal time also replaces it).
    void run_best_time_check();
    // The laugh timer ran out: the rival laughs and a second later the switch blocks flip.
    void on_timeout();

    bool has_won() const { return won_; }

private:
    bool won_ = false;
    eng::Variant level_music_;
    eng::Task countdown();
    eng::Task countdown_end_music();
    eng::Task laugh_then_flip();
    eng::Node* rival() const;
    void set_players_state(const std::string& state);
};

}  // namespace kestrin
