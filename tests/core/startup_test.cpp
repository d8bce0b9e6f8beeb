/*
 * Runs the game's start sequence in a test harness and checks what the player would meet: the
 * first screen, the ROM and base pack check, transitions, screenshots and pack sounds. Most tests
 * call boot() first, which builds the tree and keeps a pointer to Global, then advance frames with
 * h.step() and read the result through screen() or shown(). Files the game should find at start
 * must be on disk before boot(). Sixty steps make one second, so step counts express the timings
 * under test.
 */
#include <gtest/gtest.h>

#include "assets/resource_generator.h"
#include "assets/rom_verifier.h"
#include "core/global.h"
#include "core/startup.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/wav_writer.h"
#include "engine/render/animation_player.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"

using namespace eng;
using kestrin::Global;

namespace {

// The game as the binary starts it: a viewport root, the services, then the first scene.
class Startup : public ::testing::Test {
protected:
    // The order matters: the tree has its root before the services start on it, the confirm action
    // is registered before a screen can wait for it, and Global::get() is read last, once
    // start_services has run. ASSERT macros return from the enclosing function, so this has to
    // stay a void helper.
    void boot(const std::string& scene = "Wrapper") {
        auto root = std::make_unique<Viewport>();
        root->set_size({384, 240});
        h.tree().set_root(std::move(root));
        InputMap::get().add_action("ui_accept");
        kestrin::start_services(h.tree());
        ASSERT_TRUE(kestrin::start_first_scene(h.tree(), scene));
        global = Global::get();
    }
    // Global is moved into the game viewport beside the current screen, so the first child with
    // another name is the screen. Gives "" when no viewport sits at this path, or when it holds
    // nothing but Global.
    std::string screen() {
        Node* vp = h.tree().get_root()->get_node_or_null(NodePath("Wrapper/CenterContainer/SubViewportContainer/GameViewport"));
        for (Node* c : vp ? vp->get_children() : std::vector<Node*>{})
            if (c->get_name() != "Global") return c->get_name();
        return "";
    }
    // Texts in the on-screen message column.
    bool shown(const std::string& text) {
        // A message counts when it is visible and its text matches in full, so one that has merely
        // been hidden reads as gone. Without a column nothing is shown.
        Node* column = global->find_child("MessageColumn", true, false);
        for (Node* c : column ? column->get_children() : std::vector<Node*>{})
            if (c->get("visible").as_bool() && c->get("text").as_string() == text) return true;
        return false;
    }
    // The action is held across exactly one step, which gives the game a single frame to see the
    // press. Because it is released afterwards, a second call is a new press.
    void confirm() {
        Input::get().action_press("ui_accept");
        h.step(1);
        Input::get().action_release("ui_accept");
    }
    void put_rom(bool good) {
        std::string bytes = fs::read_file(KESTRIN_TEST_ROM).value_or("");
        ASSERT_EQ(bytes.size(), 40976u);
        if (!good) bytes[100] ^= 0x55;
        ASSERT_TRUE(fs::write_user_file("baserom.nes", bytes));
    }
    void put_pack(const std::string& info) {
        ASSERT_TRUE(fs::write_user_file("resource_packs/BaseAssets/pack_info.json", info));
    }
    eng::testing::Harness h;
    // Null until boot() has fetched it, so tests that skip boot() cannot use it.
    Global* global = nullptr;
};

}  // namespace

TEST_F(Startup, FirstScreenThenConfirmAfterOneSecondLeadsToTheVerifier) {
    boot();
    // Checked before the first step, so the folders must come from boot() itself and not from a
    // later frame.
    for (const char* f : {"custom_characters", "custom_levels", "logs", "marathon_recordings", "resource_packs",
                          "saves", "screenshots"})
        EXPECT_TRUE(fs::dir_exists(fs::user_path(f))) << f;
    h.step(2);
    EXPECT_EQ(screen(), "Disclaimer");
    EXPECT_TRUE(global->game_viewport.is_valid());  // Global moved into the game viewport
    EXPECT_EQ(global->get_parent(), global->game_viewport.get());
    EXPECT_FALSE(global->debugged_in);
    confirm();  // too early: ignored
    h.step(30);
    EXPECT_EQ(screen(), "Disclaimer");
    // So far 2 + 1 + 30 steps have run; 30 more make 63, just past the 60 of one second, so the
    // next confirm counts.
    h.step(30);
    confirm();
    EXPECT_TRUE(global->transitioning_scene);
    h.step(30);
    EXPECT_EQ(screen(), "RomVerifier");
    EXPECT_FALSE(global->transitioning_scene);
}

