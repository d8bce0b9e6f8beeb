// RunRecorder: writes what a person plays in the window as a script of timed action presses
// (the --input format), so that the run can be replayed headless as a level's proof.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kestrin {

class RunRecorder {
public:
    // Notes every action of the input map whose held state changed since the last sample;
    // called at the start of frame `frame`, after the devices were read.
    void sample(uint64_t frame);
    // The script so far: one "FRAME: press ACTION" or "FRAME: release ACTION" line per change.
    const std::string& text() const { return text_; }
    // Writes the script, releasing what is still held at frame `end`; an error naming the
    // file, or "".
    std::string write(const std::string& path, uint64_t end);

private:
    std::map<std::string, bool> held_;
    std::string text_;
};

}  // namespace kestrin
