// Operating-system services: clocks, opening URLs and folders with the desktop's handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng::os {

// Seconds since 1970-01-01 UTC (with fractions).
double get_unix_time();
// Milliseconds since the process started (monotonic), or from the installed clock.
uint64_t get_ticks_msec();
// Replaces the millisecond clock (tests, headless runs); nullptr restores the real one.
void set_ticks_source(std::function<uint64_t()> source);
// Headless time is frames: the millisecond clock reads the given frame count at 60 frames a
// second, so what a headless run measures (a stopwatch, a hold) is the same on every run.
void set_frame_clock(std::function<uint64_t()> frames);

// Headless runs open nothing: shell_open only logs what it would have opened.
void set_headless(bool headless);
bool is_headless();

// Opens a URL (http, https, mailto) or a local folder/file with the desktop's opener
// (xdg-open), started directly with an argument list, never through a shell. Returns false
// when the target is refused (empty, another scheme, a relative path) or xdg-open cannot start.
bool shell_open(const std::string& target);
// Opens a folder in the file manager (shell_open of its absolute path).
bool open_folder(const std::string& path);

// Starts a program with arguments (argv[0] searched in PATH) without waiting for it and
// without a shell; its exit is collected in the background. False when it cannot start.
bool spawn_detached(const std::vector<std::string>& argv);

// Replaces what shell_open runs (tests); nullptr restores spawn_detached.
void set_spawn_hook(std::function<bool(const std::vector<std::string>&)> hook);

}  // namespace eng::os
