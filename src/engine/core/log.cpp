/*
 * Prints messages to stdout or stderr by level, then passes level and unprefixed text to a single
 * process-wide sink, if one is set.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace eng {

namespace {
LogSink& sink() {
    // Built on first use, so logging works even during static initialisation.
    static LogSink s;
    return s;
}
bool g_quiet = false;
}  // namespace

void log_message(LogLevel level, const std::string& text) {
    switch (level) {
        case LogLevel::INFO:
            if (!g_quiet) std::fprintf(stdout, "%s\n", text.c_str());
            break;
        case LogLevel::WARNING: std::fprintf(stderr, "WARNING: %s\n", text.c_str()); break;
        case LogLevel::ERROR: std::fprintf(stderr, "ERROR: %s\n", text.c_str()); break;
    }
    if (sink()) sink()(level, text);
}

LogSink set_log_sink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void set_log_quiet(bool quiet) { g_quiet = quiet; }

}  // namespace eng
