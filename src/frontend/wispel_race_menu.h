// The race menu: the eight race levels of the campaign with their badges and best times, and
// the colour picker that chooses which rival to race; a locked level or colour answers "bump".
#pragma once

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

// The colour picker: five rival figures in colour order, the cursor on the chosen one.
class WispelSelect : public eng::Control {
    ENG_CLASS(WispelSelect, eng::Control)
public:
    static void bind(eng::ClassBuilder<WispelSelect>& b);
    WispelSelect();

    int selected_wispel = 0;  // 0 to 4
    bool active = false;
    int lvl_idx = 0;  // the race level whose colours are shown; the menu sets it every frame
    eng::Signal<> wispel_selected, cancelled, wispel_changed;

    // Shows the picker on the first colour not yet beaten; input starts next frame.
    void open();
    void close();
    // Colours the figures: white up to the level's digit (every one in debug mode), dim beyond.
    void update_visuals();
    // Confirms the chosen colour and closes.
    void select_world();
    void _process(double delta) override;

private:
    bool first_input_frame_ = false;
    eng::Task activate_next_frame();
};

class WispelRaceMenu : public eng::Control {
    ENG_CLASS(WispelRaceMenu, eng::Control)
public:
    static void bind(eng::ClassBuilder<WispelRaceMenu>& b);
    WispelRaceMenu();

    // The race level under the cursor, kept across visits.
    static inline int selected_index = 0;
    bool active = true;  // the menu takes input

    // Resets the run for racing and shows the levels with the cursor on the last one raced.
    void _ready() override;
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

    // Takes input again.
    void open();
    // Moves the cursor to a level and shows its best time.
    void set_current_level_idx(int index);
    void update_pb();
    void regrab_focus();
    // Opens the colour and character pickers for the selected level, then the race.
    void level_selected();
    void setup_visuals();

private:
    int generation_ = 0;
    eng::Task choose_and_race(int generation);
    void set_hud_visible(bool visible);
};

}  // namespace kestrin
