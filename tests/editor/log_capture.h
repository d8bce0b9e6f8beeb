// Records every console message while alive.
#pragma once

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace kestrin::testing {

// Swaps in its own sink and restores the previous one when destroyed, so nested captures must end
// in reverse order.
class LogCapture {
public:
    LogCapture() {
        // The sink captures this, so the object must stay where it is while installed.
        old_ = eng::set_log_sink([this](eng::LogLevel level, const std::string& text) {
            (level == eng::LogLevel::WARNING ? warnings : lines).push_back(text);
        });
    }
    ~LogCapture() { eng::set_log_sink(std::move(old_)); }
    bool printed(const std::string& text) const {
        for (const auto& l : lines)
            if (l == text) return true;
        return false;
    }
    // Matches part of a message, unlike printed, which compares whole lines.
    bool warned(const std::string& part) const {
        for (const auto& w : warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;  // info and errors
    std::vector<std::string> warnings;

private:
    eng::LogSink old_;
};

}  // namespace kestrin::testing
