/*
 * Checks that stored settings reach the display, the audio buses and the locale, and that the
 * change handlers store what they apply. The fixture starts the game's services and first scene on
 * a headless display, then takes the video and audio appliers from the running tree. Tests call
 * the handlers directly and read the result back from the display, the audio server, Settings or
 * Global. The last test also presents frames, because the picture width depends on the window
 * size.
 */
#include <gtest/gtest.h>

#include "core/global.h"
#include "core/settings.h"
#include "core/settings_appliers.h"
#include "core/startup.h"
#include "engine/audio/audio_server.h"
#include "engine/io/translation.h"
#include "engine/platform/window_sdl.h"
#include "engine/render/frame_presenter.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"
#include "engine/ui/control.h"

using namespace eng;
using namespace kestrin;

namespace {
// Each test gets its own display and tree, while the audio server and the WindowChanger::display
// pointer are shared by the whole process and so are set again in SetUp.
class Appliers : public ::testing::Test {
protected:
    void SetUp() override {
        display.open("test", {1024, 768}, error);
        // Must be set before the services and the first scene start, as the stored video values
        // are applied to this display during start-up.
        WindowChanger::display = &display;
        AudioServer::get().reset();
        auto root = std::make_unique<Viewport>();
        root->set_size({384, 240});
        h.tree().set_root(std::move(root));
        start_services(h.tree());
        ASSERT_TRUE(start_first_scene(h.tree()));
        h.step(2);
        video = h.tree().get_root()->get_node_as<WindowChanger>("Settings/Apply/Video");
        audio = h.tree().get_root()->get_node_as<AudioAdjuster>("Settings/Apply/Audio");
        ASSERT_TRUE(video && audio);
    }
    // The pointer is static but the display belongs to the fixture, so it would dangle once this
    // test's fixture is destroyed.
    void TearDown() override { WindowChanger::display = nullptr; }
    HeadlessDisplay display;
    std::string error;
    eng::testing::Harness h;
    WindowChanger* video = nullptr;
    AudioAdjuster* audio = nullptr;
};
}  // namespace