TEST_F(Startup, RomAndBasePackCheck) {
    struct Case {
        const char* rom;   // "none", "bad", "good"
        const char* pack;  // "missing", "2", "3", "garbage"
        bool rom_ok;
        bool pack_ok;
        bool trashed;
        const char* route;
    };
    // With no ROM file even a version 3 pack is reported as absent, yet it stays on disk. With a
    // bad ROM the pack is still judged: version 2 is trashed and version 3 accepted.
    const Case cases[] = {
        {"none", "3", false, false, false, "RomVerifier"},
        {"bad", "2", false, false, true, "RomVerifier"},
        {"bad", "3", false, true, false, "RomVerifier"},
        {"good", "missing", true, false, false, "RomResourceGenerator"},
        {"good", "2", true, false, true, "RomResourceGenerator"},
        {"good", "garbage", true, false, true, "RomResourceGenerator"},
        {"good", "3", true, true, false, "TitleScreen"},
    };
    for (const auto& c : cases) {
        eng::testing::Harness hh;
        std::string rom = c.rom;
        if (rom != "none") {
            std::string bytes = fs::read_file(KESTRIN_TEST_ROM).value_or("");
            if (rom == "bad") bytes[100] ^= 0x55;
            ASSERT_TRUE(fs::write_user_file("baserom.nes", bytes));
        }
        std::string pack = c.pack;
        if (pack == "garbage") fs::write_user_file("resource_packs/BaseAssets/pack_info.json", "{not json");
        else if (pack != "missing")
            fs::write_user_file("resource_packs/BaseAssets/pack_info.json", "{\"version\": " + pack + "}\n");
        // This flag is static and outlives the row's harness. Without the reset, the trashed pack
        // of "bad"/"2" would leave it true for "bad"/"3", which expects false.
        kestrin::ResourceGenerator::updating = false;
        auto* g = hh.tree().get_root()->add_child(new Global());
        EXPECT_EQ(!g->rom_path.empty(), c.rom_ok) << c.rom << "/" << c.pack;
        EXPECT_EQ(g->rom_assets_exist, c.pack_ok) << c.rom << "/" << c.pack;
        // Trashed means the folder is gone although this row wrote it. The "missing" row never had
        // one, so its absence must not count.
        EXPECT_EQ(!fs::dir_exists(fs::user_path("resource_packs/BaseAssets")) && pack != "missing", c.trashed)
            << c.rom << "/" << c.pack;
        EXPECT_EQ(kestrin::ResourceGenerator::updating, c.trashed);
        // Derived from the two flags with the ROM asked first: "bad"/"3" goes to the verifier
        // although its pack is fine.
        std::string route = g->rom_path.empty() ? "RomVerifier"
                            : !g->rom_assets_exist ? "RomResourceGenerator" : "TitleScreen";
        EXPECT_EQ(route, c.route);
    }
}

TEST_F(Startup, ExtraBytesAfterTheImageDoNotCount) {
    std::string bytes = fs::read_file(KESTRIN_TEST_ROM).value_or("");
    ASSERT_TRUE(fs::write_user_file("long.nes", bytes + "trailing bytes"));
    EXPECT_TRUE(kestrin::ROMVerifier::is_valid_rom(fs::user_path("long.nes")));
    // A file that does not exist is simply invalid, and its hash is the empty string.
    EXPECT_FALSE(kestrin::ROMVerifier::is_valid_rom(fs::user_path("missing.nes")));
    EXPECT_EQ(kestrin::ROMVerifier::get_hash(fs::user_path("missing.nes")), "");
}

TEST_F(Startup, SecondTransitionWhileOneRunsIsDropped) {
    boot();
    h.step(2);
    int finished = 0;
    global->transition_finished.connect([&] { ++finished; });
    global->transition_to_scene("Scenes/Levels/TitleScreen");
    h.step(1);
    // Asked for one step into the first transition. Had it been queued instead of dropped, the
    // screen would end as RomVerifier and the signal would fire twice.
    global->transition_to_scene("Scenes/Levels/RomVerifier");
    h.step(40);
    EXPECT_EQ(screen(), "TitleScreen");
    EXPECT_EQ(finished, 1);
}

