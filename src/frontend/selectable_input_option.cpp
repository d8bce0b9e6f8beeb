/*
 * Drives a rebinding row as a small state machine fed by two paths: row_step polls menu actions
 * each frame, while _input receives the raw press that becomes the binding. begin_remap locks the
 * row and its page, start_waiting opens the row to a press after a pause, and map_event_to_action
 * or cancel_remap closes it through release_after_delay, which lifts the locks. The input map is
 * the source of truth; input_events is a copy for display and has to be read again after each
 * write to the map. can_remap and awaiting_input belong to one row, while rebinding_input is
 * shared by all rows.
 */
#include "frontend/selectable_input_option.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/translation.h"
#include "frontend/settings_category.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(SelectableInputOption)

// The row stays deaf this long after confirm (so the confirm key is not taken as the new
// binding) and after a binding (so the new key does not act on the menu at once).
static constexpr double SETTLE_DELAY = 0.1;

// The methods are exposed by name so that a scene can connect signals to them, as the child Timer
// needs for cancel_remap.
void SelectableInputOption::bind(ClassBuilder<SelectableInputOption>& b) {
    b.property("can_bind_escape", &SelectableInputOption::can_bind_escape);
    b.property("action_names", &SelectableInputOption::action_names);
    b.property("title", &SelectableInputOption::title);
    b.property("type", &SelectableInputOption::type, PropertyHint::ENUM, "Keyboard,Controller");
    b.property("player_idx", &SelectableInputOption::player_idx);
    b.property("awaiting_input", &SelectableInputOption::awaiting_input).storage = false;
    b.property("can_remap", &SelectableInputOption::can_remap).storage = false;
    b.property("current_device_brand", &SelectableInputOption::current_device_brand).storage = false;
    b.property("current_binding_idx", &SelectableInputOption::current_binding_idx).storage = false;
    b.signal("input_changed", &SelectableInputOption::input_changed, {"action", "binding"});
    b.method("update_value", &SelectableInputOption::update_value);
    b.method("begin_remap", &SelectableInputOption::begin_remap);
    b.method("cancel_remap", &SelectableInputOption::cancel_remap);
    b.method("update_starting_values", &SelectableInputOption::update_starting_values);
}

// The "ui_" test matches anywhere in the name, not just at its start. With player_idx 0, "jump"
// becomes "jump_0" while "ui_accept" stays as it is.
std::string SelectableInputOption::action_for(const std::string& name) const {
    if (name.find("ui_") != std::string::npos || name == "pause") return name;
    return name + "_" + std::to_string(player_idx);
}

// A type other than CONTROLLER counts as keyboard. Events that are neither keys nor joypad input
// belong to no row, so rebinding and resetting leave them in the map.
bool SelectableInputOption::is_own_kind(const InputEvent& e) const {
    if (type == CONTROLLER)
        return dynamic_cast<const InputEventJoypadButton*>(&e) || dynamic_cast<const InputEventJoypadMotion*>(&e);
    return dynamic_cast<const InputEventKey*>(&e) != nullptr;
}

// Searches the ancestors at each call and returns null for a row placed outside a settings page,
// so callers have to check the result.
SettingsCategory* SelectableInputOption::page() const {
    for (Node* n = get_parent(); n; n = n->get_parent())
        if (auto* p = dynamic_cast<SettingsCategory*>(n)) return p;
    return nullptr;
}

void SelectableInputOption::_ready() {
    SelectableRow::_ready();
    set_process_input(true);
    // Two input hooks are in use: _input captures the new binding, _unhandled_input watches which
    // pad is being used.
    set_process_unhandled_input(true);
    // The slots have to be filled before update_value, which builds its text from them.
    update_starting_values();
    update_value();
}

// can_remap is false just while this row is rebinding, so an idle row that leaves does not clear
// the shared flag under another row.
void SelectableInputOption::_exit_tree() {
    // A row taken away in the middle of a rebinding must not leave the settings screen deaf.
    if (!can_remap) rebinding_input = false;
    SelectableRow::_exit_tree();
}

// The first action speaks for the whole group. For a keyboard row, bindings of key A, a pad button
// and key C fill the slots with A and C; a third key would stay in the map without being shown.
// Slots without a binding stay null.
void SelectableInputOption::update_starting_values() {
    input_events = {};
    if (action_names.empty()) return;
    size_t slot = 0;
    for (const Ref<InputEvent>& e : InputMap::get().action_get_events(action_for(action_names[0].to_string())))
        if (e && is_own_kind(*e) && slot < input_events.size()) input_events[slot++] = e;
}

