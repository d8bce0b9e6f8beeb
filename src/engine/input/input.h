// Input: the state of every action and device, fed by parse_input_event (device backends,
// touch buttons, scripts, tests) and by action_press / action_release.
//
// "Just pressed" and "just released" are right in per-frame code and in per-tick code alike,
// also when a frame runs no tick or several: an event seen between frames counts as just
// pressed in the next frame and in the next tick, each exactly once. An event made inside a
// tick counts for the rest of that tick and for the next frame; one made inside a frame for the
// rest of that frame and for the next tick. Input::attach(tree) tells it where frames end.
//
// An action is held while any of its bound controls is (or it was pressed by code); its
// strength is the largest of theirs, so a key and a stick on the same action do not fight.
//
// The mouse position is also the physics space's pointer: input-pickable areas report the mouse
// entering and leaving them, seen through their viewport's canvas transform.
//
// Wiring: Input::get().attach(tree) once the tree exists; the device backend (SdlInput) and
// the touch buttons feed events with parse_input_event.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/core/signal.h"
#include "engine/input/input_event.h"

namespace eng {


class Input {
public:
    static Input& get();

    // Follows the tree's frames and ticks, and delivers parsed events to its nodes.
    void attach(SceneTree& tree);
    void detach();
    // Whether parse_input_event also sends events down the attached tree (on by default).
    void set_deliver_to_tree(bool on) { deliver_ = on; }

    // Actions.
    bool is_action_pressed(const std::string& action) const;
    bool is_action_just_pressed(const std::string& action) const;
    bool is_action_just_released(const std::string& action) const;
    // Strength 0..1 after the deadzone; raw strength before it.
    float get_action_strength(const std::string& action) const;
    float get_action_raw_strength(const std::string& action) const;
    // strength(positive) - strength(negative).
    float get_axis(const std::string& negative, const std::string& positive) const;
    // A vector from four actions with a circular deadzone (negative: the mean of the four
    // actions' deadzones), rescaled so it starts at 0 past the deadzone, length at most 1.
    Vector2 get_vector(const std::string& negative_x, const std::string& positive_x, const std::string& negative_y,
                       const std::string& positive_y, float deadzone = -1.0f) const;
    // Presses or releases an action from code, as one more source next to its bindings.
    void action_press(const std::string& action, float strength = 1.0f);
    void action_release(const std::string& action);

    // Feeds one event: updates devices and actions, then (when attached) the tree's nodes. An
    // event fed by a node while the tree handles another (a touch button pressing a joypad
    // button) updates the state at once and reaches the nodes after that other event.
    void parse_input_event(const InputEvent& event);
    // Typed text, as a keyboard's text input gives it: per character a key event that carries
    // the character and no key (so it presses no action), pressed then released.
    void parse_text(std::string_view text);

    // Devices: keys by key code or by place, pad buttons and axes by device, the mouse.
    bool is_key_pressed(Key keycode) const;
    bool is_physical_key_pressed(Key key) const;
    bool is_joy_button_pressed(int device, JoyButton button) const;
    float get_joy_axis(int device, JoyAxis axis) const;
    bool is_mouse_button_pressed(MouseButton button) const;
    Vector2 get_mouse_position() const { return mouse_position_; }

    // Joypads (the backend reports them; device numbers are small and reused).
    void joy_connected(int device, const std::string& name, const std::string& guid = "");
    // Releases everything the joypad held, then forgets it.
    void joy_disconnected(int device);
    // Connected device numbers, in order; a pad's name and SDL GUID ("" when not connected).
    std::vector<int> get_connected_joypads() const;
    std::string get_joy_name(int device) const;
    std::string get_joy_guid(int device) const;
    Signal<int, bool> joy_connection_changed;  // device, connected

    // Rumble: strengths 0..1 for the weak (high-frequency) and strong (low-frequency) motors;
    // duration in seconds, 0 for as long as the device allows. Sent through the rumble handler
    // the backend installs; remembered so callers can read it back.
    using RumbleHandler = std::function<void(int device, float weak, float strong, double duration)>;
    void set_rumble_handler(RumbleHandler fn) { rumble_ = std::move(fn); }
    void start_joy_vibration(int device, float weak, float strong, double duration = 0.0);
    void stop_joy_vibration(int device);
    Vector2 get_joy_vibration_strength(int device) const;
    // A short vibration of a handheld device. Desktop systems have none: without a handler it
    // does nothing but count the request. Safe from any thread (the touch controls call it from
    // their vibration worker).
    // Set the handler once at start-up, before any vibration is asked for.
    using HandheldHandler = std::function<void(int duration_ms, float amplitude)>;
    void set_handheld_vibration_handler(HandheldHandler fn);
    void vibrate_handheld(int duration_ms = 500, float amplitude = -1.0f);
    uint64_t get_handheld_vibration_requests() const { return handheld_requests_.load(); }

    // Touch screens: the backend reports whether the system has one; a touch seen on the screen
    // counts too (some only announce themselves with their first touch).
    void set_touch_screen_present(bool present) { touch_present_ = present; }
    bool has_touch_screen() const { return touch_present_ || touch_seen_; }

    // Forgets every pressed control and action and any touch seen (joypads stay connected).
    void reset();

private:
    Input();
    struct Source {
        bool pressed = false;
        float strength = 0.0f;
        float raw = 0.0f;
    };
    struct ActionState {
        std::unordered_map<uint64_t, Source> sources;
        bool api_pressed = false;
        float api_strength = 0.0f;
        bool pressed = false;
        float strength = 0.0f;
        float raw = 0.0f;
        uint64_t pressed_tick = UINT64_MAX, pressed_frame = UINT64_MAX;
        uint64_t released_tick = UINT64_MAX, released_frame = UINT64_MAX;
    };
    struct Joypad {
        std::string name, guid;
        Vector2 vibration;
    };
    std::unordered_map<std::string, ActionState> actions_;
    bool touch_present_ = false, touch_seen_ = false;
    std::set<int64_t> keys_, physical_keys_;
    std::set<int> mouse_buttons_;
    std::set<std::pair<int, int>> joy_buttons_;        // device, button
    std::map<std::pair<int, int>, float> joy_axes_;    // device, axis -> value
    // The last event of every control held now (keys, buttons, axes off rest), by source id,
    // so that a rebound action can be re-read at once.
    std::map<uint64_t, Ref<InputEvent>> held_;
    Vector2 mouse_position_;
    std::map<int, Joypad> joypads_;
    RumbleHandler rumble_;
    HandheldHandler handheld_;
    std::atomic<uint64_t> handheld_requests_{0};
    ObjectRef<SceneTree> tree_;  // reads null once the tree is gone
    uint64_t frame_connection_ = 0, tick_connection_ = 0;
    int frame_hook_ = 0;
    bool in_frame_ = false;
    bool deliver_ = true;
    bool delivering_ = false;
    std::vector<Ref<InputEvent>> pending_;

    SceneTree* tree() const;
    uint64_t tick_stamp() const;
    uint64_t frame_stamp() const;
    void update_action(const std::string& name, ActionState& st);
    void apply_to_actions(const InputEvent& event);
    void update_devices(const InputEvent& event);
    void rebind(const std::string& action);
    const ActionState* state(const std::string& action) const;
};

}  // namespace eng
