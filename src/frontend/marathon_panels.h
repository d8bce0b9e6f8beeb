// The small panels that lead into the marathons: the marathon picker (a full campaign run or a
// single level, with the full-run bests and medals), the category picker (warpless or any%)
// and the ghost picker (race the saved ghost or not). Each keeps its choice between openings;
// the title screen opens them in its marathon flow and wires their signals.
#pragma once

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class MarathonSelect : public eng::Control {
    ENG_CLASS(MarathonSelect, eng::Control)
public:
    static void bind(eng::ClassBuilder<MarathonSelect>& b);
    MarathonSelect();

    int selected = 0;  // 0 the full run, 1 a level run
    bool active = false;
    eng::Signal<> full_run_selected, level_run_selected, cancelled;

    // Whether each full-run medal (bronze, silver, gold) shows full for a best and a gold time.
    static std::array<bool, 3> medals_shown(double best, double gold_time);

    // Lays out the bests, focuses the chosen button, shows, and takes input from the next frame.
    void open();
    // Stops input and hides.
    void close();
    void _process(double delta) override;

private:
    int open_generation_ = 0;
    eng::Task start_input(int generation);
    void layout();
    void show_choice();
};

// A two-row picker with a cursor on the chosen row; the base of the category and ghost pickers.
class TwoRowPicker : public eng::Control {
    ENG_CLASS(TwoRowPicker, eng::Control)
public:
    static void bind(eng::ClassBuilder<TwoRowPicker>& b);
    TwoRowPicker();

    int selected_index = 0;
    bool active = false;
    eng::Signal<> selected, cancelled;

    // Stops input and hides.
    void close();
    // Shows the cursor of the chosen row only.
    void show_cursor();

protected:
    int open_generation_ = 0;
    const char* rows_[2] = {"", ""};
    // Up and down move the choice; true when confirm or back ended the panel.
    bool handle_input();
    // What confirm does to the run before or after `selected` is emitted.
    virtual void confirm() {}
};

class SpeedrunTypeSelect : public TwoRowPicker {
    ENG_CLASS(SpeedrunTypeSelect, TwoRowPicker)
public:
    static void bind(eng::ClassBuilder<SpeedrunTypeSelect>& b);
    SpeedrunTypeSelect();
    // Shows with the warpless row focused; input after 0.1 s of game time.
    void open();
    void _physics_process(double delta) override;

protected:
    void confirm() override;

private:
    eng::Task start_input(int generation);
};

class GhostSelect : public TwoRowPicker {
    ENG_CLASS(GhostSelect, TwoRowPicker)
public:
    static void bind(eng::ClassBuilder<GhostSelect>& b);
    GhostSelect();
    // Shows; input from the next physics tick.
    void open();
    // Loads the level's best recording for playback.
    void load_ghost();
    void _process(double delta) override;

protected:
    void confirm() override;

private:
    eng::Task start_input(int generation);
};

}  // namespace kestrin
