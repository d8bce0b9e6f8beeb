// InputScript: timed action presses for headless runs (the binary's --input FILE).
//
//   # comments start with '#'; blank lines are skipped
//   0: press move_right_0
//   30: press jump_0
//   42: release jump_0
//   50: press run_0 0.5        (an optional strength, 0..1)
//
// FRAME counts frames from 0 (the first frame of the run). Wiring it into a run takes one call
// per frame, at the frame's start after polling devices and before its ticks:
//     eng::InputScript script;
//     if (!script.load_file(path, error)) { report error; exit }
//     loop.poll = [&](uint64_t frame) { script.apply(frame); return true; };   // eng::MainLoop
// The lines of that frame are applied in file order as Input::action_press / action_release,
// so the frame and its ticks see them as just pressed or just released. Actions the input map
// lacks are reported (with their name) when applied; unknown_actions() lists them up front.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class InputScript {
public:
    struct Command {
        uint64_t frame = 0;
        bool press = true;
        std::string action;
        float strength = 1.0f;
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
};

}  // namespace eng
