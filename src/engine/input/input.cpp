/*
 * Keeps the live state of devices and actions and answers queries about it. Events enter through
 * parse_input_event: update_devices refreshes the sets of held controls, apply_to_actions turns
 * the event into per-action sources, and then the attached tree receives it. update_action merges
 * an action's sources and stamps each press or release with a tick and a frame number, which the
 * just-pressed queries compare with the tree's counters. held_ stores events of controls that are
 * down, so rebind can rebuild an action when its bindings change.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/input/input_map.h"
#include "engine/physics/physics_space.h"
#include "engine/render/viewport.h"

namespace eng {

Input& Input::get() {
    static Input input;
    return input;
}

// Both callbacks capture this and stay installed, which works because the one instance is the
// static inside get().
Input::Input() {
    // Input-pickable areas see the mouse where their viewport's canvas shows it.
    PhysicsSpace::set_pointer_provider([this](const Node* node, Vector2& world) {
        // A node without a Viewport gets the raw mouse position. Otherwise the inverse canvas
        // transform undoes the scroll: with the canvas shifted by (100, 0), a mouse at (150, 20)
        // gives the world point (50, 20).
        auto* vp = node ? dynamic_cast<const Viewport*>(node->get_viewport_node()) : nullptr;
        world = vp ? vp->get_canvas_transform().affine_inverse().xform(mouse_position_) : mouse_position_;
        return true;
    });
    InputMap::get().set_change_listener([this](const std::string& action) { rebind(action); });
}

// Detaching first keeps a second attach from leaving two sets of hooks. in_frame_ is true from
// process_frame until the frame hook runs or a tick begins, and frame_stamp relies on that window.
void Input::attach(SceneTree& tree) {
    detach();
    tree_ = ObjectRef<SceneTree>(&tree);
    frame_connection_ = tree.process_frame.connect([this] { in_frame_ = true; });
    tick_connection_ = tree.physics_frame.connect([this] { in_frame_ = false; });
    frame_hook_ = tree.add_frame_hook([this](double) { in_frame_ = false; });
}

void Input::detach() {
    // A tree that is already gone reads as null, so there is nothing to disconnect and just the
    // local ids are cleared.
    if (SceneTree* t = tree_.get()) {
        t->process_frame.disconnect(frame_connection_);
        t->physics_frame.disconnect(tick_connection_);
        t->remove_hook(frame_hook_);
    }
    tree_.reset();
    frame_connection_ = tick_connection_ = 0;
    frame_hook_ = 0;
    in_frame_ = false;
}

SceneTree* Input::tree() const { return SceneTree::current(); }

// Names the tick in which an event counts as new: the running one, or the next when no tick runs.
// With the counter at 10, an event between ticks is stamped 11 and matches once the counter
// reaches 11.
uint64_t Input::tick_stamp() const {
    SceneTree* t = tree();
    if (!t) return 1;
    return t->is_in_physics_frame() ? t->get_physics_frames() : t->get_physics_frames() + 1;
}

uint64_t Input::frame_stamp() const {
    SceneTree* t = tree();
    if (!t) return 1;
    // The in_frame_ flag describes the attached tree, so it is trusted only while that tree is
    // also the current one. Inside a tick the event belongs to the next frame.
    bool in_frame = in_frame_ && tree_.get() == t && !t->is_in_physics_frame();
    return in_frame ? t->get_process_frames() : t->get_process_frames() + 1;
}

// Returns null for an action that has had no source or code press yet; the queries read that as
// released with strength 0.
const Input::ActionState* Input::state(const std::string& action) const {
    auto it = actions_.find(action);
    return it == actions_.end() ? nullptr : &it->second;
}

bool Input::is_action_pressed(const std::string& action) const {
    auto* st = state(action);
    return st && st->pressed;
}

// Compares stamps and ignores the present pressed flag, so a tap pressed and released before the
// next frame still reports both edges there. The initial UINT64_MAX stamps keep an untouched
// action from matching.
bool Input::is_action_just_pressed(const std::string& action) const {
    auto* st = state(action);
    SceneTree* t = tree();
    if (!st || !t) return false;
    return t->is_in_physics_frame() ? st->pressed_tick == t->get_physics_frames()
                                    : st->pressed_frame == t->get_process_frames();
}

bool Input::is_action_just_released(const std::string& action) const {
    auto* st = state(action);
    SceneTree* t = tree();
    if (!st || !t) return false;
    return t->is_in_physics_frame() ? st->released_tick == t->get_physics_frames()
                                    : st->released_frame == t->get_process_frames();
}

float Input::get_action_strength(const std::string& action) const {
    auto* st = state(action);
    return st ? st->strength : 0.0f;
}

float Input::get_action_raw_strength(const std::string& action) const {
    auto* st = state(action);
    return st ? st->raw : 0.0f;
}

float Input::get_axis(const std::string& negative, const std::string& positive) const {
    return get_action_strength(positive) - get_action_strength(negative);
}

Vector2 Input::get_vector(const std::string& negative_x, const std::string& positive_x, const std::string& negative_y,
                          const std::string& positive_y, float deadzone) const {
    // Raw strengths are used because the deadzone is applied here to the length of the whole
    // vector; per-action deadzones would cut each axis separately.
    Vector2 v(get_action_raw_strength(positive_x) - get_action_raw_strength(negative_x),
              get_action_raw_strength(positive_y) - get_action_raw_strength(negative_y));
    if (deadzone < 0.0f) {
        auto& map = InputMap::get();
        deadzone = 0.25f * (map.action_get_deadzone(negative_x) + map.action_get_deadzone(positive_x) +
                            map.action_get_deadzone(negative_y) + map.action_get_deadzone(positive_y));
    }
    double length = v.length();
    // With a deadzone of 0 this also catches the zero vector, which would otherwise be divided by
    // its length below.
    if (length <= deadzone) return Vector2();
    // Two full axes give (1, 1) with length 1.414, which becomes about (0.707, 0.707), so
    // diagonals are not faster.
    if (length > 1.0) return v / length;
    // With deadzone 0.5 and length 0.75 the new length is 0.25 / 0.5 = 0.5; the direction is
    // unchanged.
    double scaled = deadzone >= 1.0f ? 1.0 : (length - deadzone) / (1.0 - deadzone);
    return v * (scaled / length);
}

// Recomputes the merged state from the code press and the sources, so call it after changing
// either. With a key at 1.0 and a stick at 0.4, letting go of the key leaves the action pressed at
// 0.4, without a release stamp.
void Input::update_action(const std::string&, ActionState& st) {
    bool pressed = st.api_pressed;
    float strength = st.api_pressed ? st.api_strength : 0.0f;
    float raw = strength;
    for (auto& [id, src] : st.sources) {
        pressed = pressed || src.pressed;
        strength = std::max(strength, src.strength);
        raw = std::max(raw, src.raw);
    }
    // Stamps move only on a change of the merged state, so a second control joining a held action
    // is not a new press.
    if (pressed && !st.pressed) {
        st.pressed_tick = tick_stamp();
        st.pressed_frame = frame_stamp();
    } else if (!pressed && st.pressed) {
        st.released_tick = tick_stamp();
        st.released_frame = frame_stamp();
    }
    st.pressed = pressed;
    // Raw strength is kept even when unpressed, so a stick inside its deadzone can still be read
    // by get_vector.
    st.strength = pressed ? strength : 0.0f;
    st.raw = raw;
}

// The press lasts until action_release, reset or removal of the action from the map. A strength of
// 0 still counts as pressed.
void Input::action_press(const std::string& action, float strength) {
    if (!InputMap::get().has_action(action)) {
        push_error("Input: unknown action '" + action + "'");
        return;
    }
    auto& st = actions_[action];
    st.api_pressed = true;
    st.api_strength = std::clamp(strength, 0.0f, 1.0f);
    update_action(action, st);
}

// Withdraws just the code press; a bound control that is still down keeps the action pressed.
void Input::action_release(const std::string& action) {
    auto it = actions_.find(action);
    if (it == actions_.end()) return;
    it->second.api_pressed = false;
    it->second.api_strength = 0.0f;
    update_action(action, it->second);
}

void Input::update_devices(const InputEvent& event) {
    if (dynamic_cast<const InputEventScreenTouch*>(&event) || dynamic_cast<const InputEventScreenDrag*>(&event))
        touch_seen_ = true;
    if (auto* k = dynamic_cast<const InputEventKey*>(&event)) {
        if (k->pressed) {
            // Typed characters from parse_text carry no key, so NONE must not enter the sets as if
            // it were one.
            if (k->keycode != Key::NONE) keys_.insert(int64_t(k->keycode));
            if (k->physical_keycode != Key::NONE) physical_keys_.insert(int64_t(k->physical_keycode));
            // Key repeats share the source id and simply replace the stored copy.
            held_[k->source_id()] = k->clone();
        } else {
            keys_.erase(int64_t(k->keycode));
            physical_keys_.erase(int64_t(k->physical_keycode));
            held_.erase(k->source_id());
        }
    } else if (auto* jb = dynamic_cast<const InputEventJoypadButton*>(&event)) {
        auto key = std::make_pair(jb->device, int(jb->button_index));
        if (jb->pressed) {
            joy_buttons_.insert(key);
            held_[jb->source_id()] = jb->clone();
        } else {
            joy_buttons_.erase(key);
            held_.erase(jb->source_id());
        }
    } else if (auto* jm = dynamic_cast<const InputEventJoypadMotion*>(&event)) {
        auto key = std::make_pair(jm->device, int(jm->axis));
        // Any value other than exact zero counts as held, even inside a deadzone, because
        // deadzones belong to actions and not to the axis.
        if (jm->axis_value != 0.0f) {
            joy_axes_[key] = jm->axis_value;
            held_[jm->source_id()] = jm->clone();
        } else {
            joy_axes_.erase(key);
            held_.erase(jm->source_id());
        }
    } else if (auto* mb = dynamic_cast<const InputEventMouseButton*>(&event)) {
        mouse_position_ = mb->position;
        if (mb->pressed) {
            mouse_buttons_.insert(int(mb->button_index));
            held_[mb->source_id()] = mb->clone();
        } else {
            mouse_buttons_.erase(int(mb->button_index));
            held_.erase(mb->source_id());
        }
    } else if (auto* mm = dynamic_cast<const InputEventMouseMotion*>(&event)) {
        mouse_position_ = mm->position;
    }
}

void Input::apply_to_actions(const InputEvent& event) {
    // A repeat changes nothing, since the first press already set the source.
    if (event.is_echo()) return;
    if (auto* a = dynamic_cast<const InputEventAction*>(&event)) {
        if (a->pressed)
            action_press(a->action, a->strength);
        else
            action_release(a->action);
        return;
    }
    if (!event.is_action_type()) return;
    auto& map = InputMap::get();
    const uint64_t sid = event.source_id();
    for (const auto& name : map.get_actions()) {
        bool p = false;
        float s = 0, r = 0;
        // An event that matches no binding of this action leaves its sources alone.
        if (!map.event_get_action_status(event, name, &p, &s, &r)) continue;
        auto& st = actions_[name];
        // A stick at 0.1 under a deadzone of 0.2 is unpressed but has raw 0.1, so its source
        // stays. At rest both are zero and the source goes.
        if (p || r > 0.0f)
            st.sources[sid] = Source{p, s, r};
        else
            st.sources.erase(sid);
        update_action(name, st);
    }
}

// State is updated before delivery, so a node handling the event already sees its effect in the
// queries.
void Input::parse_input_event(const InputEvent& event) {
    update_devices(event);
    apply_to_actions(event);
    SceneTree* t = tree_.get();
    if (!deliver_ || !t || SceneTree::current() != t) return;
    // Reached when a node feeds an event from within push_input. A copy is queued because the
    // caller may reuse its object, as parse_text does; the outer call drains the queue in order.
    if (delivering_) {
        pending_.push_back(event.clone());
        return;
    }
    delivering_ = true;
    t->push_input(event);
    for (size_t i = 0; i < pending_.size(); ++i) {
        Ref<InputEvent> next = pending_[i];  // the list may grow while this one is delivered
        t->push_input(*next);
    }
    pending_.clear();
    delivering_ = false;
}

void Input::parse_text(std::string_view text) {
    // The loop has no step of its own and relies on utf8_next to move i past the character.
    for (size_t i = 0; i < text.size();) {
        InputEventKey k;
        k.unicode = utf8_next(text, i);
        k.pressed = true;
        parse_input_event(k);
        k.pressed = false;
        parse_input_event(k);
    }
}

// Runs when the map reports a changed action. Sources are rebuilt from held_, so a control already
// down presses a newly bound action at once, and a removed binding lets go without waiting for a
// key release.
void Input::rebind(const std::string& action) {
    auto it = actions_.find(action);
    if (it == actions_.end()) {
        if (!InputMap::get().has_action(action) || held_.empty()) return;
        it = actions_.emplace(action, ActionState()).first;
    }
    ActionState& st = it->second;
    st.sources.clear();
    if (InputMap::get().has_action(action)) {
        for (auto& [sid, ev] : held_) {
            bool p = false;
            float s = 0, r = 0;
            if (InputMap::get().event_get_action_status(*ev, action, &p, &s, &r) && (p || r > 0.0f))
                st.sources[sid] = Source{p, s, r};
        }
    } else {
        // An action that left the map also loses its code press, so update_action records a
        // release if it was held.
        st.api_pressed = false;
    }
    update_action(action, st);
}

bool Input::is_key_pressed(Key keycode) const { return keys_.count(int64_t(keycode)) > 0; }
bool Input::is_physical_key_pressed(Key key) const { return physical_keys_.count(int64_t(key)) > 0; }
bool Input::is_joy_button_pressed(int device, JoyButton button) const {
    return joy_buttons_.count({device, int(button)}) > 0;
}
float Input::get_joy_axis(int device, JoyAxis axis) const {
    auto it = joy_axes_.find({device, int(axis)});
    return it == joy_axes_.end() ? 0.0f : it->second;
}
bool Input::is_mouse_button_pressed(MouseButton button) const { return mouse_buttons_.count(int(button)) > 0; }

void Input::joy_connected(int device, const std::string& name, const std::string& guid) {
    // Stored before the signal, so listeners can already read the name. Reconnecting the same
    // number replaces the entry and zeroes its vibration.
    joypads_[device] = Joypad{name, guid, Vector2()};
    joy_connection_changed.emit(device, true);
}

void Input::joy_disconnected(int device) {
    if (!joypads_.count(device)) return;
    // Release what the pad held, so no action stays stuck down.
    std::vector<Ref<InputEvent>> releases;
    for (auto& key : std::set<std::pair<int, int>>(joy_buttons_)) {
        if (key.first != device) continue;
        auto e = std::make_shared<InputEventJoypadButton>();
        e->device = device;
        e->button_index = JoyButton(key.second);
        e->pressed = false;
        releases.push_back(e);
    }
    for (auto& [key, value] : std::map<std::pair<int, int>, float>(joy_axes_)) {
        if (key.first != device) continue;
        auto e = std::make_shared<InputEventJoypadMotion>();
        e->device = device;
        e->axis = JoyAxis(key.second);
        e->axis_value = 0.0f;
        releases.push_back(e);
    }
    // These releases skip parse_input_event, so they change state and actions but are not
    // delivered to nodes. They are collected first because update_devices erases from the sets
    // being read.
    for (auto& e : releases) {
        update_devices(*e);
        apply_to_actions(*e);
    }
    joypads_.erase(device);
    joy_connection_changed.emit(device, false);
}

std::vector<int> Input::get_connected_joypads() const {
    std::vector<int> out;
    for (auto& [d, _] : joypads_) out.push_back(d);
    return out;
}

std::string Input::get_joy_name(int device) const {
    auto it = joypads_.find(device);
    return it == joypads_.end() ? std::string() : it->second.name;
}

std::string Input::get_joy_guid(int device) const {
    auto it = joypads_.find(device);
    return it == joypads_.end() ? std::string() : it->second.guid;
}

// The handler is called even for a device that is not listed, but the strengths are remembered
// only for a listed one. They stay readable after the duration ends, until another start or a
// stop.
void Input::start_joy_vibration(int device, float weak, float strong, double duration) {
    weak = std::clamp(weak, 0.0f, 1.0f);
    strong = std::clamp(strong, 0.0f, 1.0f);
    auto it = joypads_.find(device);
    if (it != joypads_.end()) it->second.vibration = Vector2(weak, strong);
    if (rumble_) rumble_(device, weak, strong, std::max(0.0, duration));
}

void Input::stop_joy_vibration(int device) {
    auto it = joypads_.find(device);
    if (it != joypads_.end()) it->second.vibration = Vector2();
    if (rumble_) rumble_(device, 0.0f, 0.0f, 0.0);
}

Vector2 Input::get_joy_vibration_strength(int device) const {
    auto it = joypads_.find(device);
    return it == joypads_.end() ? Vector2() : it->second.vibration;
}

void Input::set_handheld_vibration_handler(HandheldHandler fn) { handheld_ = std::move(fn); }

void Input::vibrate_handheld(int duration_ms, float amplitude) {
    // Atomic because calls may come from other threads.
    handheld_requests_.fetch_add(1);
    if (handheld_) handheld_(duration_ms, amplitude);
}

// Entries are dropped along with their stamps, so an action held until now does not report just
// released. The mouse position and the attached tree are kept.
void Input::reset() {
    touch_seen_ = false;
    actions_.clear();
    keys_.clear();
    physical_keys_.clear();
    mouse_buttons_.clear();
    joy_buttons_.clear();
    joy_axes_.clear();
    held_.clear();
}

}  // namespace eng
