// A menu list of the title screen: option labels stacked top to bottom with the title's cursor
// beside the chosen one. Choosing an option emits that option's signal, which the title scene
// wires to the title's operations or to a picker; back leaves the list when it may be left.
#pragma once

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class TitleScreen;

class TitleScreenOptions : public eng::Control {
    ENG_CLASS(TitleScreenOptions, eng::Control)
public:
    static void bind(eng::ClassBuilder<TitleScreenOptions>& b);
    TitleScreenOptions();

    bool active = false;     // input is read
    bool can_exit = true;    // back closes the list
    eng::Array options;      // node paths of the option labels, top to bottom; hidden ones last
    int selected_index = 0;  // the option under the cursor

    eng::Signal<> option_1_selected, option_2_selected, option_3_selected;
    eng::Signal<> closed;

    // Clamps the world to the campaign's worlds, becomes the title's active list, shows itself
    // and reads input from the next physics tick on.
    void open();
    // Stops input and hides.
    void close();
    // Stops input and emits the signal of the option under the cursor.
    void option_selected();

    // The label of an option (null when the index or its path leads nowhere).
    eng::Control* option_at(int index) const;
    // Options that are shown: the cursor never goes past them.
    int visible_count() const;

    void _process(double delta) override;

private:
    int open_generation_ = 0;  // a close before the next tick cancels the input start
    eng::Task start_input(int generation);
    void handle_inputs();
    TitleScreen* title() const;
};

}  // namespace kestrin
