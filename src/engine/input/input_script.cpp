/*
 * Plays back scripted input: text lines of the form 'FRAME: command' become a list of commands
 * sorted by frame, which apply feeds into Input as the frames pass. parse splits each line at its
 * first colon, and parse_command turns the words after it into a Command whose device decides
 * which other fields count. next_ marks the first command not yet played. Mouse commands also
 * share mouse_buttons_, the buttons the script holds down, so that a move can report them.
 */
#include "engine/input/input_script.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <sstream>

#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"

namespace eng {

namespace {
// Dropping '\r' lets files with Windows line ends parse the same. The result is a view into the
// caller's text, not a copy.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
// The words are views into s, so its text must outlive them. Runs of spaces and tabs never give an
// empty word: " press  jump" gives "press" and "jump".
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}
// Writes press only when the word is one of the two; otherwise it stays as it was.
bool press_word(std::string_view w, bool& press) {
    if (w != "press" && w != "release") return false;
    press = w == "press";
    return true;
}

// from_chars stops at the first character that is not part of the number, so p must reach the end:
// "12x", "+3" and "" all fail, and so does a number too big for int. After a false, out may still
// hold a number outside lo..hi.
bool whole_number(std::string_view w, int lo, int hi, int& out) {
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && p == w.data() + w.size() && out >= lo && out <= hi;
}

bool real_number(std::string_view w, double& out) {
    // strtod needs a terminated string, which a view does not promise, hence the copy. The
    // isfinite test turns away "nan", "inf" and overflows such as "1e999".
    std::string s(w);
    char* stop = nullptr;
    out = std::strtod(s.c_str(), &stop);
    return !s.empty() && stop && *stop == '\0' && std::isfinite(out);
}

// Takes a name or a number. 0 can stand for "no such button" because accepted numbers start at 1.
int mouse_button(std::string_view w) {
    static const std::pair<std::string_view, MouseButton> names[] = {
        {"left", MouseButton::LEFT},         {"right", MouseButton::RIGHT},
        {"middle", MouseButton::MIDDLE},     {"wheel_up", MouseButton::WHEEL_UP},
        {"wheel_down", MouseButton::WHEEL_DOWN}, {"wheel_left", MouseButton::WHEEL_LEFT},
        {"wheel_right", MouseButton::WHEEL_RIGHT}};
    for (auto& [name, b] : names)
        if (w == name) return int(b);
    int n = 0;
    return whole_number(w, 1, int(MouseButton::XBUTTON2), n) ? n : 0;
}

using Command = InputScript::Command;
using Device = InputScript::Device;

// The words after "FRAME:" into a command; false with `error` saying what is wrong.
bool parse_command(const std::vector<std::string_view>& w, Command& c, std::string& error) {
    if (w.empty()) {
        error = "nothing after the frame number";
        return false;
    }
    if (w[0] == "key") {
        c.device = Device::KEY;
        if (w.size() != 3 || !press_word(w[1], c.press)) {
            error = "expected 'key press|release KEY'";
            return false;
        }
        const Key k = string_to_key(w[2]);
        if (k == Key::NONE) {
            error = "no key is named '" + std::string(w[2]) + "'";
            return false;
        }
        c.code = int(k);
        return true;
    }
    if (w[0] == "pad") {
        c.device = Device::PAD;
        if (w.size() < 3 || w.size() > 4 || !press_word(w[1], c.press)) {
            error = "expected 'pad press|release BUTTON [DEVICE]'";
            return false;
        }
        if (!whole_number(w[2], 0, int(JoyButton::MAX) - 1, c.code)) {
            error = "pad button '" + std::string(w[2]) + "' is not a number from 0 to " +
                    std::to_string(int(JoyButton::MAX) - 1);
            return false;
        }
        // The device is optional; without a fourth word c.pad keeps the default of Command.
        if (w.size() == 4 && !whole_number(w[3], 0, 15, c.pad)) {
            error = "pad device '" + std::string(w[3]) + "' is not a number from 0 to 15";
            return false;
        }
        return true;
    }
    if (w[0] == "mouse") {
        // Only the full four-word form counts as a move. 'mouse move 10' falls through to the
        // button check below, whose message shows both forms.
        if (w.size() == 4 && w[1] == "move") {
            c.device = Device::MOUSE_MOVE;
            if (!real_number(w[2], c.x) || !real_number(w[3], c.y)) {
                error = "mouse point '" + std::string(w[2]) + " " + std::string(w[3]) + "' is not two numbers";
                return false;
            }
            return true;
        }
        c.device = Device::MOUSE_BUTTON;
        if (w.size() != 3 || !press_word(w[1], c.press)) {
            error = "expected 'mouse move X Y' or 'mouse press|release BUTTON'";
            return false;
        }
        c.code = mouse_button(w[2]);
        if (c.code == 0) {
            error = "no mouse button is named '" + std::string(w[2]) + "'";
            return false;
        }
        return true;
    }
    if (w[0] == "text") {
        c.device = Device::TEXT;
        // The words are joined again with single spaces, so wider gaps and tabs in the line shrink
        // to one space.
        for (size_t i = 1; i < w.size(); ++i) c.action += std::string(i > 1 ? " " : "") + std::string(w[i]);
        if (c.action.empty()) {
            error = "expected 'text WORDS'";
            return false;
        }
        return true;
    }
    // Any other first word must be press or release, followed by one word for the action, so an
    // action with a space in its name can't be scripted.
    c.device = Device::ACTION;
    if (w.size() < 2 || w.size() > 3 || !press_word(w[0], c.press)) {
        error = "expected 'press ACTION', 'release ACTION', 'key ...', 'pad ...' or 'mouse ...'";
        return false;
    }
    c.action = std::string(w[1]);
    if (w.size() == 3) {
        double v = 0;
        // Tested before the number is read, so 'release jump 0.5' gets this message whatever its
        // strength.
        if (!c.press) {
            error = "a release takes no strength";
            return false;
        }
        if (!real_number(w[2], v) || !(v >= 0.0 && v <= 1.0)) {
            error = "strength '" + std::string(w[2]) + "' is not a number from 0 to 1";
            return false;
        }
        c.strength = float(v);
    }
    return true;
}

}  // namespace

