// A rebinding row of the keyboard and controller pages: two slots of one kind of input
// (keys, or joypad buttons and axes) for a group of actions. Left and right choose the slot,
// confirm waits for the next press of that kind and puts it into that slot of every action of
// the row in the live input map. Escape clears the slot unless the row may bind it. The row's
// child Timer is wired by the scene to cancel_remap and ends a wait nobody answers.
//
// The slots show the actions' current bindings (read from the input map when the row is ready
// and whenever the settings screen opens). A rebinding lasts for the running game. The settings
// screen's hold-to-reset area puts back the packaged joypad bindings of the controller rows.
#pragma once

#include <array>
#include <string>

#include "engine/core/task.h"
#include "engine/input/input_event.h"
#include "frontend/selectable_rows.h"

namespace kestrin {

class SettingsCategory;

class SelectableInputOption : public SelectableRow {
    ENG_CLASS(SelectableInputOption, SelectableRow)
public:
    enum Type { KEYBOARD = 0, CONTROLLER = 1 };
    enum Brand { GENERIC = 0, SWITCH_STYLE = 1, PLAYSTATION = 2 };
    static void bind(eng::ClassBuilder<SelectableInputOption>& b);

    bool can_bind_escape = false;
    eng::Array action_names;
    std::string title;
    int type = KEYBOARD;
    int player_idx = 0;

    bool awaiting_input = false;
    bool can_remap = true;
    int current_device_brand = GENERIC;
    int current_binding_idx = 0;
    std::array<eng::Ref<eng::InputEvent>, 2> input_events;
    // Some row is rebinding: the settings screen then leaves its pages' input switch alone.
    static inline bool rebinding_input = false;

    eng::Signal<std::string, eng::Variant> input_changed;  // action, new binding (or nil)

    // The input map action behind a name: "ui_" actions and "pause" as they are, the player's
    // own actions with "_<player>" appended.
    std::string action_for(const std::string& name) const;
    // Whether a binding is of the row's kind.
    bool is_own_kind(const eng::InputEvent& e) const;
    // The row's text: title, then the two slots with the chosen one in brackets.
    void update_value();
    void begin_remap();
    // Puts a binding (null: clears) into a slot of every action of the row.
    void map_event_to_action(const eng::Ref<eng::InputEvent>& binding, int slot);
    void cancel_remap();
    // The name a player reads for a binding, in the player's language ("---" for none).
    std::string get_event_string(const eng::Ref<eng::InputEvent>& binding) const;
    // The same name in English as the platform and the pad tables give it ("Space", "LS Push").
    std::string get_event_name(const eng::Ref<eng::InputEvent>& binding) const;
    // The slots again from the first action's bindings of the row's kind.
    void update_starting_values();
    // The joypad style a device name calls for.
    static int brand_for_device_name(const std::string& name);
    // The joypad bindings of the row's actions as the game ships them.
    void reset_to_defaults();

    void _ready() override;
    void _exit_tree() override;
    void _input(const eng::InputEvent& event) override;
    void _unhandled_input(const eng::InputEvent& event) override;

protected:
    void row_step() override;

private:
    void warn_if_bound_twice(const eng::InputEvent& binding) const;
    eng::Task start_waiting();
    eng::Task release_after_delay();
    SettingsCategory* page() const;
    // The binding a press makes, or null when the press is not of the row's kind.
    eng::Ref<eng::InputEvent> binding_from_press(const eng::InputEvent& event) const;
};

}  // namespace kestrin
