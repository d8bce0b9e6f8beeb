// Combo scoring of the fourth campaign: the scoring node every level of that campaign holds
// (its state is class-level, so that entities add to the combo and the meter directly), the
// results panel under the HUD, and the background layer that pulses with the music.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/render/parallax2d.h"
#include "engine/ui/control.h"

namespace kestrin {

class DiscoLevel : public eng::Node {
    ENG_CLASS(DiscoLevel, eng::Node)
public:
    static constexpr const char* RANKS = "FDCBASP";
    static constexpr std::array<const char*, 7> RANK_IDs = {"F", "D", "C", "B", "A", "S", "P"};
    // Fraction of the level's S-rank score -> rank letter, lowest first.
    static constexpr std::array<std::pair<double, const char*>, 6> RANK_AMOUNTS = {
        std::pair<double, const char*>{0.0, "F"}, {0.25, "D"}, {0.45, "C"}, {0.6, "B"}, {0.8, "A"}, {1.0, "S"}};
    // S-rank score per world (rows 1-8) and level (columns 1-4).
    static constexpr std::array<std::array<int, 4>, 8> S_RANK_SCORES = {{{45000, 40000, 25000, 12000},
                                                                         {52500, 25000, 25000, 12000},
                                                                         {45000, 45000, 25000, 12000},
                                                                         {45000, 45000, 25000, 12000},
                                                                         {45000, 40000, 30000, 12000},
                                                                         {30000, 45000, 20000, 12000},
                                                                         {45000, 25000, 30000, 12000},
                                                                         {45000, 45000, 45000, 12000}}};
    // Points per combo step when it is cashed in, and per tick of the cash-in.
    static constexpr int COMBO_STEP_POINTS = 500;
    static constexpr int CASH_IN_TICK_POINTS = 125;
    // Meter drain per second at rate 1: a full meter lasts 100 / 24 s.
    static constexpr double METER_DRAIN = 24.0;

    static void bind(eng::ClassBuilder<DiscoLevel>& b);
    DiscoLevel();

    double combo_meter_rate = 1.0;
    double max_combo = 30.0;

    // Class-level state, read and changed by other parts of the game.
    // Any increase of the combo refills the meter (seen on the next physics tick).
    static inline int combo_amount = 0;
    static inline double combo_meter = 0.0;
    static inline int combo_breaks = 0;
    static inline std::string current_rank;
    static inline bool in_disco_level = false;
    static inline bool can_meter_tick = true;
    static inline bool first_load = true;
    static inline double max_combo_amount = 0.0;
    static inline bool active = false;
    // Best rank letter per level at (world - 1) * 4 + (level - 1); "Z" means none.
    static inline std::string level_ranks = std::string(32, 'Z');
    // Whether the first player is invincible (set by the player code; none counts as no).
    static inline std::function<bool()> first_player_invincible;

    // Combo 0, meter 0, no breaks, rank F, all players small; the score is 0 in this campaign.
    static void reset_values();
    // The rank letter of a projected score against an S-rank score (P is decided separately).
    static std::string rank_for(double projection, double s_rank_score);
    // The S-rank score of the current world and level (0 outside 1-1..8-4).
    static int current_s_rank_score();
    // The live rank: the projection's letter, S raised to P with no broken combo and a combo.
    static std::string live_rank();
    // The level's best score and rank letter are raised when beaten; all P unlocks the
    // achievement; the campaign save is written.
    static void write_final_rank();
    static void check_for_p_rank_achievement();
    // Cashes n combo steps in: after 0.5 s, 125 points per physics tick, 4n ticks.
    eng::Task give_points(int n);
    // The level's end: the next level is marked visited, the combo banked, then the final rank.
    void level_finished();

    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;

private:
    static inline int last_combo_ = 0;
    eng::Task finish_level();
    void update_rank();
};

// The results panel of the fourth campaign, the HUD's child "DiscoResults".
class DiscoResults : public eng::Control {
    ENG_CLASS(DiscoResults, eng::Control)
public:
    static constexpr std::array<const char*, 7> RANK_MESSAGES = {
        "F_RANK_MESSAGE", "D_RANK_MESSAGE", "C_RANK_MESSAGE", "B_RANK_MESSAGE",
        "A_RANK_MESSAGE", "S_RANK_MESSAGE", "P_RANK_MESSAGE"};
    static constexpr std::array<const char*, 4> BUTTONS = {"Continue", "Retry", "LevelSelect", "ReturnMenu"};
    static void bind(eng::ClassBuilder<DiscoResults>& b);
    int selected_index = 0;
    // Fills the score, medal and message, shows the panel and focuses the chosen button one
    // physics tick later.
    void open();
    void close();
    void set_focus(bool enabled);
    void set_index(int index);
    void continue_to_next_level();
    void restart_level();
    void go_to_menu();

private:
    eng::Task focus_later();
};

// A background layer that jumps on every music beat and fades in with the level's intensity.
class DiscoBg : public eng::Parallax2D {
    ENG_CLASS(DiscoBg, eng::Parallax2D)
public:
    static void bind(eng::ClassBuilder<DiscoBg>& b);
    DiscoBg();
    double level = 0.5;
    double level_bpm = 120.0;
    void on_beat(int beat);
    void _ready() override;
    void _physics_process(double delta) override;
};

}  // namespace kestrin