// ---------------------------------------------------------------------------------------------
// Names

namespace {
struct ButtonNames {
    const char* generic;
    const char* switch_style;
    const char* playstation;
};
// Indexed directly by button_index, so the order of the entries must follow the engine's button
// numbers. Index 1, for example, reads "B", "A" or "○" depending on the pad style.
constexpr ButtonNames BUTTON_NAMES[] = {
    {"A", "B", "✕"},          {"B", "A", "○"},          {"X", "Y", "□"},
    {"Y", "X", "△"},          {"Select", "-", "Share"}, {"Home", "Home", "Home"},
    {"Start", "+", "Options"}, {"LS Push", "LS Push", "L3"}, {"RS Push", "RS Push", "R3"},
    {"LB", "L", "L1"},        {"RB", "R", "R1"},        {"DPad U", "DPad U", "DPad U"},
    {"DPad D", "DPad D", "DPad D"}, {"DPad L", "DPad L", "DPad L"}, {"DPad R", "DPad R", "DPad R"},
};
// A name of words reads in the player's language: the whole name is the key "INPUT_" and the
// name upper-cased, words joined by "_" ("INPUT_LS_PUSH"); failing that each word is its own key
// ("INPUT_KP" of "Kp 5"). Letters, digits and codes such as "LB" or "F1" have no key and read
// the same everywhere.
std::string in_words(const std::string& name) {
    auto key = [](const std::string& words) {
        std::string k = "INPUT_";
        // The cast matters because toupper is undefined for negative char values, which the bytes
        // of symbols such as "✕" can be.
        for (char c : words) k += c == ' ' ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
        return k;
    };
    if (translations().has_key(key(name))) return tr(key(name));
    std::string out;
    // For "Kp 5" the first round takes "Kp" and moves start to 3, the second finds no further
    // space, takes "5" up to the end and moves start to 5, past the size of 4, which ends the
    // loop.
    for (size_t start = 0; start <= name.size();) {
        size_t end = std::min(name.find(' ', start), name.size());
        const std::string word = name.substr(start, end - start);
        if (!out.empty()) out += ' ';
        out += translations().has_key(key(word)) ? tr(key(word)) : to_upper_utf8(word);
        start = end + 1;
    }
    return out;
}

// A brand number without its own column falls back to the generic names.
const char* by_brand(const ButtonNames& n, int brand) {
    return brand == SelectableInputOption::SWITCH_STYLE ? n.switch_style
           : brand == SelectableInputOption::PLAYSTATION ? n.playstation
                                                         : n.generic;
}
}  // namespace

// The translation key is derived from the plain name, so rewording a name in get_event_name or
// BUTTON_NAMES also changes the key that is looked up.
std::string SelectableInputOption::get_event_string(const Ref<InputEvent>& binding) const {
    return in_words(get_event_name(binding));
}

std::string SelectableInputOption::get_event_name(const Ref<InputEvent>& binding) const {
    if (!binding) return "---";
    if (auto* k = dynamic_cast<const InputEventKey*>(binding.get())) return key_to_string(k->get_key());
    if (auto* jb = dynamic_cast<const InputEventJoypadButton*>(binding.get())) {
        int index = int(jb->button_index);
        // The range check keeps buttons beyond the table, as well as negative numbers, from
        // indexing outside it; button 15 reads "Button 15".
        if (index >= 0 && index < int(std::size(BUTTON_NAMES))) return by_brand(BUTTON_NAMES[index], current_device_brand);
        // Paddles and other extras have no printed name on most pads.
        return "Button " + std::to_string(index);
    }
    if (auto* m = dynamic_cast<const InputEventJoypadMotion*>(binding.get())) {
        // A stick axis holds two controls, told apart by the sign alone. Triggers move one way, so
        // their cases ignore it.
        bool negative = m->axis_value < 0;
        switch (m->axis) {
            // The temporary ButtonNames is gone after this statement, but the returned pointer
            // refers to a string literal, which lives as long as the program.
            case JoyAxis::TRIGGER_LEFT: return by_brand({"LT", "ZL", "L2"}, current_device_brand);
            case JoyAxis::TRIGGER_RIGHT: return by_brand({"RT", "ZR", "R2"}, current_device_brand);
            case JoyAxis::LEFT_X: return negative ? "LS Left" : "LS Right";
            case JoyAxis::LEFT_Y: return negative ? "LS Up" : "LS Down";
            case JoyAxis::RIGHT_X: return negative ? "RS Left" : "RS Right";
            case JoyAxis::RIGHT_Y: return negative ? "RS Up" : "RS Down";
            default: return "Axis " + std::to_string(int(m->axis));
        }
    }
    return binding->as_text();
}

