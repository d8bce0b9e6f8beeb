/*
 * Compares each mapped action's held state with the last sampled one and grows a script of the
 * changes; writing adds closing releases, so no action stays pressed when a replay ends.
 */
#include "app/run_recorder.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/input/input.h"
#include "engine/input/input_map.h"

namespace kestrin {

void RunRecorder::sample(uint64_t frame) {
    for (const std::string& action : eng::InputMap::get().get_actions()) {
        bool now = eng::Input::get().is_action_pressed(action);
        bool& was = held_[action];
        // An action seen for the first time was just inserted as false, so it adds no line unless
        // it is already pressed.
        if (now == was) continue;
        text_ += std::to_string(frame) + (now ? ": press " : ": release ") + action + "\n";
        was = now;
    }
}

std::string RunRecorder::write(const std::string& path, uint64_t end) {
    std::string text = "# Recorded with kestrin --record\n" + text_;
    for (const auto& [action, held] : held_)
        if (held) text += std::to_string(end) + ": release " + action + "\n";
    std::ofstream out(path, std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so that a late write error shows in the test below.
    out.close();
    if (!out) return "cannot write the recording '" + path + "': " + std::strerror(errno);
    return "";
}

}  // namespace kestrin
