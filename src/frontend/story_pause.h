// The pause panel: the in-game menu the pause action opens. A column of option labels with a
// cursor; opening it pauses the whole game (and so mutes or muffles the music), and each option
// emits its own signal, which the scene wires to resuming, restarting or quitting. The HUD
// holds three of these: one for story play, one for the timed modes, one for the race.
#pragma once

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class StoryPause : public eng::Control {
    ENG_CLASS(StoryPause, eng::Control)
public:
    static void bind(eng::ClassBuilder<StoryPause>& b);
    StoryPause();

    eng::Array options;  // node paths of the option labels, top to bottom
    bool can_exit = true;  // pause and back close the panel
    bool is_pause = true;  // opening pauses the game
    int selected_index = 0;
    bool active = false;

    eng::Signal<> option_1_selected, option_2_selected, option_3_selected, option_4_selected;
    eng::Signal<> closed;

    void open();
    void close();
    // Hides it and stops its input without resuming the game: for options that leave the level.
    void dismiss();
    // Shows the options screen (the child "SettingsMenu"); no input here until it closes.
    void open_settings();
    void option_selected();
    void settings_closed();

    void _process(double delta) override;

private:
    eng::Task open_task();
    eng::Task close_task();
    void handle_inputs();
    eng::Control* option_at(int index) const;
};

// What the story panel's restart and quit do.
class StoryPauseOptionHandler : public eng::Node {
    ENG_CLASS(StoryPauseOptionHandler, eng::Node)
public:
    static void bind(eng::ClassBuilder<StoryPauseOptionHandler>& b);
    // The level again from its start, every player small.
    void restart_level();
    void quit_to_menu();
};

// The timed modes' restart keeps the players' powers.
class MarathonOptionHandler : public eng::Node {
    ENG_CLASS(MarathonOptionHandler, eng::Node)
public:
    static void bind(eng::ClassBuilder<MarathonOptionHandler>& b);
    void restart_level();
    void quit_to_menu();
};

}  // namespace kestrin