bool InputScript::parse(std::string_view text, const std::string& name, std::string& error) {
    std::vector<Command> cmds;
    int line_no = 0;
    size_t pos = 0;
    // With <=, a text that ends in a newline gets one last empty pass, which moves pos past the
    // end and stops the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        // The comment is cut before the colon is looked for, so a colon inside a comment is never
        // taken as the separator. A '#' also ends the words of a text command.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        auto where = [&] { return name + ":" + std::to_string(line_no) + ": "; };
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            error = where() + "expected 'FRAME: press|release ACTION'";
            return false;
        }
        std::string_view num = trim(line.substr(0, colon));
        Command c;
        c.line = line_no;
        auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), c.frame);
        // The whole field must be a number: "10 : press jump" passes because num is trimmed, while
        // "10a: press jump" fails.
        if (ec != std::errc() || p != num.data() + num.size() || num.empty()) {
            error = where() + "bad frame number '" + std::string(num) + "'";
            return false;
        }
        auto w = words(line.substr(colon + 1));
        if (!parse_command(w, c, error)) {
            error = where() + error;
            return false;
        }
        cmds.push_back(std::move(c));
        if (end == text.size()) break;
    }
    // The sort must be stable so that commands of one frame keep the order of their lines, as a
    // press and release in the same frame need.
    std::stable_sort(cmds.begin(), cmds.end(), [](const Command& a, const Command& b) { return a.frame < b.frame; });
    // commands_ is replaced only here, after every line has parsed, so a failed parse leaves the
    // earlier script and its position as they were.
    commands_ = std::move(cmds);
    next_ = 0;
    return true;
}

// The path also serves as the name in parse errors, giving messages such as "path:3: ...".
bool InputScript::load_file(const std::string& path, std::string& error) {
    auto bytes = fs::read_file(path);
    if (!bytes) {
        error = path + ": cannot read the input script";
        return false;
    }
    if (bytes->size() > MAX_FILE_BYTES) {
        error = path + ": input script too large";
        return false;
    }
    return parse(*bytes, path, error);
}

void InputScript::apply(uint64_t frame) {
    auto& input = Input::get();
    // Plays everything due up to this frame, so skipped frames are caught up: after frame 5, a
    // call with 8 plays the commands of 6, 7 and 8. next_ only moves forward, so a repeated or
    // lower frame plays nothing twice.
    while (next_ < commands_.size() && commands_[next_].frame <= frame) {
        const Command& c = commands_[next_++];
        switch (c.device) {
            case Device::ACTION:
                if (c.press)
                    input.action_press(c.action, c.strength);
                else
                    input.action_release(c.action);
                break;
            case Device::KEY: {
                InputEventKey k;
                // Both codes are set so that the key fits bindings by key code as well as those by
                // physical key.
                k.keycode = k.physical_keycode = Key(c.code);
                k.pressed = c.press;
                input.parse_input_event(k);
                break;
            }
            case Device::PAD: {
                InputEventJoypadButton b;
                b.device = c.pad;
                b.button_index = JoyButton(c.code);
                b.pressed = c.press;
                b.pressure = c.press ? 1.0f : 0.0f;
                input.parse_input_event(b);
                break;
            }
            case Device::TEXT:
                input.parse_text(c.action);
                break;
            case Device::MOUSE_MOVE: {
                InputEventMouseMotion m;
                m.position = Vector2(c.x, c.y);
                // Scripts give absolute points, so the movement is worked out from the current
                // position before the event is sent: from (10, 10) to (30, 15) gives (20, 5).
                m.relative = m.position - input.get_mouse_position();
                m.button_mask = mouse_buttons_;
                input.parse_input_event(m);
                break;
            }
            case Device::MOUSE_BUTTON: {
                InputEventMouseButton b;
                b.button_index = MouseButton(c.code);
                b.pressed = c.press;
                b.position = input.get_mouse_position();
                // Code 1 is bit 1 and code 3 is bit 4, so holding both gives 5, and releasing code
                // 1 leaves 4. The parser lets no code below 1 through, which keeps the shift
                // valid.
                const int bit = 1 << (c.code - 1);
                mouse_buttons_ = c.press ? (mouse_buttons_ | bit) : (mouse_buttons_ & ~bit);
                input.parse_input_event(b);
                break;
            }
        }
    }
}

// Lists each name once, in the order the commands play. The check is against the map as it is now,
// so the actions should be loaded before this is called.
std::vector<std::string> InputScript::unknown_actions() const {
    std::vector<std::string> out;
    for (auto& c : commands_)
        if (c.device == Device::ACTION && !InputMap::get().has_action(c.action) &&
            std::find(out.begin(), out.end(), c.action) == out.end())
            out.push_back(c.action);
    return out;
}

}  // namespace eng
