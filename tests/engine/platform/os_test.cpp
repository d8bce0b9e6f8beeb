/*
 * Checks how the os functions launch programs and read the clocks. The spawn hook, the headless
 * flag and the ticks source are global to the process, so each case puts back what it replaced.
 */
#include "engine/platform/os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/io/files.h"
#include "../temp_dir.h"

namespace {

using namespace eng;

TEST(Os, ShellOpenPassesOneArgumentAndRefusesOtherTargets) {
    std::vector<std::vector<std::string>> calls;
    // The hook receives the argument list in place of a launch. Refused targets must not reach it,
    // which the count of two calls confirms.
    os::set_spawn_hook([&](const std::vector<std::string>& argv) {
        calls.push_back(argv);
        return true;
    });
    EXPECT_TRUE(os::shell_open("https://example.org/page?a=1&b=$(rm -rf ~)"));
    EXPECT_TRUE(os::open_folder("/tmp/my packs; echo"));
    for (const char* bad :
         {"", "relative/folder", "javascript:alert(1)", "file:///etc", "-x", "https://a\nb"})
        EXPECT_FALSE(os::shell_open(bad)) << bad;
    os::set_spawn_hook(nullptr);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", "https://example.org/page?a=1&b=$(rm -rf ~)"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"xdg-open", "/tmp/my packs; echo"}));

    // With the hook gone, this flag is what keeps the next call from starting a program.
    os::set_headless(true);
    EXPECT_TRUE(os::shell_open("https://example.org/"));  // logs only
    os::set_headless(false);
}

// The program gets its arguments as they are: shell syntax in them stays literal text.
TEST(Os, SpawnDetachedRunsWithoutAShell) {
    test::TempDir t;
    // A shell would split this at the semicolon and touch a file ending in "a"; the full name
    // exists only if the argument stayed in one piece.
    std::string odd = t / "a; touch injected";
    ASSERT_TRUE(os::spawn_detached({"touch", odd}));
    // The child runs on its own, so the file is polled for, up to 500 * 5 ms = 2.5 s.
    for (int i = 0; i < 500 && !fs::exists(odd); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_FALSE(fs::exists(t / "injected"));
    EXPECT_FALSE(os::spawn_detached({"kestrin-no-such-program-xyz"}));
    EXPECT_FALSE(os::spawn_detached({}));
}

TEST(Os, ClocksAndTheInjectableTicks) {
    double now = os::get_unix_time();
    EXPECT_GT(now, 1.7e9);  // after 2023
    uint64_t a = os::get_ticks_msec();
    EXPECT_GE(os::get_ticks_msec(), a);

    uint64_t fake = 1000;
    os::set_ticks_source([&] { return fake; });
    EXPECT_EQ(os::get_ticks_msec(), 1000u);
    fake += 16;
    EXPECT_EQ(os::get_ticks_msec(), 1016u);
    // Has to happen before fake goes out of scope, since the source reads it by reference.
    os::set_ticks_source(nullptr);
    EXPECT_LT(os::get_ticks_msec(), 1000u * 3600);  // the real clock again: since process start
}

}  // namespace
