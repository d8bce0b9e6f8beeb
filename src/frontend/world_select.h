// The world picker: the worlds of the current campaign as a row of theme icons with their
// numbers and, by mode, a badge summing up the world's four levels (challenge records, the
// lowest marathon medal, the lowest rank of the fourth campaign). A world can be chosen once
// any of its levels has been reached (the first slot always). With an offset of 8 the same
// panel picks among the extra worlds 9 to 13. The title screen opens it and wires its signals.
#pragma once

#include <string>

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class WorldSelect : public eng::Control {
    ENG_CLASS(WorldSelect, eng::Control)
public:
    static void bind(eng::ClassBuilder<WorldSelect>& b);
    WorldSelect();

    bool has_speedrun_stuff = false;  // marathon badges; opening puts the game in a marathon mode
    bool has_challenge_stuff = false;
    bool has_disco_stuff = false;
    int world_offset = 0;  // the first slot shows world world_offset + 1
    int selected_world = 0;
    bool active = false;
    int starting_value = -1;  // world number at the first opening, restored on cancel

    eng::Signal<> world_selected, cancelled;

    static constexpr int SLOT_COUNT = 13;
    static constexpr const char* DAY_ICONS = "Assets/Sprites/UI/DayThemeIcons.png";
    static constexpr const char* NIGHT_ICONS = "Assets/Sprites/UI/NightThemeIcons.png";

    // The 32 x 32 cell of a theme in the theme icon sheets ("Mystery" for a theme without one).
    static eng::Rect2 THEME_RECTS(const std::string& theme);
    // Whether a world (0-based index) with these four visited flags can be chosen from slot i.
    static bool world_open(const std::string& four_flags, int slot_index, bool debug);
    // Lowest medal held over the world's four levels: -1 none, 0 bronze, 1 silver, 2 gold.
    static int world_medal(const std::string& campaign, int world);
    // Lowest rank over the world's ranked levels, 1 (F) to 7 (P); 0 when none is ranked.
    static int world_rank(int world);
    // The four visited flags of a world (1-based) from the save's visited-levels string.
    static std::string world_flags(int world);

    // Shows the panel with the cursor on the current world.
    void open();
    // Stops input and hides; the world number of the run stays as it is.
    void close();
    // Moves the cursor to a slot (wired to each slot's focus).
    void slot_focused(int index);

    void _ready() override;
    void _process(double delta) override;

private:
    int open_generation_ = 0;
    eng::Task start_input(int generation);
    eng::Task restore_world();
    void layout();
    bool extra_row_shown() const;
    eng::Control* slot(int index) const;
};

}  // namespace kestrin
