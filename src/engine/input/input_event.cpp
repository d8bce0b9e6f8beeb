/*
 * Implements the event kinds, which serve both as things that happened and as bindings to compare
 * them with. For an incoming event, matches takes a binding and yields pressed, strength and raw
 * strength, while same_binding asks whether two bindings mean the same control. source_id names
 * the physical control, so Input can pair a release with its press, and clone makes the copies
 * Input stores or queues. The action queries on the base class go through InputMap. Two functions
 * at the end turn bindings into dictionaries and back, checking what they read.
 */
#include "engine/input/input_event.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_map.h"

namespace eng {

ENG_REGISTER(InputEvent)
ENG_REGISTER(InputEventKey)
ENG_REGISTER(InputEventJoypadButton)
ENG_REGISTER(InputEventJoypadMotion)
ENG_REGISTER(InputEventMouseButton)
ENG_REGISTER(InputEventMouseMotion)
ENG_REGISTER(InputEventScreenTouch)
ENG_REGISTER(InputEventScreenDrag)
ENG_REGISTER(InputEventAction)

namespace {
// Source ids: kind in the top byte, device in the next two, the control below.
uint64_t make_source(uint64_t kind, int device, int64_t code) {
    // Bits 56 and up hold the kind, 40 to 55 the device and 0 to 39 the code: kind 3, device 1,
    // code 2 gives 0x0300010000000002. The uint16_t cast and the mask keep a negative device or
    // code from spreading its sign bits into the fields above; device -1 becomes 0xFFFF.
    return kind << 56 | (uint64_t(uint16_t(device)) << 40) | (uint64_t(code) & 0xFFFFFFFFFFull);
}
}  // namespace

void InputEvent::bind(ClassBuilder<InputEvent>& b) {
    b.property("device", &InputEvent::device);
    b.method("is_pressed", &InputEvent::is_pressed);
    b.method("is_echo", &InputEvent::is_echo);
    b.method("is_action", &InputEvent::is_action);
    b.method("is_action_pressed", &InputEvent::is_action_pressed, {false});
    b.method("is_action_released", &InputEvent::is_action_released);
    b.method("as_text", &InputEvent::as_text);
}

// Kinds that do not override it match no binding. The output arguments are left untouched, so
// callers must look at the result before reading them.
bool InputEvent::matches(const InputEvent&, float, bool&, float&, float&) const { return false; }
bool InputEvent::same_binding(const InputEvent&) const { return false; }

// True for presses and releases alike, since only the match counts.
bool InputEvent::is_action(const std::string& action) const {
    bool p;
    float s, r;
    return InputMap::get().event_get_action_status(*this, action, &p, &s, &r);
}
bool InputEvent::is_action_pressed(const std::string& action, bool allow_echo) const {
    bool p = false;
    float s, r;
    if (!InputMap::get().event_get_action_status(*this, action, &p, &s, &r)) return false;
    // Repeats of a held key are refused unless the caller asks for them, so one long press
    // triggers once.
    return p && (allow_echo || !is_echo());
}
// A match that is not pressed is enough; whether the action was held before is not checked.
// Input::is_action_just_released answers that from the merged state.
bool InputEvent::is_action_released(const std::string& action) const {
    bool p = false;
    float s, r;
    if (!InputMap::get().event_get_action_status(*this, action, &p, &s, &r)) return false;
    return !p;
}
// Gives the strength of this one event, while Input::get_action_strength gives the largest over
// the action's sources.
float InputEvent::get_action_strength(const std::string& action) const {
    bool p = false;
    float s = 0, r;
    if (!InputMap::get().event_get_action_status(*this, action, &p, &s, &r)) return 0.0f;
    return s;
}

// Keys ----------------------------------------------------------------------------------------

void InputEventKey::bind(ClassBuilder<InputEventKey>& b) {
    b.property("keycode", &InputEventKey::keycode);
    b.property("physical_keycode", &InputEventKey::physical_keycode);
    b.property("unicode", &InputEventKey::unicode);
    b.property("pressed", &InputEventKey::pressed);
    b.property("echo", &InputEventKey::echo);
}
std::string InputEventKey::as_text() const { return key_to_string(get_key()); }
// Call it on the incoming event with the binding as argument. The unnamed deadzone has no use
// here, as a key is fully down or up, and the device is not compared.
bool InputEventKey::matches(const InputEvent& binding, float, bool& p, float& s, float& raw) const {
    auto* k = dynamic_cast<const InputEventKey*>(&binding);
    if (!k) return false;
    // A binding with a keycode is judged by that alone, even if it also names a physical key. The
    // NONE test on the physical key keeps a binding without keys from matching typed characters,
    // which carry no key either.
    bool match = k->keycode != Key::NONE ? k->keycode == keycode
                                          : (k->physical_keycode != Key::NONE && k->physical_keycode == physical_keycode);
    if (!match) return false;
    p = pressed;
    s = raw = pressed ? 1.0f : 0.0f;
    return true;
}
// The physical key comes first, so press and release pair up even if the keycode differs between
// them. Kinds 1 and 2 keep equal numbers from the two key fields apart. Device 0 is fixed, so
// keyboards share their ids.
uint64_t InputEventKey::source_id() const {
    return physical_keycode != Key::NONE ? make_source(1, 0, int64_t(physical_keycode))
                                         : make_source(2, 0, int64_t(keycode));
}
// Both fields must agree, which is stricter than matches: a keycode binding and a physical binding
// for the same key remain two bindings. The pressed state plays no part.
bool InputEventKey::same_binding(const InputEvent& other) const {
    auto* k = dynamic_cast<const InputEventKey*>(&other);
    return k && k->keycode == keycode && k->physical_keycode == physical_keycode;
}
// Fields are copied by hand, here and in the other clones. A new field must be added to its clone,
// or events that Input holds or queues will lose it.
Ref<InputEvent> InputEventKey::clone() const {
    auto e = std::make_shared<InputEventKey>();
    e->device = device;
    e->keycode = keycode;
    e->physical_keycode = physical_keycode;
    e->unicode = unicode;
    e->pressed = pressed;
    e->echo = echo;
    return e;
}

// Joypad buttons ------------------------------------------------------------------------------

void InputEventJoypadButton::bind(ClassBuilder<InputEventJoypadButton>& b) {
    b.property("button_index", &InputEventJoypadButton::button_index);
    b.property("pressed", &InputEventJoypadButton::pressed);
    b.property("pressure", &InputEventJoypadButton::pressure);
}
std::string InputEventJoypadButton::as_text() const {
    return "Joypad Button " + std::to_string(int(button_index));
}
bool InputEventJoypadButton::matches(const InputEvent& binding, float, bool& p, float& s, float& raw) const {
    auto* j = dynamic_cast<const InputEventJoypadButton*>(&binding);
    // The button must agree, and device_matches decides whether the binding covers this pad.
    if (!j || j->button_index != button_index || !device_matches(binding)) return false;
    p = pressed;
    // Strength is 1 or 0 from the pressed flag; pressure does not enter into it.
    s = raw = pressed ? 1.0f : 0.0f;
    return true;
}
// Including the device makes the same button on two pads two sources, so releasing one leaves the
// action held by the other.
uint64_t InputEventJoypadButton::source_id() const { return make_source(3, device, int(button_index)); }
bool InputEventJoypadButton::same_binding(const InputEvent& other) const {
    auto* j = dynamic_cast<const InputEventJoypadButton*>(&other);
    // Devices are compared exactly, not through device_matches, so a binding for one pad and one
    // for all pads count as different.
    return j && j->button_index == button_index && j->device == device;
}
Ref<InputEvent> InputEventJoypadButton::clone() const {
    auto e = std::make_shared<InputEventJoypadButton>();
    e->device = device;
    e->button_index = button_index;
    e->pressed = pressed;
    e->pressure = pressure;
    return e;
}

// Joypad axes ---------------------------------------------------------------------------------

void InputEventJoypadMotion::bind(ClassBuilder<InputEventJoypadMotion>& b) {
    b.property("axis", &InputEventJoypadMotion::axis);
    b.property("axis_value", &InputEventJoypadMotion::axis_value);
}
std::string InputEventJoypadMotion::as_text() const {
    // The sign names the direction of a binding; a value of 0 is shown as plus.
    return "Joypad Axis " + std::to_string(int(axis)) + (axis_value < 0 ? " -" : " +");
}
// The binding gives the axis and, by its sign, the direction; its magnitude is ignored. With
// deadzone 0.2 and a stick at 0.6 in the bound direction, raw is 0.6 and strength is 0.4 / 0.8 =
// 0.5.
bool InputEventJoypadMotion::matches(const InputEvent& binding, float deadzone, bool& p, float& s,
                                     float& raw) const {
    auto* j = dynamic_cast<const InputEventJoypadMotion*>(&binding);
    if (!j || j->axis != axis || !device_matches(binding)) return false;
    // Back at rest the axis releases both of its directions.
    bool same_direction = axis_value == 0.0f || ((j->axis_value < 0) == (axis_value < 0));
    float mag = std::min(1.0f, std::fabs(axis_value));
    // The test above zero matters with a deadzone of 0, where an axis at rest would otherwise
    // count as pressed. Exactly at the deadzone the action is pressed with strength 0.
    p = same_direction && mag >= deadzone && mag > 0.0f;
    raw = same_direction ? mag : 0.0f;
    // A deadzone of 1 or more gives full strength directly, as the formula would divide by zero at
    // 1.
    s = p ? (deadzone >= 1.0f ? 1.0f : std::clamp((mag - deadzone) / (1.0f - deadzone), 0.0f, 1.0f)) : 0.0f;
    // The opposite direction also matches, with pressed false and raw 0. A stick that jumps from
    // -1 to 1 without an event at 0 thus still releases the action bound to the negative side.
    return true;
}
// Both directions share one id, because an axis has a single position and a new value must replace
// the old one.
uint64_t InputEventJoypadMotion::source_id() const { return make_source(4, device, int(axis)); }
bool InputEventJoypadMotion::same_binding(const InputEvent& other) const {
    auto* j = dynamic_cast<const InputEventJoypadMotion*>(&other);
    // The sign is part of the identity, so left and right on one axis can be bound separately,
    // while 0.5 and 1.0 are the same binding.
    return j && j->axis == axis && j->device == device && ((j->axis_value < 0) == (axis_value < 0));
}
Ref<InputEvent> InputEventJoypadMotion::clone() const {
    auto e = std::make_shared<InputEventJoypadMotion>();
    e->device = device;
    e->axis = axis;
    e->axis_value = axis_value;
    return e;
}

// Mouse ---------------------------------------------------------------------------------------

void InputEventMouseButton::bind(ClassBuilder<InputEventMouseButton>& b) {
    b.property("button_index", &InputEventMouseButton::button_index);
    b.property("pressed", &InputEventMouseButton::pressed);
    b.property("double_click", &InputEventMouseButton::double_click);
    b.property("position", &InputEventMouseButton::position);
}
std::string InputEventMouseButton::as_text() const { return "Mouse Button " + std::to_string(int(button_index)); }
// Neither the position nor the double click affects the match, and the device is not compared.
bool InputEventMouseButton::matches(const InputEvent& binding, float, bool& p, float& s, float& raw) const {
    auto* m = dynamic_cast<const InputEventMouseButton*>(&binding);
    if (!m || m->button_index != button_index) return false;
    p = pressed;
    s = raw = pressed ? 1.0f : 0.0f;
    return true;
}
// Device 0 is fixed, in line with matches, so a button is one source whichever mouse it comes
// from.
uint64_t InputEventMouseButton::source_id() const { return make_source(5, 0, int(button_index)); }
bool InputEventMouseButton::same_binding(const InputEvent& other) const {
    auto* m = dynamic_cast<const InputEventMouseButton*>(&other);
    return m && m->button_index == button_index;
}
Ref<InputEvent> InputEventMouseButton::clone() const {
    auto e = std::make_shared<InputEventMouseButton>();
    e->device = device;
    e->button_index = button_index;
    e->pressed = pressed;
    e->double_click = double_click;
    e->position = position;
    return e;
}

void InputEventMouseMotion::bind(ClassBuilder<InputEventMouseMotion>& b) {
    b.property("position", &InputEventMouseMotion::position);
    b.property("relative", &InputEventMouseMotion::relative);
    b.property("button_mask", &InputEventMouseMotion::button_mask);
}
std::string InputEventMouseMotion::as_text() const { return "Mouse Motion"; }
// Input does not keep motion among the held controls, so there the copy matters when a node feeds
// motion during another delivery.
Ref<InputEvent> InputEventMouseMotion::clone() const {
    auto e = std::make_shared<InputEventMouseMotion>();
    e->device = device;
    e->position = position;
    e->relative = relative;
    e->button_mask = button_mask;
    return e;
}

// Touch ---------------------------------------------------------------------------------------

void InputEventScreenTouch::bind(ClassBuilder<InputEventScreenTouch>& b) {
    b.property("index", &InputEventScreenTouch::index);
    b.property("position", &InputEventScreenTouch::position);
    b.property("pressed", &InputEventScreenTouch::pressed);
}
std::string InputEventScreenTouch::as_text() const { return "Touch " + std::to_string(index); }
// The index is copied too, so a queued touch still belongs to the same contact when it is
// delivered.
Ref<InputEvent> InputEventScreenTouch::clone() const {
    auto e = std::make_shared<InputEventScreenTouch>();
    e->device = device;
    e->index = index;
    e->position = position;
    e->pressed = pressed;
    return e;
}

void InputEventScreenDrag::bind(ClassBuilder<InputEventScreenDrag>& b) {
    b.property("index", &InputEventScreenDrag::index);
    b.property("position", &InputEventScreenDrag::position);
    b.property("relative", &InputEventScreenDrag::relative);
}
std::string InputEventScreenDrag::as_text() const { return "Drag " + std::to_string(index); }
Ref<InputEvent> InputEventScreenDrag::clone() const {
    auto e = std::make_shared<InputEventScreenDrag>();
    e->device = device;
    e->index = index;
    e->position = position;
    e->relative = relative;
    return e;
}

// Actions -------------------------------------------------------------------------------------

void InputEventAction::bind(ClassBuilder<InputEventAction>& b) {
    b.property("action", &InputEventAction::action);
    b.property("pressed", &InputEventAction::pressed);
    b.property("strength", &InputEventAction::strength);
}
std::string InputEventAction::as_text() const { return "Action " + action; }
// Actions are compared by name. The strength is passed on as given, with no clamp.
// Input::apply_to_actions handles action events before it consults the map and clamps them in
// action_press.
bool InputEventAction::matches(const InputEvent& binding, float, bool& p, float& s, float& raw) const {
    auto* a = dynamic_cast<const InputEventAction*>(&binding);
    if (!a || a->action != action) return false;
    p = pressed;
    s = raw = pressed ? strength : 0.0f;
    return true;
}
Ref<InputEvent> InputEventAction::clone() const {
    auto e = std::make_shared<InputEventAction>();
    e->device = device;
    e->action = action;
    e->pressed = pressed;
    e->strength = strength;
    return e;
}

// Plain values --------------------------------------------------------------------------------

Dictionary input_event_to_dictionary(const InputEvent& event) {
    // Writes what identifies a binding and leaves out momentary state such as pressed or echo.
    // Mouse motion, touch and drag have no branch and give an empty dictionary, which
    // input_event_from_dictionary rejects.
    Dictionary d;
    if (auto* k = dynamic_cast<const InputEventKey*>(&event)) {
        d.set("type", "key");
        // NONE fields are omitted, so the reader sees them as not given and not as an unknown key
        // name.
        if (k->keycode != Key::NONE) d.set("keycode", key_to_string(k->keycode));
        if (k->physical_keycode != Key::NONE) d.set("physical_keycode", key_to_string(k->physical_keycode));
    } else if (auto* j = dynamic_cast<const InputEventJoypadButton*>(&event)) {
        d.set("type", "joypad_button");
        d.set("button", int(j->button_index));
        d.set("device", j->device);
    } else if (auto* m = dynamic_cast<const InputEventJoypadMotion*>(&event)) {
        d.set("type", "joypad_motion");
        d.set("axis", int(m->axis));
        // The value is stored for its sign: 0.3 is written as 0.3 but read back as 1.0.
        d.set("value", double(m->axis_value));
        d.set("device", m->device);
    } else if (auto* mb = dynamic_cast<const InputEventMouseButton*>(&event)) {
        d.set("type", "mouse_button");
        // No device is written, because mouse buttons match whatever the device.
        d.set("button", int(mb->button_index));
    } else if (auto* a = dynamic_cast<const InputEventAction*>(&event)) {
        d.set("type", "action");
        d.set("action", a->action);
    }
    return d;
}

// Returns null and fills error when the entry is unusable; on success error is left as it was, so
// test the pointer.
Ref<InputEvent> input_event_from_dictionary(const Dictionary& d, std::string& error) {
    std::string type = d.get("type").as_string();
    // An entry without a device applies to all pads. Just the two joypad kinds take the value
    // over.
    int device = int(d.get("device", InputEvent::DEVICE_ALL).as_int());
    if (type == "key") {
        auto e = std::make_shared<InputEventKey>();
        std::string kc = d.get("keycode", "").as_string(), pk = d.get("physical_keycode", "").as_string();
        e->keycode = string_to_key(kc);
        e->physical_keycode = string_to_key(pk);
        // A name that was given but not recognised fails the entry even when the other one is
        // good, so a typing mistake is not silently dropped. The last test refuses an entry that
        // yields no key.
        if ((!kc.empty() && e->keycode == Key::NONE) || (!pk.empty() && e->physical_keycode == Key::NONE) ||
            e->get_key() == Key::NONE) {
            error = "unknown key '" + (kc.empty() ? pk : kc) + "'";
            return nullptr;
        }
        return e;
    }
    if (type == "joypad_button") {
        int64_t b = d.get("button", -1).as_int();
        // The default of -1 makes a missing button fail here. The range is tested on the 64-bit
        // number before the cast, so a huge value cannot wrap into a valid button.
        if (b < 0 || b >= int(JoyButton::MAX)) {
            error = "joypad button " + std::to_string(b) + " out of range";
            return nullptr;
        }
        auto e = std::make_shared<InputEventJoypadButton>();
        e->button_index = JoyButton(b);
        e->device = device;
        return e;
    }
    if (type == "joypad_motion") {
        int64_t a = d.get("axis", -1).as_int();
        double v = d.get("value", 0.0).as_float();
        // A value of 0, also the default for a missing one, has no sign and so cannot say which
        // way the axis is bound.
        if (a < 0 || a >= int(JoyAxis::MAX) || v == 0.0) {
            error = "joypad axis " + std::to_string(a) + " needs a direction";
            return nullptr;
        }
        auto e = std::make_shared<InputEventJoypadMotion>();
        e->axis = JoyAxis(a);
        // Reduced to the direction: -0.3 becomes -1.0. matches reads only the sign of a binding.
        e->axis_value = v < 0 ? -1.0f : 1.0f;
        e->device = device;
        return e;
    }
    if (type == "mouse_button") {
        int64_t b = d.get("button", 0).as_int();
        // Valid numbers run from 1 to XBUTTON2 inclusive, so the default of 0 rejects an entry
        // without a button.
        if (b < 1 || b > int(MouseButton::XBUTTON2)) {
            error = "mouse button " + std::to_string(b) + " out of range";
            return nullptr;
        }
        auto e = std::make_shared<InputEventMouseButton>();
        e->button_index = MouseButton(b);
        return e;
    }
    error = "unknown binding type '" + type + "'";
    return nullptr;
}

}  // namespace eng
