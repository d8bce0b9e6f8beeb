/*
 * Supplies wall-clock time, a replaceable millisecond tick counter, and launching of detached
 * processes and desktop targets. Ticks come from an installed source if there is one, otherwise
 * from a steady clock counted from start_time. shell_open checks its target, then tries the spawn
 * hook, headless logging and a real process, in that order. One mutex guards both replaceable
 * functions.
 */
#include "engine/platform/os.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/core/log.h"

extern char** environ;

namespace eng::os {

namespace {
using Clock = std::chrono::steady_clock;
const Clock::time_point start_time = Clock::now();

std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}
std::function<uint64_t()>& ticks_source() {
    static std::function<uint64_t()> f;
    return f;
}
std::function<bool(const std::vector<std::string>&)>& spawn_hook() {
    static std::function<bool(const std::vector<std::string>&)> f;
    return f;
}
bool& headless_flag() {
    static bool h = false;
    return h;
}
}  // namespace

double get_unix_time() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

uint64_t get_ticks_msec() {
    {
        std::lock_guard lock(hook_mutex());
        // Runs with the mutex held, so a source must not call get_ticks_msec() or either setter.
        if (ticks_source()) return ticks_source()();
    }
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_time).count());
}

void set_ticks_source(std::function<uint64_t()> source) {
    std::lock_guard lock(hook_mutex());
    ticks_source() = std::move(source);
}

void set_frame_clock(std::function<uint64_t()> frames) {
    if (!frames) {
        set_ticks_source(nullptr);
        return;
    }
    // Multiplying before dividing keeps the fraction until the end: 1 frame gives 16 ms, 90 frames
    // give 1500 ms.
    set_ticks_source([frames = std::move(frames)] { return frames() * 1000 / 60; });
}

void set_headless(bool headless) {
    headless_flag() = headless;
}
bool is_headless() {
    return headless_flag();
}

bool spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp needs a null-terminated array; the pointers borrow from argv, which outlives
    // the call.
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // Collect the child when it ends so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // True means the child was started; its exit status is discarded.
    return true;
}

void set_spawn_hook(std::function<bool(const std::vector<std::string>&)> hook) {
    std::lock_guard lock(hook_mutex());
    spawn_hook() = std::move(hook);
}

bool shell_open(const std::string& target) {
    bool url = target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0 ||
               target.rfind("mailto:", 0) == 0;
    // Relative paths are refused, as is an empty target.
    bool local = !target.empty() && target[0] == '/';
    if (!url && !local) {
        push_error("refusing to open '" + target + "': not an http(s) or mailto URL or an absolute path");
        return false;
    }
    for (char c : target)
        if (c == '\n' || c == '\r' || c == '\0') {
            push_error("refusing to open a target with a line break");
            return false;
        }
    std::vector<std::string> argv{"xdg-open", target};
    std::function<bool(const std::vector<std::string>&)> hook;
    {
        std::lock_guard lock(hook_mutex());
        // Copied out so the hook runs unlocked and may itself call set_spawn_hook.
        hook = spawn_hook();
    }
    // Checked before headless mode, so a hook receives the command there too.
    if (hook) return hook(argv);
    if (is_headless()) {
        print_line("headless: would open " + target);
        return true;
    }
    if (!spawn_detached(argv)) {
        push_error("cannot start xdg-open for " + target);
        return false;
    }
    return true;
}

bool open_folder(const std::string& path) {
    return shell_open(path);
}

}  // namespace eng::os
