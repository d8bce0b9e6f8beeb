/*
 * Checks the file helpers on real files, with each test working in its own TempDir. It covers
 * listing, copying and removing, then the user folder and packaged roots, where a path must not
 * climb out of its folder, and finally atomic writes that fail. The user folder and the roots are
 * set through free functions and outlive a test, so the tests that set them reset them at the end.
 */
#include "engine/io/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "../temp_dir.h"

namespace {

using test::TempDir;
namespace fs = eng::fs;

// A failed ASSERT here marks the test as failed but returns from this helper alone, so the calling
// test goes on.
void put(const std::string& path, const std::string& bytes) {
    std::string err;
    ASSERT_TRUE(fs::write_file_atomic(path, bytes, &err)) << err;
}

TEST(Files, ListingIsSortedByNameAndSplitsFilesFromFolders) {
    TempDir t;
    // Created out of order so that a listing in creation or inode order would differ.
    for (const char* name : {"b.txt", "C.txt", "a.txt", "10.txt", "2.txt"}) put(t / name, "x");
    // Missing parent folders are created along the way.
    ASSERT_TRUE(fs::make_dirs(t / "sub/deeper/deepest"));
    ASSERT_TRUE(fs::make_dirs(t / "Alpha"));

    std::vector<std::string> names;
    for (const auto& e : fs::list_dir(t.path())) names.push_back(e.name);
    // Names compare byte by byte: "10.txt" comes before "2.txt" because '1' < '2', and capitals
    // precede small letters. Folders are mixed in with files.
    EXPECT_EQ(names,
              (std::vector<std::string>{"10.txt", "2.txt", "Alpha", "C.txt", "a.txt", "b.txt", "sub"}));
    EXPECT_EQ(fs::list_files(t.path()),
              (std::vector<std::string>{"10.txt", "2.txt", "C.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(fs::list_dirs(t.path()), (std::vector<std::string>{"Alpha", "sub"}));
    EXPECT_TRUE(fs::dir_exists(t / "sub/deeper/deepest"));
    EXPECT_TRUE(fs::list_dir(t / "missing").empty());
}

TEST(Files, CopyRemoveAndExists) {
    TempDir t;
    ASSERT_TRUE(fs::make_dirs(t / "src/inner"));
    ASSERT_TRUE(fs::make_dirs(t / "dst"));
    // The length is given because the content starts with a zero byte, which would otherwise end
    // the string.
    put(t / "src/top.bin", std::string("\0\1\2", 3));
    put(t / "src/inner/leaf.txt", "leaf");
    put(t / "dst/top.bin", "old");
    put(t / "dst/kept.txt", "kept");

    std::string err;
    // Copying merges into the existing folder: top.bin is overwritten, inner is added, and
    // kept.txt, which has no counterpart in src, stays.
    ASSERT_TRUE(fs::copy_dir(t / "src", t / "dst", &err)) << err;
    EXPECT_EQ(fs::read_file(t / "dst/top.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(fs::read_file(t / "dst/inner/leaf.txt"), "leaf");
    EXPECT_EQ(fs::read_file(t / "dst/kept.txt"), "kept");

    EXPECT_EQ(fs::read_file_head(t / "dst/inner/leaf.txt", 2), "le");
    // Asking for more than the file holds returns the whole file and is no error.
    EXPECT_EQ(fs::read_file_head(t / "dst/inner/leaf.txt", 100), "leaf");
    EXPECT_FALSE(fs::read_file_head(t / "nope", 2).has_value());

    EXPECT_FALSE(fs::copy_file(t / "nope", t / "x", &err));
    EXPECT_NE(err.find("nope"), std::string::npos);

    EXPECT_TRUE(fs::remove_all(t / "dst"));
    EXPECT_FALSE(fs::exists(t / "dst"));
    EXPECT_TRUE(fs::remove_file(t / "src/top.bin"));
    EXPECT_FALSE(fs::exists(t / "src/top.bin"));
    EXPECT_TRUE(fs::exists(t / "src/inner"));
}

TEST(Files, PathsFromOutsideStayInsideTheirFolder) {
    TempDir t;
    EXPECT_EQ(fs::join_inside("/base", "a/b.txt"), "/base/a/b.txt");
    // "a/../../x" ends up one level above the base. "a/.." leads back to the base itself, which is
    // refused too because it names nothing inside it.
    for (const char* bad : {"../x", "a/../../x", "/etc/passwd", "", "a/.."})
        EXPECT_EQ(fs::join_inside("/base", bad), "") << bad;

    fs::set_user_dir(t / "user");
    std::string err;
    EXPECT_FALSE(fs::write_user_file("../escape.txt", "x", &err));
    EXPECT_FALSE(fs::exists(t / "escape.txt"));
    // The test creates neither the user folder nor saves/deep, so the write has to make them.
    ASSERT_TRUE(fs::write_user_file("saves/deep/KTR1.sav", "{}", &err)) << err;
    EXPECT_EQ(fs::read_file(t / "user/saves/deep/KTR1.sav"), "{}");
    EXPECT_EQ(fs::read_user_file("saves/deep/KTR1.sav"), "{}");
    fs::set_user_dir("");
}

TEST(Files, PackagedRootsAreSearchedInOrderAndListedTogether) {
    TempDir t;
    ASSERT_TRUE(fs::make_dirs(t / "one/Assets"));
    ASSERT_TRUE(fs::make_dirs(t / "two/Assets"));
    put(t / "one/Assets/shared.txt", "first");
    put(t / "two/Assets/shared.txt", "second");
    put(t / "two/Assets/only_two.txt", "two");
    put(t / "secret.txt", "outside");
    fs::set_packaged_roots({t / "one", t / "two"});

    // Both roots hold this file; the one listed first wins.
    EXPECT_EQ(fs::read_packaged("Assets/shared.txt"), "first");
    EXPECT_EQ(fs::read_packaged("res://Assets/only_two.txt"), "two");
    // Seen from root one, this path leads to secret.txt, which does exist, so the empty result
    // comes from refusing the path and not from a missing file.
    EXPECT_FALSE(fs::read_packaged("Assets/../../secret.txt").has_value());
    std::vector<std::string> names;
    for (const auto& e : fs::list_packaged("Assets")) names.push_back(e.name);
    // shared.txt is in both roots but is listed once.
    EXPECT_EQ(names, (std::vector<std::string>{"only_two.txt", "shared.txt"}));
    EXPECT_TRUE(fs::list_packaged("../").empty());
    fs::set_packaged_roots({});
}

TEST(Files, DefaultRootsFollowTheEnvironmentAndTheCommandLine) {
    TempDir t;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv calls below may invalidate the pointer from getenv. old
    // itself is still used afterwards to tell an unset variable from an empty one.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", t.path().c_str(), 1);
    EXPECT_EQ(fs::default_user_dir(), t / "kestrin");
    // A relative path is ignored, and the default falls back to .local/share.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_NE(fs::default_user_dir().find("/.local/share/kestrin"), std::string::npos);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    ASSERT_TRUE(fs::make_dirs(t / "data"));
    ASSERT_TRUE(fs::make_dirs(t / "gen"));
    // Given the data folder, the function adds its sibling "gen" as the second root.
    EXPECT_EQ(fs::default_packaged_roots(t / "data"), (std::vector<std::string>{t / "data", t / "gen"}));
}

// A write that fails part-way (here: the file size limit) must leave the previous file as it
// was and no temporary file behind.
TEST(Files, FailedAtomicWriteLeavesTheOldFileIntact) {
    TempDir t;
    put(t / "settings.cfg", "old contents");

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write reports an error instead.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again afterwards. 64 bytes are far too
    // few for the 4096 written below.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string err;
    bool ok = fs::write_file_atomic(t / "settings.cfg", std::string(4096, 'n'), &err);
    // Limit and handler are restored before the checks, so that a failing check can't leave them
    // in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("settings.cfg"), std::string::npos) << err;
    EXPECT_EQ(fs::read_file(t / "settings.cfg"), "old contents");
    // The listing holds just the original file, so the temporary one was removed after the
    // failure.
    EXPECT_EQ(fs::list_files(t.path()), (std::vector<std::string>{"settings.cfg"}));

    // A write into a folder that does not exist fails the same way.
    EXPECT_FALSE(fs::write_file_atomic(t / "missing/file.txt", "x", &err));
    // The error names the path that was asked for, not that of a temporary file alone.
    EXPECT_NE(err.find("missing/file.txt"), std::string::npos);
}

}  // namespace