TEST_F(Startup, TransitionCompletesWhilePausedAndFakeTransitionWaitsForUnpause) {
    boot();
    h.step(2);
    h.tree().set_pause(true);
    global->transition_to_scene("Scenes/Levels/RomVerifier");
    h.step(30);
    EXPECT_EQ(screen(), "RomVerifier");
    EXPECT_TRUE(h.tree().is_paused());
    bool done = false;
    // The coroutine reads its captures through the lambda object, so the lambda is kept in a named
    // local that outlives the wait. A temporary would be gone by the time the task resumes.
    auto fake = [&]() -> Task {
        co_await global->do_fake_transition(0.2);
        done = true;
    };
    global->start(fake());
    Node* cover = global->get_node_or_null(NodePath("Transition"));
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->get("visible").as_bool());
    h.step(30);  // game-time waits stop while paused
    EXPECT_FALSE(done);
    h.tree().set_pause(false);
    // The fake transition needs 0.2 s, which is 12 steps, so 15 leave three to spare.
    h.step(15);  // 0.25 s
    EXPECT_TRUE(done);
    EXPECT_FALSE(cover->get("visible").as_bool());
}

TEST_F(Startup, ScreenshotHasTheGameViewportsSize) {
    boot();
    h.step(3);
    global->take_screenshot();  // nothing drawn yet: an error, no file
    EXPECT_TRUE(shown("Error - the picture could not be encoded"));
    EXPECT_TRUE(fs::list_files(fs::user_path("screenshots")).empty());
    Renderer::render_frame(*static_cast<Viewport*>(h.tree().get_root()));
    global->take_screenshot();
    auto files = fs::list_files(fs::user_path("screenshots"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("screenshot_", 0), 0u);
    auto png = fs::read_file(fs::user_path("screenshots/" + files[0]));
    ASSERT_TRUE(png);
    auto decoded = decode_image(*png);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // The same 384 x 240 that boot() gives the root viewport.
    EXPECT_EQ(decoded.image.width, 384);
    EXPECT_EQ(decoded.image.height, 240);
    EXPECT_TRUE(shown("Screenshot Saved!"));
    // 125 steps are about 2.08 s: past the 2 s of a comment and far short of the 10 s of an error.
    // No step ran between the two screenshots, so both messages are equally old.
    h.step(125);  // a comment stays 2 s, an error 10 s
    EXPECT_FALSE(shown("Screenshot Saved!"));
    EXPECT_TRUE(shown("Error - the picture could not be encoded"));
}

TEST_F(Startup, SceneStartedOnItsOwnKeepsGlobalAtTheRoot) {
    boot("Scenes/Levels/RomVerifier");
    h.step(3);
    EXPECT_FALSE(global->game_viewport.is_valid());
    EXPECT_EQ(global->get_parent(), h.tree().get_root());
    EXPECT_TRUE(global->debugged_in);
}

TEST_F(Startup, FirstScreenSoundsComeFromThePacks) {
    // 4800 mono samples at 48000 per second make a sound of 0.1 s.
    std::vector<int16_t> samples(4800, 1000);
    ASSERT_TRUE(fs::write_user_file("resource_packs/Mine/Audio/SFX/Correct.wav", encode_wav(samples, 1, 48000)));
    ASSERT_TRUE(fs::write_user_file("settings.cfg", "[visuals]\nresource_packs=[\"Mine\", \"BaseAssets\"]\n"));
    boot();
    h.step(3);
    Node* first = h.tree().get_root()->get_node_or_null(
        NodePath("Wrapper/CenterContainer/SubViewportContainer/GameViewport/Disclaimer"));
    ASSERT_NE(first, nullptr);
    auto* anim = dynamic_cast<AnimationPlayer*>(first->find_child("AnimationPlayer", true, false));
    ASSERT_NE(anim, nullptr);
    Ref<Animation> go = anim->get_animation("Go");
    ASSERT_TRUE(go);
    int audio = go->find_track(NodePath("Chime"), Animation::TrackType::AUDIO);
    ASSERT_GE(audio, 0);
    Ref<Resource> stream = go->audio_track_get_key_stream(audio, 0);
    ASSERT_TRUE(stream);
    // The path is searched and not compared whole, because the user folder stands in front of this
    // part.
    EXPECT_NE(stream->get_path().find("resource_packs/Mine/Audio/SFX/Correct.wav"), std::string::npos)
        << stream->get_path();
}

// A screen that cannot be read is reported and the player stays on the screen they were on.
TEST_F(Startup, AMissingSceneLeavesTheCurrentScreenStanding) {
    boot();
    h.step(2);
    ASSERT_EQ(screen(), "Disclaimer");
    global->transition_to_scene("Scenes/Levels/NoSuchScreen");
    h.step(40);
    EXPECT_EQ(screen(), "Disclaimer");
    // The transition has to end even though no new screen came of it.
    EXPECT_FALSE(global->transitioning_scene);
}
