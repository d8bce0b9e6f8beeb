/*
 * Moves small resource packs to a trash folder inside a temporary directory and checks the moved
 * files, the info record and the fallback. Each case first redirects XDG_DATA_HOME, from which the
 * trash path is derived, so the user's own trash is not touched.
 */
#include "engine/platform/trash.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/io/files.h"
#include "../temp_dir.h"

namespace {

using namespace eng;

// Points XDG_DATA_HOME somewhere for one test.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& dir) {
        const char* old = std::getenv("XDG_DATA_HOME");
        had_ = old != nullptr;
        // Copied at once, because the pointer from getenv may no longer be valid after setenv.
        if (old) old_ = old;
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~ScopedDataHome() {
        if (had_)
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

private:
    // Keeps an unset variable apart from one set to an empty string, so the destructor restores
    // the right one.
    bool had_ = false;
    std::string old_;
};

void make_pack(const std::string& dir) {
    // A failed ASSERT in a helper returns from the helper alone; the calling test is marked as
    // failed but goes on.
    ASSERT_TRUE(fs::make_dirs(dir + "/Sprites"));
    ASSERT_TRUE(fs::write_file_atomic(dir + "/pack_info.json", "{\"version\": 2}"));
    ASSERT_TRUE(fs::write_file_atomic(dir + "/Sprites/a.png", "png"));
}

TEST(Trash, FolderGoesToFilesWithAnInfoRecord) {
    test::TempDir t;
    ScopedDataHome home(t / "share");
    EXPECT_EQ(os::trash_dir(), t / "share/Trash");
    std::string pack = t / "user/resource_packs/Base Assets";
    make_pack(pack);

    os::TrashResult r = os::move_to_trash(pack);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.used_fallback);
    EXPECT_EQ(r.new_path, t / "share/Trash/files/Base Assets");
    EXPECT_FALSE(fs::exists(pack));
    EXPECT_EQ(fs::read_file(r.new_path + "/Sprites/a.png"), "png");
    auto info = fs::read_file(t / "share/Trash/info/Base Assets.trashinfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->rfind(
                  "[Trash Info]\nPath=" + t.path() + "/user/resource_packs/Base%20Assets\nDeletionDate=", 0),
              0u)
        << *info;
    // The date varies, so its length is pinned instead: 19 characters and one newline, with
    // nothing after them. The path's space counts as three characters, %20.
    EXPECT_EQ(info->size(), std::string("[Trash Info]\nPath=\nDeletionDate=YYYY-MM-DDThh:mm:ss\n").size() +
                                (t.path() + "/user/resource_packs/Base%20Assets").size());

    // A second item of the same name gets the next free name.
    make_pack(pack);
    // The trailing slash must not turn the item's name into an empty one.
    os::TrashResult again = os::move_to_trash(pack + "/");
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.new_path, t / "share/Trash/files/Base Assets.2");
    EXPECT_TRUE(fs::file_exists(t / "share/Trash/info/Base Assets.2.trashinfo"));

    EXPECT_FALSE(os::move_to_trash(pack).ok);  // nothing there any more
}

TEST(Trash, RenamesAsideWhenNoTrashCanBeMade) {
    test::TempDir t;
    ASSERT_TRUE(fs::write_file_atomic(t / "not-a-folder", "x"));
    ScopedDataHome home(t / "not-a-folder");  // Trash/ cannot be created under a file
    std::string pack = t / "BaseAssets";
    make_pack(pack);

    os::TrashResult r = os::move_to_trash(pack);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.used_fallback);
    EXPECT_FALSE(fs::exists(pack));
    EXPECT_EQ(r.new_path.rfind(pack + ".trashed-", 0), 0u) << r.new_path;
    EXPECT_EQ(fs::read_file(r.new_path + "/pack_info.json"), "{\"version\": 2}");
    // The fallback still counts as success, but error says why the trash was not used, so a filled
    // error does not mean failure.
    EXPECT_NE(r.error.find("Trash"), std::string::npos) << r.error;
}

}  // namespace
