/*
 * Feeds SDL's keyboard, text, controller, mouse and touch events to the Input singleton as engine
 * events. handle_event does the translation, and its helpers map key codes, controller instance
 * ids and finger ids to the engine's own numbers. The pads_ map is filled and emptied by
 * device-added and device-removed events, and button, axis and rumble handling look pads up in it,
 * so a pad is unknown until its added event has been handled. fingers_ works the same way between
 * a finger's down and up.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"

namespace eng {

namespace {
struct KeyPair {
    int sdl;
    Key key;
};
// Keys whose SDL key code is not their ASCII code.
const KeyPair SPECIAL_KEYS[] = {
    {SDLK_ESCAPE, Key::ESCAPE},     {SDLK_TAB, Key::TAB},           {SDLK_BACKSPACE, Key::BACKSPACE},
    {SDLK_RETURN, Key::ENTER},      {SDLK_KP_ENTER, Key::KP_ENTER}, {SDLK_INSERT, Key::INSERT},
    {SDLK_DELETE, Key::DELETE},     {SDLK_PAUSE, Key::PAUSE},       {SDLK_PRINTSCREEN, Key::PRINT},
    {SDLK_HOME, Key::HOME},         {SDLK_END, Key::END},           {SDLK_LEFT, Key::LEFT},
    {SDLK_UP, Key::UP},             {SDLK_RIGHT, Key::RIGHT},       {SDLK_DOWN, Key::DOWN},
    {SDLK_PAGEUP, Key::PAGEUP},     {SDLK_PAGEDOWN, Key::PAGEDOWN}, {SDLK_LSHIFT, Key::SHIFT},
    {SDLK_RSHIFT, Key::SHIFT},      {SDLK_LCTRL, Key::CTRL},        {SDLK_RCTRL, Key::CTRL},
    {SDLK_LALT, Key::ALT},          {SDLK_RALT, Key::ALT},          {SDLK_LGUI, Key::META},
    {SDLK_RGUI, Key::META},         {SDLK_CAPSLOCK, Key::CAPSLOCK}, {SDLK_NUMLOCKCLEAR, Key::NUMLOCK},
    {SDLK_SCROLLLOCK, Key::SCROLLLOCK}, {SDLK_APPLICATION, Key::MENU},
    {SDLK_KP_MULTIPLY, Key::KP_MULTIPLY}, {SDLK_KP_DIVIDE, Key::KP_DIVIDE},
    {SDLK_KP_MINUS, Key::KP_SUBTRACT}, {SDLK_KP_PLUS, Key::KP_ADD}, {SDLK_KP_PERIOD, Key::KP_PERIOD},
    {SDLK_KP_0, Key::KP_0}, {SDLK_KP_1, Key::KP_1}, {SDLK_KP_2, Key::KP_2}, {SDLK_KP_3, Key::KP_3},
    {SDLK_KP_4, Key::KP_4}, {SDLK_KP_5, Key::KP_5}, {SDLK_KP_6, Key::KP_6}, {SDLK_KP_7, Key::KP_7},
    {SDLK_KP_8, Key::KP_8}, {SDLK_KP_9, Key::KP_9},
    {SDLK_F1, Key::F1}, {SDLK_F2, Key::F2}, {SDLK_F3, Key::F3}, {SDLK_F4, Key::F4}, {SDLK_F5, Key::F5},
    {SDLK_F6, Key::F6}, {SDLK_F7, Key::F7}, {SDLK_F8, Key::F8}, {SDLK_F9, Key::F9}, {SDLK_F10, Key::F10},
    {SDLK_F11, Key::F11}, {SDLK_F12, Key::F12},
};
}  // namespace

// The table is searched first, then letters are shifted from SDL's lower case to the engine's
// capitals: 'a' (97) becomes 65, Key::A. Other printable ASCII codes pass unchanged, even those
// Key has no enumerator for, such as '!' (33).
Key key_from_sdl_keycode(int code) {
    for (auto& p : SPECIAL_KEYS)
        if (p.sdl == code) return p.key;
    if (code >= 'a' && code <= 'z') return Key(int64_t(code - 'a' + 'A'));
    if (code > 32 && code < 127) return Key(int64_t(code));
    if (code == ' ') return Key::SPACE;
    return Key::NONE;
}

// Converts a position to an SDL key code and hands that to key_from_sdl_keycode, so physical and
// layout key codes share one numbering. On a French layout the key at the US Q position still
// gives Key::Q.
Key key_from_sdl_scancode(int scancode) {
    // The key code this position has on a US layout.
    SDL_Keycode us;
    auto sc = SDL_Scancode(scancode);
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        us = SDLK_a + (sc - SDL_SCANCODE_A);
    else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        us = SDLK_1 + (sc - SDL_SCANCODE_1);
    else if (sc == SDL_SCANCODE_0)
        us = SDLK_0;
    else {
        // The keys listed here have plain character codes in SDL, which SDL_SCANCODE_TO_KEYCODE
        // would not produce: it sets a marker bit on the scan code. The SDLK constants for arrows,
        // F keys and the like are built that way, so the default branch matches them.
        switch (sc) {
            case SDL_SCANCODE_SPACE: us = SDLK_SPACE; break;
            case SDL_SCANCODE_MINUS: us = SDLK_MINUS; break;
            case SDL_SCANCODE_EQUALS: us = SDLK_EQUALS; break;
            case SDL_SCANCODE_LEFTBRACKET: us = SDLK_LEFTBRACKET; break;
            case SDL_SCANCODE_RIGHTBRACKET: us = SDLK_RIGHTBRACKET; break;
            case SDL_SCANCODE_BACKSLASH: us = SDLK_BACKSLASH; break;
            case SDL_SCANCODE_SEMICOLON: us = SDLK_SEMICOLON; break;
            case SDL_SCANCODE_APOSTROPHE: us = SDLK_QUOTE; break;
            case SDL_SCANCODE_GRAVE: us = SDLK_BACKQUOTE; break;
            case SDL_SCANCODE_COMMA: us = SDLK_COMMA; break;
            case SDL_SCANCODE_PERIOD: us = SDLK_PERIOD; break;
            case SDL_SCANCODE_SLASH: us = SDLK_SLASH; break;
            case SDL_SCANCODE_ESCAPE: us = SDLK_ESCAPE; break;
            case SDL_SCANCODE_RETURN: us = SDLK_RETURN; break;
            case SDL_SCANCODE_TAB: us = SDLK_TAB; break;
            case SDL_SCANCODE_BACKSPACE: us = SDLK_BACKSPACE; break;
            case SDL_SCANCODE_DELETE: us = SDLK_DELETE; break;
            // The rest (arrows, F keys, keypad, modifiers) do not move with the layout.
            default: us = SDL_SCANCODE_TO_KEYCODE(sc); break;
        }
    }
    return key_from_sdl_keycode(us);
}

SdlInput::~SdlInput() { shutdown(); }

bool SdlInput::init() {
    // subsystem_ records that this object started the subsystem, so shutdown quits it only in that
    // case and leaves one started elsewhere running.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
        subsystem_ = true;
    }
    Input::get().set_rumble_handler(
        [this](int device, float weak, float strong, double duration) { rumble(device, weak, strong, duration); });
    Input::get().set_touch_screen_present(SDL_GetNumTouchDevices() > 0);
    // Pads plugged in before start also arrive as device-added events.
    return true;
}

void SdlInput::shutdown() {
    for (auto& [id, pad] : pads_)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    if (subsystem_) {
        Input::get().set_rumble_handler(nullptr);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    subsystem_ = false;
}

int SdlInput::free_device() const {
    // Ends because only finitely many numbers are taken. With pads on 0 and 2 it returns 1, so a
    // replugged pad can get its old number back.
    for (int d = 0;; ++d) {
        bool used = std::any_of(pads_.begin(), pads_.end(), [d](const auto& p) { return p.second.device == d; });
        if (!used) return d;
    }
}

// Takes a position in SDL's current device list, which can shift as devices come and go. pads_ is
// therefore keyed by the instance id, which later events carry and which stays fixed while the
// device is connected. Joysticks without a controller mapping are ignored.
void SdlInput::open_pad(int joystick_index) {
    if (!SDL_IsGameController(joystick_index)) return;
    SDL_GameController* gc = SDL_GameControllerOpen(joystick_index);
    if (!gc) return;
    int instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    // SDL counts opens per controller, so opening one already held returns the same handle.
    // Closing it here drops just the extra count, and the entry in pads_ stays usable.
    if (pads_.count(instance)) {
        SDL_GameControllerClose(gc);
        return;
    }
    Pad pad{gc, free_device()};
    pads_[instance] = pad;
    char guid[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(gc)), guid, sizeof guid);
    const char* name = SDL_GameControllerName(gc);
    Input::get().joy_connected(pad.device, name ? name : "", guid);
}

void SdlInput::close_pad(int instance_id) {
    auto it = pads_.find(instance_id);
    if (it == pads_.end()) return;
    int device = it->second.device;
    SDL_GameControllerClose(it->second.controller);
    pads_.erase(it);
    Input::get().joy_disconnected(device);
}

// Gives a touching finger a small index that stays the same until it lifts. If fingers 0 and 1 are
// down and 0 lifts, the next finger to land gets 0. With add false an unknown finger yields -1,
// which handle_event treats as an event to drop.
int SdlInput::finger_index(long long finger, bool add) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!add) return -1;
    int idx = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [idx](const auto& f) { return f.second == idx; })) ++idx;
    fingers_[finger] = idx;
    return idx;
}

void SdlInput::rumble(int device, float weak, float strong, double duration) {
    for (auto& [id, pad] : pads_) {
        if (pad.device != device) continue;
        // 0 asks for as long as the device allows; SDL's longest request is 0xFFFF ms.
        Uint32 ms = duration <= 0.0 ? 0xFFFF : Uint32(std::min(65535.0, std::ceil(duration * 1000.0)));
        // A length of zero means stop to SDL, so zero strength on both motors overrides the length
        // worked out above.
        if (weak == 0.0f && strong == 0.0f) ms = 0;
        // SDL takes the low-frequency (strong) motor first, the reverse of this method's
        // parameters. Strengths are expected in 0..1: 0.5 becomes 32767 of 65535.
        SDL_GameControllerRumble(pad.controller, Uint16(strong * 0xFFFF), Uint16(weak * 0xFFFF), ms);
    }
}

bool SdlInput::handle_event(const SDL_Event& e) {
    Input& input = Input::get();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            InputEventKey k;
            k.keycode = key_from_sdl_keycode(e.key.keysym.sym);
            k.physical_keycode = key_from_sdl_scancode(e.key.keysym.scancode);
            if (k.keycode == Key::NONE && k.physical_keycode == Key::NONE) return false;
            k.pressed = e.type == SDL_KEYDOWN;
            k.echo = e.key.repeat != 0;
            input.parse_input_event(k);
            return true;
        }
        case SDL_TEXTINPUT:
            input.parse_text(e.text.text);
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device, which is an index into SDL's device list; for the removed event
            // below it is the instance id. Swapping the two would open or close the wrong pad.
            open_pad(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            close_pad(e.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto it = pads_.find(e.cbutton.which);
            if (it == pads_.end() || e.cbutton.button >= int(JoyButton::MAX)) return false;
            InputEventJoypadButton b;
            b.device = it->second.device;
            // The cast works because JoyButton has the same numbering as SDL's controller buttons;
            // the check above keeps out numbers at or past MAX.
            b.button_index = JoyButton(e.cbutton.button);
            b.pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
            b.pressure = b.pressed ? 1.0f : 0.0f;
            input.parse_input_event(b);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = pads_.find(e.caxis.which);
            if (it == pads_.end() || e.caxis.axis >= int(JoyAxis::MAX)) return false;
            InputEventJoypadMotion m;
            m.device = it->second.device;
            m.axis = JoyAxis(e.caxis.axis);
            // The clamp matters at the low end: SDL's lowest value is -32768, which divides to
            // slightly below -1.
            m.axis_value = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
            input.parse_input_event(m);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;  // touches arrive as finger events
            InputEventMouseButton b;
            b.button_index = MouseButton(std::clamp<int>(e.button.button, 1, int(MouseButton::XBUTTON2)));
            // SDL numbers its extra buttons 4 and 5, which MouseButton uses for the wheel, so
            // without these two lines they would read as scrolling.
            if (e.button.button == SDL_BUTTON_X1) b.button_index = MouseButton::XBUTTON1;
            if (e.button.button == SDL_BUTTON_X2) b.button_index = MouseButton::XBUTTON2;
            b.pressed = e.type == SDL_MOUSEBUTTONDOWN;
            b.double_click = e.button.clicks == 2;
            b.position = window_point(e.button.x, e.button.y);
            input.parse_input_event(b);
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            InputEventMouseMotion m;
            m.position = window_point(e.motion.x, e.motion.y);
            // Both ends of the move are mapped and then subtracted, so an offset in the mapping
            // cancels out. With game = (x - 10) / 3, a move from 34 to 40 goes from 8 to 10, a
            // distance of 2; mapping the raw 6 would give about -1.3.
            Vector2 before = window_point(e.motion.x - e.motion.xrel, e.motion.y - e.motion.yrel);
            m.relative = m.position - before;
            m.button_mask = int(e.motion.state);
            input.parse_input_event(m);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.y == 0 && e.wheel.x == 0) return false;
            // One event makes one notch whatever its amount, and vertical movement wins when both
            // are set.
            MouseButton which = e.wheel.y > 0   ? MouseButton::WHEEL_UP
                                : e.wheel.y < 0 ? MouseButton::WHEEL_DOWN
                                : e.wheel.x > 0 ? MouseButton::WHEEL_RIGHT
                                                : MouseButton::WHEEL_LEFT;
            InputEventMouseButton b;
            b.button_index = which;
            b.position = input.get_mouse_position();
            b.pressed = true;
            input.parse_input_event(b);
            // SDL sends no release for a wheel, so one follows at once; without it Input would
            // never be told that the wheel button went up.
            b.pressed = false;
            input.parse_input_event(b);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            bool down = e.type == SDL_FINGERDOWN;
            int idx = finger_index(static_cast<long long>(e.tfinger.fingerId), down);
            if (idx < 0) return false;
            InputEventScreenTouch t;
            t.index = idx;
            t.position = Vector2(e.tfinger.x * game_size_.x, e.tfinger.y * game_size_.y);
            t.pressed = down;
            // The index was looked up above, so the release carries the number the press had;
            // erasing it frees that number for the next finger.
            if (!down) fingers_.erase(static_cast<long long>(e.tfinger.fingerId));
            input.parse_input_event(t);
            return true;
        }
        case SDL_FINGERMOTION: {
            int idx = finger_index(static_cast<long long>(e.tfinger.fingerId), false);
            if (idx < 0) return false;
            InputEventScreenDrag d;
            d.index = idx;
            d.position = Vector2(e.tfinger.x * game_size_.x, e.tfinger.y * game_size_.y);
            d.relative = Vector2(e.tfinger.dx * game_size_.x, e.tfinger.dy * game_size_.y);
            input.parse_input_event(d);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace eng