TEST(WindowChangerRules, PictureWidthNeverExceedsTheArea) {
    struct Case {
        int area, option, width;
    };
    // Option 0 asks for 256 units and option 1 for 384, each cut to the area, so option 1 in an
    // area of 300 gives 300. Option 2 takes the full area.
    const Case cases[] = {{300, 0, 256}, {300, 1, 300}, {300, 2, 300},
                          {1000, 0, 256}, {1000, 1, 384}, {1000, 2, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(WindowChanger::picture_width(c.option, c.area), c.width) << c.area << "/" << c.option;
}

TEST_F(Appliers, StartAppliesTheStoredVideoAndAudioValues) {
    // Defaults: borderless full screen, vsync, free scaling, elements scaled, no frame cap.
    EXPECT_EQ(display.settings().mode, DisplaySettings::Mode::BORDERLESS_FULLSCREEN);
    EXPECT_TRUE(display.settings().vsync);
    EXPECT_FALSE(display.settings().integer_scaling);
    EXPECT_TRUE(display.settings().scale_elements);
    EXPECT_EQ(display.settings().frame_limit, 0);
    EXPECT_FLOAT_EQ(AudioServer::get().get_bus_volume_linear(AudioServer::BUS_MUSIC), 1.0f);
}

TEST_F(Appliers, HandlersStoreTheirKeyAndApply) {
    struct Cap {
        int option, fps;
    };
    // Option 9 is not in the list: it gives no cap, yet the key still stores 9 as passed.
    for (const Cap& c : {Cap{0, 0}, Cap{1, 60}, Cap{2, 120}, Cap{3, 144}, Cap{4, 240}, Cap{9, 0}}) {
        video->frame_limit_changed(c.option);
        EXPECT_EQ(display.settings().frame_limit, c.fps) << c.option;
        EXPECT_EQ(Settings::get_int("video", "frame_limit"), c.option);
    }
    video->window_mode_changed(0);
    EXPECT_EQ(display.settings().mode, DisplaySettings::Mode::WINDOWED);
    video->window_mode_changed(7);  // other values change nothing but the stored key
    EXPECT_EQ(display.settings().mode, DisplaySettings::Mode::WINDOWED);
    // Option 0 turns integer scaling on; the default checked in the start-up test is off.
    video->scaling_changed(0);
    EXPECT_TRUE(display.settings().integer_scaling);

    // Volume options count in tenths, so 3 gives a linear volume of 0.3 and 0 silences the bus.
    audio->music_changed(3);
    EXPECT_FLOAT_EQ(AudioServer::get().get_bus_volume_linear(AudioServer::BUS_MUSIC), 0.3f);
    audio->master_changed(0);
    EXPECT_FLOAT_EQ(AudioServer::get().get_bus_volume_linear(AudioServer::BUS_MASTER), 0.0f);
    audio->set_value("athletic_bgm", 0);  // an older key: ignored
    // The stored 1 survives the attempt to write 0, whereas extra_bgm below does take its 0.
    EXPECT_EQ(Settings::get_int("audio", "athletic_bgm"), 1);
    audio->set_value("extra_bgm", 0);
    EXPECT_EQ(Settings::get_int("audio", "extra_bgm"), 0);
}

TEST_F(Appliers, HudStyleComesAfterHudSizeAndPaletteDoesNothing) {
    video->set_value("hud_size", 1);
    video->set_value("hud_style", 2);
    video->set_value("palette", 5);
    // The 2 was passed as hud_style but is read back from hud_size: both keys write the same
    // stored value, and the later call wins over the earlier 1.
    EXPECT_EQ(Settings::get_int("video", "hud_size"), 2);
    // An ignored key leaves no number behind, so nothing was stored for palette.
    EXPECT_FALSE(Settings::get_value("video", "palette").is_num());
}

TEST_F(Appliers, LanguageIndexIsClampedToTheList) {
    // Index 9 lies inside the list, and the change must show both in the stored setting and in the
    // active locale.
    video->language_changed(9);
    EXPECT_EQ(Settings::get_value("game", "lang").as_string(), "jp");
    EXPECT_EQ(get_locale(), "jp");
    // Past either end the nearest entry is taken: 40 gives the last language, "ga", and -3 the
    // first, "en".
    video->language_changed(40);
    EXPECT_EQ(Settings::get_value("game", "lang").as_string(), "ga");
    video->language_changed(-3);
    EXPECT_EQ(Settings::get_value("game", "lang").as_string(), "en");
}

TEST_F(Appliers, VisualsTransitionStyleAndTextShadows) {
    // This setter and the difficulty one below are plain local objects outside the tree; their
    // handlers are called without any scene around them.
    VisualsSetter vis;
    int shadows = 0;
    // Counts emissions, so the check below proves that one change signals exactly once.
    Global::get()->text_shadow_changed.connect([&] { ++shadows; });
    vis.transition_style_changed(1);
    EXPECT_TRUE(Global::get()->fade_transition);
    vis.transition_style_changed(0);
    EXPECT_FALSE(Global::get()->fade_transition);
    vis.text_shadows_changed(0);
    EXPECT_EQ(shadows, 1);
    EXPECT_EQ(Settings::get_int("visuals", "text_shadows", 1), 0);
    DifficultySetter diff;
    diff.inf_lives_changed(1);
    EXPECT_EQ(Settings::get_int("difficulty", "inf_lives"), 1);
}

TEST_F(Appliers, PictureWidthFollowsTheWindow) {
    // 1024 x 768 with elements scaled by 3.2: the centring area is 320 units wide, less than 384.
    FramePresenter presenter(*static_cast<Viewport*>(h.tree().get_root()), display);
    // Each round steps the tree and then presents, giving the new width a few frames to settle
    // before it is read.
    for (int i = 0; i < 3; ++i) {
        h.step(1);
        presenter.present(uint64_t(i));
    }
    auto* vp = h.tree().get_root()->get_node_as<Viewport>("Wrapper/CenterContainer/SubViewportContainer/GameViewport");
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(vp->get_size().x, 320);
    // The scale is 480 / 240 = 2, and 1600 / 2 = 800 leaves room for the full 384. In the first
    // window 768 / 240 = 3.2 left only 1024 / 3.2 = 320.
    display.set_window_size({1600, 480});  // 480 high: scale 2, an area of 800 units
    // Frame numbers carry on from the first loop, so the presenter sees them keep rising.
    for (int i = 3; i < 6; ++i) {
        h.step(1);
        presenter.present(uint64_t(i));
    }
    EXPECT_EQ(vp->get_size().x, 384);
    EXPECT_EQ(vp->get_size().y, 240);
}
