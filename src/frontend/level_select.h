// The level picker: the four levels of the current world as icons. A level can be chosen once
// the player has reached it in the campaign (the first level of a world always). By mode it
// also shows the level under the cursor's best times and medals (practice marathon), the
// collected red coins, egg and score medal with the best score and target (challenge), or the
// rank of each level (the fourth campaign). The title screen opens it and wires its signals.
#pragma once

#include <array>
#include <string>

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class LevelSelect : public eng::Control {
    ENG_CLASS(LevelSelect, eng::Control)
public:
    static void bind(eng::ClassBuilder<LevelSelect>& b);
    LevelSelect();

    bool has_speedrun_stuff = false;   // the best times and medals of the level under the cursor
    bool has_challenge_stuff = false;  // the best score and the target
    int selected_level = 0;            // 0 to 3
    bool active = false;
    int starting_value = -1;           // level number at the first opening, restored on cancel
    std::string visited_levels = "0000";
    eng::Vector2i icon_size{56, 32};
    // Campaign id to one row per world of four [time of day, [column, row]] entries; a pack's
    // LevelIcons.json may merge its own rows in.
    eng::Dictionary level_icons;

    eng::Signal<> level_selected, cancelled;

    static constexpr const char* ICON_FOLDER = "Assets/Sprites/UI/LevelIcons/";
    static constexpr const char* RANK_FRAMES = "ZFDCBASP";

    // The built-in icon table (LEVEL_ICONS).
    static eng::Dictionary LEVEL_ICONS();
    // Whether the level (0-based) of a world with these four visited flags can be chosen.
    static bool level_open(const std::string& visited, int level_index, bool debug);
    // Whether each medal icon (bronze, silver, gold) shows full for a best against a gold time.
    static std::array<bool, 3> medals_shown(double best, double gold_time);
    // "SCORE: " and the best score in five digits, or "-----" without one.
    static std::string score_text(double best_score);
    // Frame of the rank medal: the rank letter's place in "ZFDCBASP" (0 for none).
    static int rank_frame(char rank);

    // Shows the panel for the current world with the cursor on the current level.
    void open();
    // Stops input and hides.
    void close();
    // Moves the cursor to a slot (wired to each slot's focus).
    void slot_selected(int index);

    void _ready() override;
    void _process(double delta) override;

private:
    int open_generation_ = 0;
    eng::Task start_input(int generation);
    eng::Task restore_level();
    void apply_icon_document();
    void layout_slots();
    void update_best_times();
    void update_score();
    eng::Control* slot(int index) const;
    // The [night, column, row] cell of the current campaign's table, or the default one.
    bool icon_cell(int world, int level, bool& night, eng::Vector2& cell) const;
};

}  // namespace kestrin
