// InputMap: the named actions of the game and, for each, its ordered list of bindings (keys,
// joypad buttons and axes, mouse buttons) and its deadzone. Changes take effect at once: the
// Input singleton re-reads the held controls of a changed action.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/input/input_event.h"

namespace eng {

class InputMap {
public:
    static constexpr float DEFAULT_DEADZONE = 0.5f;
    static InputMap& get();

    // Adds an action (no bindings); an existing one keeps its bindings and takes the deadzone.
    void add_action(const std::string& action, float deadzone = DEFAULT_DEADZONE);
    void erase_action(const std::string& action);
    bool has_action(const std::string& action) const;
    // Action names in the order they were added.
    std::vector<std::string> get_actions() const;
    void action_set_deadzone(const std::string& action, float deadzone);
    float action_get_deadzone(const std::string& action) const;

    // Appends a binding (a copy of `event`); a binding already present is not added twice.
    void action_add_event(const std::string& action, const Ref<InputEvent>& event);
    // Removes the binding that stands for the same control as `event`.
    void action_erase_event(const std::string& action, const InputEvent& event);
    void action_erase_events(const std::string& action);
    bool action_has_event(const std::string& action, const InputEvent& event) const;
    // The bindings in order.
    std::vector<Ref<InputEvent>> action_get_events(const std::string& action) const;
    // Replaces every binding of the action by `events`, in their order.
    void action_set_events(const std::string& action, const std::vector<Ref<InputEvent>>& events);

    // Whether `event` is bound to `action`; when it is, sets how it presses it.
    bool event_get_action_status(const InputEvent& event, const std::string& action, bool* pressed,
                                 float* strength, float* raw_strength) const;
    // Every action the event is bound to, in action order.
    std::vector<std::string> get_actions_for_event(const InputEvent& event) const;

    // Loads actions from {"action": {"deadzone": 0.5, "events": [binding, ...]}, ...} (bindings as
    // in input_event_from_dictionary), adding to what is there. False with `error` naming the
    // action and the binding at fault; good actions before it stay loaded.
    bool load_from_dictionary(const Dictionary& d, std::string& error);
    Dictionary to_dictionary() const;
    // Forgets every action.
    void clear();

    // Called with the action's name after each change of its bindings (used by Input).
    using ChangeListener = std::function<void(const std::string& action)>;
    void set_change_listener(ChangeListener fn) { listener_ = std::move(fn); }

private:
    struct Action {
        std::string name;
        float deadzone = DEFAULT_DEADZONE;
        std::vector<Ref<InputEvent>> events;
    };
    std::vector<Action> actions_;
    ChangeListener listener_;
    Action* find(const std::string& name);
    const Action* find(const std::string& name) const;
    void changed(const std::string& action) {
        if (listener_) listener_(action);
    }
};

}  // namespace eng