// The name is upper-cased first, so the case of the device's own spelling does not matter. The
// Switch words are tested first and win if a name holds words from both lists.
int SelectableInputOption::brand_for_device_name(const std::string& name) {
    std::string upper = to_upper_utf8(name);
    for (const char* word : {"SWITCH", "WII", "JOY-CON", "GAMECUBE"})
        if (upper.find(word) != std::string::npos) return SWITCH_STYLE;
    for (const char* word : {"PS", "PLAYSTATION"})
        if (upper.find(word) != std::string::npos) return PLAYSTATION;
    return GENERIC;
}

// With "W" in the first slot and nothing in the second, the text is "(W), --- " while slot 0 is
// chosen and " W ,(---)" while slot 1 is. Waiting for a press replaces both slots with the prompt.
void SelectableInputOption::update_value() {
    set_text("Title", tr(title) + ":");
    std::string value;
    if (awaiting_input) {
        value = tr("INPUT_PRESS_ANY");
    } else {
        std::string first = get_event_string(input_events[0]), second = get_event_string(input_events[1]);
        value = current_binding_idx == 0 ? "(" + first + "), " + second + " " : " " + first + " ,(" + second + ")";
    }
    set_text("Value", value);
}

// ---------------------------------------------------------------------------------------------
// Rebinding

void SelectableInputOption::row_step() {
    Input& in = Input::get();
    // can_remap stays false from confirm until the release delay is over, so a confirm press in
    // between cannot start a second rebinding and left or right cannot move the target slot.
    if (selected && can_remap) {
        if (in.is_action_just_pressed("ui_accept")) {
            begin_remap();
        } else if (in.is_action_just_pressed("ui_right")) {
            current_binding_idx = 1;
        } else if (in.is_action_just_pressed("ui_left")) {
            current_binding_idx = 0;
        }
    }
    // Refreshed each frame, so changes of language or slot show without a notification; set_text
    // skips the label when nothing changed.
    update_value();
}

// The locks are set at once, before the coroutine runs its delay, so neither this row nor the page
// reacts to input in the meantime. The Timer also starts here, so its time includes the settle
// delay.
void SelectableInputOption::begin_remap() {
    if (auto* timer = dynamic_cast<Timer*>(get_node_or_null(NodePath("Timer")))) timer->start();
    rebinding_input = true;
    can_remap = false;
    if (SettingsCategory* p = page()) p->can_input = false;
    start(start_waiting());
}

Task SelectableInputOption::start_waiting() {
    co_await wait_real(SETTLE_DELAY);
    // A cancel during the settle time ends the rebinding before it waits.
    if (can_remap) co_return;
    // Until this flag is set _input drops every event, which keeps the confirm press itself from
    // being bound.
    awaiting_input = true;
    update_value();
}

// Builds a new event instead of keeping the received one, so that just the control itself is
// stored. Modifier keys, the pressed state and the exact stick position are not carried over, and
// DEVICE_ALL keeps the binding from being tied to the device that sent the press.
Ref<InputEvent> SelectableInputOption::binding_from_press(const InputEvent& event) const {
    if (type == KEYBOARD) {
        auto* k = dynamic_cast<const InputEventKey*>(&event);
        // A key without a usable code is refused like a foreign event, and the row goes on
        // waiting.
        if (!k || k->get_key() == Key::NONE) return nullptr;
        auto b = std::make_shared<InputEventKey>();
        b->keycode = k->get_key();
        b->device = InputEvent::DEVICE_ALL;
        return b;
    }
    if (auto* jb = dynamic_cast<const InputEventJoypadButton*>(&event)) {
        auto b = std::make_shared<InputEventJoypadButton>();
        b->button_index = jb->button_index;
        b->device = InputEvent::DEVICE_ALL;
        return b;
    }
    if (auto* m = dynamic_cast<const InputEventJoypadMotion*>(&event)) {
        auto b = std::make_shared<InputEventJoypadMotion>();
        b->axis = m->axis;
        // Just the direction is kept: a stick at -0.63 is stored as -1.0, so how far it was pushed
        // does not become part of the binding.
        b->axis_value = m->axis_value < 0 ? -1.0f : 1.0f;
        b->device = InputEvent::DEVICE_ALL;
        return b;
    }
    return nullptr;
}

