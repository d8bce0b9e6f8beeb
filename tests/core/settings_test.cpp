/*
 * Writes settings.cfg by hand, starts Settings on it and checks three things: what the static
 * getters answer, what save_settings puts back on disk, and what is passed on to the child nodes
 * that apply it. The order matters throughout, since the file is read when the node joins the
 * tree. Each test therefore writes first and boots afterwards.
 */
#include "core_fixture.h"
#include "engine/io/config_file.h"

using namespace eng;
using kestrin::Settings;

class SettingsTest : public CoreFixture {};

// Stands in for the window applier: records what it was given.
namespace kestrin {
class ApplierProbe : public eng::Node {
    ENG_CLASS(ApplierProbe, eng::Node)
public:
    // Bound under this name so that the method can be called by its name, as on the real applier.
    static void bind(eng::ClassBuilder<ApplierProbe>& b) { b.method("set_value", &ApplierProbe::set_value); }
    std::vector<std::string> got;
    void set_value(std::string key, eng::Variant v) { got.push_back(key + "=" + v.to_string()); }
};
}  // namespace kestrin

// Missing keys take their defaults, such as 10 for master, and a leading slash is dropped from a
// pack name. When saving, an unknown key in a known section survives, but an unknown section does
// not.
TEST_F(SettingsTest, PartialFileIsCompletedAndRepaired) {
    fs::make_dirs(fs::user_dir());
    ASSERT_TRUE(fs::write_file_atomic(
        Settings::SETTINGS_DIR(),
        "[audio]\nmusic=3\nnew_key=\"kept\"\n\n[visuals]\nresource_packs=[\"/Mine\", \"BaseAssets\"]\n\n[mystery]\nx=1\n"));
    boot();
    EXPECT_EQ(Settings::get_int("audio", "music"), 3);
    EXPECT_EQ(Settings::get_int("audio", "master"), 10);
    EXPECT_EQ(Settings::get_value("visuals", "resource_packs").to_string(), R"(["Mine", "BaseAssets"])");
    settings->save_settings();
    ConfigFile saved;
    ASSERT_TRUE(saved.load(Settings::SETTINGS_DIR()));
    EXPECT_EQ(saved.get_value("audio", "new_key").as_string(), "kept");
    EXPECT_FALSE(saved.has_section("mystery"));
    EXPECT_EQ(saved.get_value("video", "mode").as_int(), 1);
    EXPECT_EQ(saved.get_value("game", "seen_disclaimer").as_bool(), true);
    EXPECT_EQ(saved.get_value("visuals", "resource_packs").to_string(), R"(["Mine", "BaseAssets"])");
}

TEST_F(SettingsTest, WrongTypesFallBackAndDamagedFilesAreKept) {
    fs::make_dirs(fs::user_dir());
    ASSERT_TRUE(fs::write_file_atomic(Settings::SETTINGS_DIR(), "[audio]\nmusic=\"loud\"\nsfx=4\n"));
    boot();
    // Text where a number belongs costs only that setting: music falls back to 10 while sfx keeps
    // its 4.
    EXPECT_EQ(Settings::get_int("audio", "music"), 10);
    EXPECT_EQ(Settings::get_int("audio", "sfx"), 4);
    EXPECT_TRUE(h.logged("audio/music has the wrong type"));

    // Damaged lines cost only their own settings; the file is kept aside and the player told
    // once; the next save writes a clean file that reads without a word.
    const std::string damaged =
        "[audio]\nmusic=3\nsfx=oops oops\nmaster=7\n[video\nmode=0\n[visuals]\nmodern_hud=1\nparallax_style=[1,\n";
    {
        // A second harness brings an empty user folder, so the file from the first half has no
        // part in this.
        eng::testing::Harness other;
        ASSERT_TRUE(fs::write_file_atomic(Settings::SETTINGS_DIR(), damaged));
        auto* s = other.tree().get_root()->add_child(new Settings());
        EXPECT_EQ(Settings::get_int("audio", "music"), 3);
        EXPECT_EQ(Settings::get_int("audio", "master"), 7);
        EXPECT_EQ(Settings::get_int("audio", "sfx"), 10);
        EXPECT_EQ(Settings::get_int("video", "mode"), 1);  // under the damaged header
        EXPECT_EQ(Settings::get_int("visuals", "modern_hud"), 1);
        EXPECT_EQ(Settings::get_int("visuals", "parallax_style"), 2);
        EXPECT_EQ(fs::read_file(Settings::SETTINGS_DIR() + ".bad").value_or(""), damaged);
        int told = 0;
        for (const auto& m : other.messages()) told += m.find("damaged lines left out") != std::string::npos;
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(other.logged("settings.cfg: 4 damaged lines left out, the rest read"));
        EXPECT_TRUE(other.logged("line 3: "));
        s->save_settings();
        // Clears the first report, so that the last check hears only the second start.
        other.clear_messages();
        other.tree().get_root()->add_child(new Settings());
        EXPECT_EQ(Settings::get_int("audio", "master"), 7);
        EXPECT_FALSE(other.logged("damaged"));
    }
}

TEST_F(SettingsTest, AppliesVideoAndAudioAfterTheFirstTickAndRestoresCharacters) {
    fs::make_dirs(fs::user_dir());
    ASSERT_TRUE(fs::write_file_atomic(Settings::SETTINGS_DIR(), "[game]\ncharacters=[2, 1, 0, 3, 9]\n"));
    // boot() is not used here, because Settings needs its Apply/Video children in place before it
    // joins the tree.
    global = h.tree().get_root()->add_child(new kestrin::Global());
    auto* s = new Settings();
    auto* apply = s->add_child(new Node());
    apply->set_name("Apply");
    auto* video = apply->add_child(new kestrin::ApplierProbe());
    video->set_name("Video");
    h.tree().get_root()->add_child(s);
    // Joining the tree applies nothing yet; the values arrive with the first frame.
    EXPECT_TRUE(video->got.empty());
    h.step(1);
    ASSERT_EQ(video->got.size(), 9u);
    EXPECT_EQ(video->got[0], "mode=1");
    // Only four players exist, so the fifth entry, 9, is dropped.
    EXPECT_EQ(global->get_player_characters(), (std::array<int, 4>{2, 1, 0, 3}));
}
