// Console messages of the engine and the game. Tests install a sink to record them.
#pragma once

#include <functional>
#include <string>

namespace eng {

enum class LogLevel { INFO, WARNING, ERROR };

// Writes a line to the console (stderr for warnings and errors) and to the installed sink.
void log_message(LogLevel level, const std::string& text);
inline void print_line(const std::string& text) { log_message(LogLevel::INFO, text); }
inline void push_warning(const std::string& text) { log_message(LogLevel::WARNING, text); }
inline void push_error(const std::string& text) { log_message(LogLevel::ERROR, text); }

// Replaces the sink that sees every message (nullptr restores none); returns the old one.
using LogSink = std::function<void(LogLevel, const std::string&)>;
LogSink set_log_sink(LogSink sink);
// When quiet, INFO lines are not printed to the console (the sink still sees them).
void set_log_quiet(bool quiet);

}  // namespace eng
