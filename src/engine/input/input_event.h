// Input events: what a device (or the game itself) reports. They travel through
// Input::parse_input_event to the action state and then down the scene tree (Node::_input).
// The same classes serve as the bindings of the input map; a binding whose device is
// DEVICE_ALL matches every device.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/input/keys.h"

namespace eng {

class InputEvent : public Resource {
    ENG_CLASS(InputEvent, Resource)
public:
    static constexpr int DEVICE_ALL = -1;
    static void bind(ClassBuilder<InputEvent>& b);

    int device = 0;

    virtual bool is_pressed() const { return false; }
    virtual bool is_echo() const { return false; }
    // A short description for logs and menus ("Key Z", "Joypad Button 0").
    virtual std::string as_text() const { return get_class(); }
    // Whether the event is of a kind that actions can be bound to.
    virtual bool is_action_type() const { return false; }
    // Whether this event (coming in) matches `binding`; when it does, sets whether it presses
    // the binding, its strength (0..1, after the deadzone) and raw strength (before it).
    virtual bool matches(const InputEvent& binding, float deadzone, bool& pressed, float& strength,
                         float& raw_strength) const;
    // The same control of the same device, for telling apart two sources of one action.
    virtual uint64_t source_id() const { return 0; }
    // Whether a binding stands for the same control as `other` (used to find bindings).
    virtual bool same_binding(const InputEvent& other) const;
    // A copy of this event.
    virtual Ref<InputEvent> clone() const = 0;

    // Action queries through the input map.
    bool is_action(const std::string& action) const;
    bool is_action_pressed(const std::string& action, bool allow_echo = false) const;
    bool is_action_released(const std::string& action) const;
    float get_action_strength(const std::string& action) const;

protected:
    bool device_matches(const InputEvent& binding) const {
        return binding.device == DEVICE_ALL || binding.device == device;
    }
};

class InputEventKey : public InputEvent {
    ENG_CLASS(InputEventKey, InputEvent)
public:
    static void bind(ClassBuilder<InputEventKey>& b);
    // A binding with a key code matches by key code, otherwise by physical key.
    Key keycode = Key::NONE;
    Key physical_keycode = Key::NONE;  // the key at this place on a US layout
    uint32_t unicode = 0;
    bool pressed = false;
    bool echo = false;

    bool is_pressed() const override { return pressed; }
    bool is_echo() const override { return echo; }
    bool is_action_type() const override { return true; }
    std::string as_text() const override;
    bool matches(const InputEvent& binding, float deadzone, bool& p, float& s, float& raw) const override;
    uint64_t source_id() const override;
    bool same_binding(const InputEvent& other) const override;
    Ref<InputEvent> clone() const override;
    // The key code, or the physical key when there is none.
    Key get_key() const { return keycode != Key::NONE ? keycode : physical_keycode; }
};

class InputEventJoypadButton : public InputEvent {
    ENG_CLASS(InputEventJoypadButton, InputEvent)
public:
    static void bind(ClassBuilder<InputEventJoypadButton>& b);
    JoyButton button_index = JoyButton::A;
    bool pressed = false;
    float pressure = 0.0f;

    bool is_pressed() const override { return pressed; }
    bool is_action_type() const override { return true; }
    std::string as_text() const override;
    bool matches(const InputEvent& binding, float deadzone, bool& p, float& s, float& raw) const override;
    uint64_t source_id() const override;
    bool same_binding(const InputEvent& other) const override;
    Ref<InputEvent> clone() const override;
};

// A stick or trigger position, -1..1 (triggers 0..1). As a binding, the sign of axis_value
// picks the direction that presses the action.
class InputEventJoypadMotion : public InputEvent {
    ENG_CLASS(InputEventJoypadMotion, InputEvent)
public:
    static void bind(ClassBuilder<InputEventJoypadMotion>& b);
    JoyAxis axis = JoyAxis::LEFT_X;
    float axis_value = 0.0f;

    // An axis counts as pressed when moved past the action's deadzone in the binding's direction.
    bool is_pressed() const override { return axis_value >= 0.5f || axis_value <= -0.5f; }
    bool is_action_type() const override { return true; }
    std::string as_text() const override;
    bool matches(const InputEvent& binding, float deadzone, bool& p, float& s, float& raw) const override;
    uint64_t source_id() const override;
    bool same_binding(const InputEvent& other) const override;
    Ref<InputEvent> clone() const override;
};

class InputEventMouseButton : public InputEvent {
    ENG_CLASS(InputEventMouseButton, InputEvent)
public:
    static void bind(ClassBuilder<InputEventMouseButton>& b);
    MouseButton button_index = MouseButton::LEFT;
    bool pressed = false;
    bool double_click = false;
    Vector2 position;  // in game pixels

    bool is_pressed() const override { return pressed; }
    bool is_action_type() const override { return true; }
    std::string as_text() const override;
    bool matches(const InputEvent& binding, float deadzone, bool& p, float& s, float& raw) const override;
    uint64_t source_id() const override;
    bool same_binding(const InputEvent& other) const override;
    Ref<InputEvent> clone() const override;
};

class InputEventMouseMotion : public InputEvent {
    ENG_CLASS(InputEventMouseMotion, InputEvent)
public:
    static void bind(ClassBuilder<InputEventMouseMotion>& b);
    Vector2 position;  // in game pixels
    Vector2 relative;
    int button_mask = 0;  // bit (button - 1) per held mouse button

    std::string as_text() const override;
    Ref<InputEvent> clone() const override;
};

// A finger touching (pressed) or leaving the screen.
class InputEventScreenTouch : public InputEvent {
    ENG_CLASS(InputEventScreenTouch, InputEvent)
public:
    static void bind(ClassBuilder<InputEventScreenTouch>& b);
    int index = 0;     // the finger
    Vector2 position;  // in game pixels
    bool pressed = false;

    bool is_pressed() const override { return pressed; }
    std::string as_text() const override;
    Ref<InputEvent> clone() const override;
};

// A finger moving on the screen.
class InputEventScreenDrag : public InputEvent {
    ENG_CLASS(InputEventScreenDrag, InputEvent)
public:
    static void bind(ClassBuilder<InputEventScreenDrag>& b);
    int index = 0;
    Vector2 position;
    Vector2 relative;

    std::string as_text() const override;
    Ref<InputEvent> clone() const override;
};

// An action pressed or released directly (injected by code or scripts).
class InputEventAction : public InputEvent {
    ENG_CLASS(InputEventAction, InputEvent)
public:
    static void bind(ClassBuilder<InputEventAction>& b);
    std::string action;
    bool pressed = false;
    float strength = 1.0f;

    bool is_pressed() const override { return pressed; }
    bool is_action_type() const override { return true; }
    std::string as_text() const override;
    bool matches(const InputEvent& binding, float deadzone, bool& p, float& s, float& raw) const override;
    Ref<InputEvent> clone() const override;
};

// Bindings as plain values, for the settings file and tests:
//   {"type": "key", "keycode": "Z"} / {"type": "key", "physical_keycode": "Z"}
//   {"type": "joypad_button", "button": 0, "device": -1}
//   {"type": "joypad_motion", "axis": 0, "value": -1.0, "device": -1}
//   {"type": "mouse_button", "button": 1}
Dictionary input_event_to_dictionary(const InputEvent& event);
// Null with `error` naming the fault when the dictionary is not a binding.
Ref<InputEvent> input_event_from_dictionary(const Dictionary& d, std::string& error);

}  // namespace eng