void SelectableInputOption::_input(const InputEvent& event) {
    // Releases and key repeats are ignored. The first accepted press clears awaiting_input through
    // map_event_to_action, so later events of the same gesture end here.
    if (!awaiting_input || !event.is_pressed() || event.is_echo()) return;
    if (auto* k = dynamic_cast<const InputEventKey*>(&event)) {
        // The physical key is preferred, so a layout that moves Escape elsewhere does not change
        // which key clears the slot; keycode serves events that carry no physical key.
        Key place = k->physical_keycode != Key::NONE ? k->physical_keycode : k->keycode;
        // This comes before the check of the row's kind, so Escape on the keyboard clears a slot
        // of a controller row too.
        if (place == Key::ESCAPE && !can_bind_escape) {
            map_event_to_action(nullptr, current_binding_idx);
            if (SceneTree* t = get_tree()) t->set_input_as_handled();
            return;
        }
    }
    // A press of the other kind gives null: the row keeps waiting and the event is passed on
    // unhandled.
    if (Ref<InputEvent> binding = binding_from_press(event)) {
        map_event_to_action(binding, current_binding_idx);
        if (SceneTree* t = get_tree()) t->set_input_as_handled();
    }
}

// One control on two actions of the same player does both at once (a jump that also runs):
// allowed, since a player may mean it, but said.
void SelectableInputOption::warn_if_bound_twice(const InputEvent& binding) const {
    const std::string suffix = "_" + std::to_string(player_idx);
    auto of_player = [&](const std::string& a) {
        // The size test demands a name in front of the suffix. For player 1, "jump_1" matches "_1"
        // while "jump_11" does not, since its last two characters are "11".
        return a.size() > suffix.size() && a.compare(a.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    std::vector<std::string> own;
    for (const Variant& name : action_names) own.push_back(action_for(name.to_string()));
    if (std::none_of(own.begin(), own.end(), of_player)) return;  // a menu row
    for (const std::string& other : InputMap::get().get_actions_for_event(binding)) {
        // The row's own actions share the binding by design, so they are left out of the warning.
        if (!of_player(other) || std::find(own.begin(), own.end(), other) != own.end()) continue;
        const std::string msg = get_event_name(binding.clone()) + " is also bound to " + other;
        if (Global* g = Global::get()) g->log_warning(msg);
        else push_warning(msg);
    }
}

// Edits each action's full list of bindings and writes it back whole. Slot numbers count the row's
// kind alone, so they are translated through own into positions in the mixed list, and bindings of
// the other kind are left in place. An action unknown to the map is reported and skipped while the
// others are still changed.
void SelectableInputOption::map_event_to_action(const Ref<InputEvent>& binding, int slot) {
    slot = std::clamp(slot, 0, 1);
    InputMap& map = InputMap::get();
    for (const Variant& name : action_names) {
        std::string action = action_for(name.to_string());
        if (!map.has_action(action)) {
            push_warning("input row " + get_name() + ": no input action '" + action + "'");
            continue;
        }
        std::vector<Ref<InputEvent>> events = map.action_get_events(action);
        std::vector<size_t> own;  // positions of the row's kind, in order
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] && is_own_kind(*events[i])) own.push_back(i);
        if (!binding) {
            // Erasing closes the gap: clearing slot 0 of keys A and B leaves B, which then shows
            // in slot 0. Clearing a slot that is already empty changes nothing.
            if (size_t(slot) < own.size()) events.erase(events.begin() + std::ptrdiff_t(own[size_t(slot)]));
        } else {
            // Each action gets its own clone, so the actions of a group do not share one event
            // object.
            Ref<InputEvent> fresh = binding->clone();
            // The same control already in the other slot changes places with this slot's binding,
            // so an action never lists one control twice.
            std::ptrdiff_t same = -1;
            for (size_t i : own)
                if (events[i]->same_binding(*fresh)) same = std::ptrdiff_t(i);
            if (size_t(slot) < own.size()) {
                size_t at = own[size_t(slot)];
                // With A and B bound, pressing B for slot 0 finds same at B's position, moves A
                // there and then puts B first, giving B and A.
                if (same >= 0 && size_t(same) != at) events[size_t(same)] = events[at];
                events[at] = fresh;
            } else {
                // The slot is empty here, so the binding goes to the end. If the action already
                // has A alone and A is pressed for slot 1, the old entry is removed first and A
                // remains once, shown in slot 0.
                if (same >= 0) events.erase(events.begin() + same);
                events.push_back(fresh);
            }
        }
        map.action_set_events(action, events);
        // Emitted once per action, after the map holds the new list, so a listener that reads the
        // map sees the change. A cleared slot sends nil.
        input_changed.emit(action, binding ? Variant(binding) : Variant());
    }
    if (binding) warn_if_bound_twice(*binding);
    // Read back instead of being set directly, because clearing or swapping can shift the other
    // slot as well.
    update_starting_values();
    awaiting_input = false;
    // Stopped so that its timeout does not call cancel_remap after the rebinding is already
    // finished.
    if (auto* timer = dynamic_cast<Timer*>(get_node_or_null(NodePath("Timer")))) timer->stop();
    update_value();
    start(release_after_delay());
}

