// Key codes, joypad buttons and axes, and mouse buttons of the engine, independent of SDL.
// Printable keys use their upper-case ASCII code ('A', '1', ' '); the others sit above
// KEY_SPECIAL. Joypad buttons and axes follow the common game-controller layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

enum class Key : int64_t {
    NONE = 0,
    SPACE = 32,
    APOSTROPHE = 39,
    COMMA = 44,
    MINUS = 45,
    PERIOD = 46,
    SLASH = 47,
    KEY_0 = 48, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
    SEMICOLON = 59,
    EQUAL = 61,
    A = 65, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    BRACKETLEFT = 91,
    BACKSLASH = 92,
    BRACKETRIGHT = 93,
    QUOTELEFT = 96,
    SPECIAL = int64_t(1) << 22,
    ESCAPE, TAB, BACKSPACE, ENTER, KP_ENTER, INSERT, DELETE, PAUSE, PRINT, HOME, END,
    LEFT, UP, RIGHT, DOWN, PAGEUP, PAGEDOWN, SHIFT, CTRL, ALT, META, CAPSLOCK, NUMLOCK, SCROLLLOCK, MENU,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    KP_0, KP_1, KP_2, KP_3, KP_4, KP_5, KP_6, KP_7, KP_8, KP_9,
    KP_MULTIPLY, KP_DIVIDE, KP_SUBTRACT, KP_ADD, KP_PERIOD,
};

// The key's name as shown to players: "Z", "Left", "Escape", "Space", "F1", "Kp 5".
std::string key_to_string(Key key);
// The key with that name (any letter case), or Key::NONE.
Key string_to_key(std::string_view name);

enum class JoyButton : int {
    INVALID = -1,
    A = 0, B = 1, X = 2, Y = 3,  // bottom, right, left, top face buttons
    BACK = 4, GUIDE = 5, START = 6,
    LEFT_STICK = 7, RIGHT_STICK = 8,
    LEFT_SHOULDER = 9, RIGHT_SHOULDER = 10,
    DPAD_UP = 11, DPAD_DOWN = 12, DPAD_LEFT = 13, DPAD_RIGHT = 14,
    MISC1 = 15, PADDLE1 = 16, PADDLE2 = 17, PADDLE3 = 18, PADDLE4 = 19, TOUCHPAD = 20,
    MAX = 21,
};

enum class JoyAxis : int {
    INVALID = -1,
    LEFT_X = 0, LEFT_Y = 1, RIGHT_X = 2, RIGHT_Y = 3,
    TRIGGER_LEFT = 4, TRIGGER_RIGHT = 5,
    MAX = 6,
};

enum class MouseButton : int {
    NONE = 0, LEFT = 1, RIGHT = 2, MIDDLE = 3, WHEEL_UP = 4, WHEEL_DOWN = 5, WHEEL_LEFT = 6, WHEEL_RIGHT = 7,
    XBUTTON1 = 8, XBUTTON2 = 9,
};

}  // namespace eng
