/*
 * Converts key codes to names and back. Both directions search one shared table first, then work
 * out the regular groups by arithmetic: the F keys, the keypad digits and the printable
 * characters. That relies on F1 to F12 and KP_0 to KP_9 being consecutive in the Key enum. A key
 * without a name gives an empty string, and a name without a key gives Key::NONE.
 */
#include "engine/input/keys.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace eng {

namespace {
const std::pair<Key, const char*> NAMED[] = {
    {Key::SPACE, "Space"},       {Key::ESCAPE, "Escape"},     {Key::TAB, "Tab"},
    {Key::BACKSPACE, "Backspace"}, {Key::ENTER, "Enter"},     {Key::KP_ENTER, "Kp Enter"},
    {Key::INSERT, "Insert"},     {Key::DELETE, "Delete"},     {Key::PAUSE, "Pause"},
    {Key::PRINT, "Print"},       {Key::HOME, "Home"},         {Key::END, "End"},
    {Key::LEFT, "Left"},         {Key::UP, "Up"},             {Key::RIGHT, "Right"},
    {Key::DOWN, "Down"},         {Key::PAGEUP, "PageUp"},     {Key::PAGEDOWN, "PageDown"},
    {Key::SHIFT, "Shift"},       {Key::CTRL, "Ctrl"},         {Key::ALT, "Alt"},
    {Key::META, "Meta"},         {Key::CAPSLOCK, "CapsLock"}, {Key::NUMLOCK, "NumLock"},
    {Key::SCROLLLOCK, "ScrollLock"}, {Key::MENU, "Menu"},
    {Key::KP_MULTIPLY, "Kp Multiply"}, {Key::KP_DIVIDE, "Kp Divide"}, {Key::KP_SUBTRACT, "Kp Subtract"},
    {Key::KP_ADD, "Kp Add"},     {Key::KP_PERIOD, "Kp Period"},
};

// Prefix and number, built by appending (GCC 12 warns falsely about `"F" + std::to_string(n)`).
std::string numbered(const char* prefix, int64_t n) {
    std::string s(prefix);
    s.append(std::to_string(n));
    return s;
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::string key_to_string(Key key) {
    for (auto& [k, name] : NAMED)
        if (k == key) return name;
    auto v = int64_t(key);
    // The offset from F1 is one less than the number in the name: F5 lies 4 above F1.
    if (v >= int64_t(Key::F1) && v <= int64_t(Key::F12)) return numbered("F", v - int64_t(Key::F1) + 1);
    if (v >= int64_t(Key::KP_0) && v <= int64_t(Key::KP_9)) return numbered("Kp ", v - int64_t(Key::KP_0));
    if (v > 32 && v < 127) return std::string(1, char(v));
    return "";
}

Key string_to_key(std::string_view name) {
    if (name.empty()) return Key::NONE;
    for (auto& [k, n] : NAMED)
        if (iequals(n, name)) return k;
    // Single characters are folded to upper case because the letter codes are the capitals: "z"
    // becomes 90, Key::Z. So "F" alone is the letter and "5" the main digit, while the keypad
    // digit needs "Kp 5".
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (c > 32 && c < 127) return Key(int64_t(c));
    }
    for (int i = 1; i <= 12; ++i)
        if (iequals(name, numbered("F", i))) return Key(int64_t(Key::F1) + i - 1);
    for (int i = 0; i <= 9; ++i)
        if (iequals(name, numbered("Kp ", i))) return Key(int64_t(Key::KP_0) + i);
    return Key::NONE;
}

}  // namespace eng