// Ends the wait without touching the input map, so the old bindings stay and show again at once.
void SelectableInputOption::cancel_remap() {
    awaiting_input = false;
    update_value();
    start(release_after_delay());
}

// Shared ending of a finished and a cancelled rebinding. The locks set by begin_remap are held
// through the delay and then lifted together.
Task SelectableInputOption::release_after_delay() {
    co_await wait_real(SETTLE_DELAY);
    rebinding_input = false;
    if (SettingsCategory* p = page()) p->can_input = true;
    can_remap = true;
    update_value();
}

// Button names follow the pad that was used last. Keyboard events return early, so typing does not
// change the style.
void SelectableInputOption::_unhandled_input(const InputEvent& event) {
    if (!dynamic_cast<const InputEventJoypadButton*>(&event) && !dynamic_cast<const InputEventJoypadMotion*>(&event))
        return;
    int brand = brand_for_device_name(Input::get().get_joy_name(event.device));
    if (brand != current_device_brand) {
        current_device_brand = brand;
        update_value();
    }
}

// ---------------------------------------------------------------------------------------------
// Packaged defaults

// The shipped bindings of every action, read once from the packaged input map.
static const Dictionary& packaged_bindings() {
    static Dictionary actions;
    static bool loaded = false;
    if (loaded) return actions;
    // Set before the file is read, so a missing or broken file is tried once; the dictionary then
    // stays empty and reset_to_defaults leaves the actions as they are.
    loaded = true;
    auto text = fs::read_packaged("InputMap.json");
    if (!text) return actions;
    JsonParse doc = json_parse(*text);
    if (!doc.ok()) {
        push_error("InputMap.json: " + doc.error);
        return actions;
    }
    actions = doc.value.as_dictionary();
    return actions;
}

void SelectableInputOption::reset_to_defaults() {
    const Dictionary& defaults = packaged_bindings();
    InputMap& map = InputMap::get();
    for (const Variant& name : action_names) {
        std::string action = action_for(name.to_string());
        // Defaults are looked up under the full action name, such as "jump_0". An action missing
        // from the map or from the packaged file keeps its present bindings.
        if (!map.has_action(action) || !defaults.has(action)) continue;
        std::vector<Ref<InputEvent>> events;
        // The other kind's current bindings are kept and the shipped ones of this row's kind are
        // added after them. On a controller row, an action with key J and a changed pad button
        // keeps J and gets the shipped pad button back.
        for (const Ref<InputEvent>& e : map.action_get_events(action))
            if (e && !is_own_kind(*e)) events.push_back(e);
        const Variant entry = defaults.get(action, Variant());
        const Variant shipped = entry.as_dictionary().get("events", Variant());
        for (const Variant& d : shipped.as_array()) {
            std::string error;
            Ref<InputEvent> e = input_event_from_dictionary(d.as_dictionary(), error);
            // Packaged entries of the other kind, and those that yield no event, are passed over.
            if (e && is_own_kind(*e)) events.push_back(e);
        }
        map.action_set_events(action, events);
    }
    update_starting_values();
    update_value();
}

}  // namespace kestrin
