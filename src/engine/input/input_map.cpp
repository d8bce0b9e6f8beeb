/*
 * Keeps the named actions in one vector, in the order they were added, and answers which of them
 * an event triggers. Lookups scan that vector by name through find. Bindings are compared with
 * same_binding when a list is edited, but with matches when an incoming event is tested. Edits of
 * bindings end in changed, which runs after the data is updated so that the listener reads the new
 * state. Loading from a dictionary goes through the same add_action and action_add_event as direct
 * calls.
 */
#include "engine/input/input_map.h"

#include <algorithm>

#include "engine/core/log.h"

namespace eng {

InputMap& InputMap::get() {
    static InputMap map;
    return map;
}

// The pointer goes into actions_, so it holds only until an action is added or erased. Null means
// that no action has the name.
InputMap::Action* InputMap::find(const std::string& name) {
    for (auto& a : actions_)
        if (a.name == name) return &a;
    return nullptr;
}
const InputMap::Action* InputMap::find(const std::string& name) const {
    for (auto& a : actions_)
        if (a.name == name) return &a;
    return nullptr;
}

// An existing action also keeps its place in the order, so names stay unique in actions_ and find
// can stop at its first hit.
void InputMap::add_action(const std::string& action, float deadzone) {
    if (auto* a = find(action)) {
        a->deadzone = deadzone;
        return;
    }
    actions_.push_back(Action{action, deadzone, {}});
}

void InputMap::erase_action(const std::string& action) {
    auto it = std::find_if(actions_.begin(), actions_.end(), [&](const Action& a) { return a.name == action; });
    if (it == actions_.end()) return;
    actions_.erase(it);
    changed(action);
}

bool InputMap::has_action(const std::string& action) const { return find(action) != nullptr; }

std::vector<std::string> InputMap::get_actions() const {
    std::vector<std::string> out;
    for (auto& a : actions_) out.push_back(a.name);
    return out;
}

void InputMap::action_set_deadzone(const std::string& action, float deadzone) {
    if (auto* a = find(action)) {
        a->deadzone = deadzone;
        // The deadzone decides whether a half-pushed stick presses the action, so the listener is
        // told as it is for a changed binding.
        changed(action);
    } else {
        push_error("InputMap: unknown action '" + action + "'");
    }
}

// An unknown action gives DEFAULT_DEADZONE without an error; has_action tells it from an action
// really set to 0.5.
float InputMap::action_get_deadzone(const std::string& action) const {
    const Action* a = find(action);
    return a ? a->deadzone : DEFAULT_DEADZONE;
}

void InputMap::action_add_event(const std::string& action, const Ref<InputEvent>& event) {
    Action* a = find(action);
    if (!a) {
        push_error("InputMap: unknown action '" + action + "'");
        return;
    }
    if (!event) return;
    for (auto& e : a->events)
        if (e->same_binding(*event)) return;
    // The map keeps its own copy, so later edits of the caller's event can't alter a binding
    // without changed being called.
    a->events.push_back(event->clone());
    changed(action);
}

void InputMap::action_erase_event(const std::string& action, const InputEvent& event) {
    Action* a = find(action);
    if (!a) return;
    // Only the first binding that fits is removed, and the listener is called only when one was.
    auto it = std::find_if(a->events.begin(), a->events.end(), [&](const Ref<InputEvent>& e) { return e->same_binding(event); });
    if (it == a->events.end()) return;
    a->events.erase(it);
    changed(action);
}

void InputMap::action_erase_events(const std::string& action) {
    if (Action* a = find(action)) {
        a->events.clear();
        changed(action);
    }
}

bool InputMap::action_has_event(const std::string& action, const InputEvent& event) const {
    const Action* a = find(action);
    if (!a) return false;
    return std::any_of(a->events.begin(), a->events.end(), [&](const Ref<InputEvent>& e) { return e->same_binding(event); });
}

// The list is a copy, but its events are not cloned as they are on the way in. An unknown action
// gives an empty list.
std::vector<Ref<InputEvent>> InputMap::action_get_events(const std::string& action) const {
    const Action* a = find(action);
    return a ? a->events : std::vector<Ref<InputEvent>>{};
}

void InputMap::action_set_events(const std::string& action, const std::vector<Ref<InputEvent>>& events) {
    Action* a = find(action);
    if (!a) {
        push_error("InputMap: unknown action '" + action + "'");
        return;
    }
    // Null entries are skipped, and the listener is called once for the whole list. An empty list
    // leaves the action in place without bindings.
    a->events.clear();
    for (auto& e : events)
        if (e) a->events.push_back(e->clone());
    changed(action);
}

bool InputMap::event_get_action_status(const InputEvent& event, const std::string& action, bool* pressed,
                                       float* strength, float* raw_strength) const {
    // An action event carries its action's name, so it is compared directly and needs neither
    // bindings nor an entry in the map. A release reports strength 0 whatever the event holds.
    if (auto* ae = dynamic_cast<const InputEventAction*>(&event)) {
        if (ae->action != action) return false;
        if (pressed) *pressed = ae->pressed;
        if (strength) *strength = ae->pressed ? ae->strength : 0.0f;
        if (raw_strength) *raw_strength = ae->pressed ? ae->strength : 0.0f;
        return true;
    }
    const Action* a = find(action);
    if (!a) return false;
    // The first binding that matches decides the result, so the order of bindings counts. When
    // none matches, the caller's variables stay untouched.
    for (auto& b : a->events) {
        bool p = false;
        float s = 0, r = 0;
        if (event.matches(*b, a->deadzone, p, s, r)) {
            if (pressed) *pressed = p;
            if (strength) *strength = s;
            if (raw_strength) *raw_strength = r;
            return true;
        }
    }
    return false;
}

std::vector<std::string> InputMap::get_actions_for_event(const InputEvent& event) const {
    std::vector<std::string> out;
    for (auto& a : actions_)
        if (event_get_action_status(event, a.name, nullptr, nullptr, nullptr)) out.push_back(a.name);
    return out;
}

bool InputMap::load_from_dictionary(const Dictionary& d, std::string& error) {
    for (size_t i = 0; i < d.size(); ++i) {
        std::string name = d.key_at(i).as_string();
        const Variant& v = d.value_at(i);
        if (!v.is(VariantType::DICTIONARY)) {
            error = "action '" + name + "': not an object";
            return false;
        }
        const Dictionary& ad = v.as_dictionary();
        // A missing deadzone means the default, even for an action that already had another one.
        add_action(name, float(ad.get("deadzone", double(DEFAULT_DEADZONE)).as_float()));
        const Variant& evs = ad.get("events");
        if (evs.is(VariantType::NIL)) continue;
        if (!evs.is(VariantType::ARRAY)) {
            error = "action '" + name + "': events is not a list";
            return false;
        }
        const Array& arr = evs.as_array();
        for (size_t k = 0; k < arr.size(); ++k) {
            std::string e;
            Ref<InputEvent> ev = arr[k].is(VariantType::DICTIONARY) ? input_event_from_dictionary(arr[k].as_dictionary(), e)
                                                                    : nullptr;
            if (!ev) {
                // Indices count from 0: if the third binding is bad, the message says "binding 2",
                // and the action keeps the two before it. An empty e means that the entry was not
                // a dictionary at all.
                error = "action '" + name + "', binding " + std::to_string(k) + ": " + (e.empty() ? "not an object" : e);
                return false;
            }
            action_add_event(name, ev);
        }
    }
    return true;
}

// Writes the layout that load_from_dictionary reads.
Dictionary InputMap::to_dictionary() const {
    Dictionary d;
    for (auto& a : actions_) {
        Array evs;
        for (auto& e : a.events) evs.push_back(input_event_to_dictionary(*e));
        d.set(a.name, Dictionary{{"deadzone", double(a.deadzone)}, {"events", evs}});
    }
    return d;
}

void InputMap::clear() {
    // The names are copied first because the listener runs after the actions are gone, when it
    // finds no bindings left for any of them.
    auto names = get_actions();
    actions_.clear();
    for (auto& n : names) changed(n);
}

}  // namespace eng
