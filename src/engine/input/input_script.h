// InputScript: timed input for headless runs (the binary's --input FILE).
//
//   # comments start with '#'; blank lines are skipped
//   0: press move_right_0          an action pressed (as by code), an optional strength 0..1:
//   50: press run_0 0.5
//   42: release jump_0
//   60: key press Escape           a keyboard key, by its name ("Z", "Enter", "Left", "F2")
//   61: key release Escape
//   70: pad press 6                a game-controller button by number (0 A, 1 B, 6 Start...),
//   71: pad release 6 1            of device 0 or the one given
//   80: mouse move 120 64          the mouse to a point of the game picture (pixels)
//   81: mouse press left           a mouse button (left, right, middle, wheel_up, wheel_down,
//   82: mouse release left         or a number) at the mouse's point
//   90: text MY LEVEL              typed text, as the keyboard's text input sends it
//
// FRAME counts frames from 0 (the first frame of the run). Keys, buttons and the mouse go
// through Input::parse_input_event as a real device's events do, so bindings, menus, focus and
// clicks see them as they would see a player's. Wiring it into a run takes one call per frame,
// at the frame's start after polling devices and before its ticks:
//     eng::InputScript script;
//     if (!script.load_file(path, error)) { report error; exit }
//     loop.poll = [&](uint64_t frame) { script.apply(frame); return true; };   // eng::MainLoop
// The lines of that frame are applied in file order, so the frame and its ticks see them as
// just pressed or just released. Actions the input map lacks are reported (with their name)
// when applied; unknown_actions() lists them up front.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class InputScript {
public:
    enum class Device { ACTION, KEY, PAD, MOUSE_MOVE, MOUSE_BUTTON, TEXT };
    struct Command {
        uint64_t frame = 0;
        Device device = Device::ACTION;
        bool press = true;
        std::string action;  // ACTION: the action's name; TEXT: the text
        float strength = 1.0f;
        int code = 0;        // KEY: the key code; PAD and MOUSE_BUTTON: the button
        int pad = 0;         // PAD: the device
        double x = 0, y = 0;  // MOUSE_MOVE: the point
        int line = 0;
    };
    static constexpr size_t MAX_FILE_BYTES = size_t(4) << 20;

    // Parses a script; false with `error` as "NAME:LINE: what is wrong".
    bool parse(std::string_view text, const std::string& name, std::string& error);
    // Reads and parses a script file.
    bool load_file(const std::string& path, std::string& error);
    // Applies every line of frame `frame` (and of earlier frames not applied yet, should the
    // loop have skipped a frame number).
    void apply(uint64_t frame);
    // Actions the script names that the input map does not have, each once, in file order.
    std::vector<std::string> unknown_actions() const;
    // Whether every line has been applied.
    bool is_done() const { return next_ >= commands_.size(); }
    const std::vector<Command>& commands() const { return commands_; }

private:
    std::vector<Command> commands_;  // sorted by frame, file order within a frame
    size_t next_ = 0;
    int mouse_buttons_ = 0;  // held buttons, as a motion's button mask
};

}  // namespace eng
