/*
 * Checks how a rendered picture is fitted to a window, first as plain numbers on a headless
 * display and then as pixels in a real one. The headless display works out content size, scale and
 * placement with no screen, and its composition is also the reference that the SDL window's
 * capture must equal. The last test ties a scene's root viewport to a display through a presenter,
 * so that a window resize reaches the root's size and the frame number decides which picture is
 * written to disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/scene_tree.h"
#include "engine/platform/window_sdl.h"
#include "engine/render/frame_presenter.h"
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "golden.h"

using namespace eng;

// In these cases the scale is the window height over 240, cut to a whole number when `integer` is
// set. For 800x600 that is 2.5, cut to 2: the content is 800 / 2 = 400 wide and the 480 rows used
// leave (600 - 480) / 2 = 60 above. Uncut, 800 / 2.5 = 320 fills the window. A negative origin
// means the picture sticks out of the window on both sides.
TEST(Display, PictureSizeFollowsWindowAndScalingSettings) {
    struct Case {
        Vector2i window;
        bool integer, elements;
        Vector2i content;
        double scale;
        Rect2i rect_of_content;
    } cases[] = {
        {{768, 720}, true, false, {256, 240}, 3.0, {0, 0, 768, 720}},
        {{1000, 720}, true, false, {333, 240}, 3.0, {0, 0, 999, 720}},
        {{800, 600}, true, false, {400, 240}, 2.0, {0, 60, 800, 480}},
        {{800, 600}, false, false, {320, 240}, 2.5, {0, 0, 800, 600}},
        {{300, 200}, true, false, {300, 240}, 1.0, {0, -20, 300, 240}},  // never below 1
        {{200, 240}, true, false, {256, 240}, 1.0, {-28, 0, 256, 240}},  // never narrower than 256
        {{800, 600}, true, true, {400, 240}, 2.0, {0, 60, 800, 480}},    // per element: the same small picture
    };
    for (auto& c : cases) {
        HeadlessDisplay d;
        std::string err;
        ASSERT_TRUE(d.open("t", c.window, err));
        DisplaySettings s;
        s.integer_scaling = c.integer;
        s.scale_elements = c.elements;
        d.apply(s);
        EXPECT_EQ(d.get_content_size(), c.content) << c.window.x << "x" << c.window.y;
        EXPECT_DOUBLE_EQ(d.get_picture_scale(), c.scale);
        EXPECT_EQ(d.get_picture_rect(c.content), c.rect_of_content) << c.window.x << "x" << c.window.y;
    }
    // Window points map back to picture pixels.
    HeadlessDisplay d;
    std::string err;
    d.open("t", {800, 600}, err);
    // Undoes the placement: x is (400 - 0) / 2 = 200, and y is (300 - 60) / 2 = 120 once the bar
    // above is taken off.
    EXPECT_EQ(d.window_to_picture({400, 300}, {400, 240}), Vector2(200, 120));
    int resized = 0;
    d.window_resized.connect([&](Vector2i) { ++resized; });
    d.set_window_size({1024, 768});
    // The signal has to arrive during the call itself, since no event loop runs here.
    EXPECT_EQ(resized, 1);
}

TEST(Display, ScreenshotOption) {
    uint64_t frame = 0;
    std::string file, err;
    EXPECT_TRUE(parse_screenshot_option("120:/tmp/a.png", frame, file, err));
    EXPECT_EQ(frame, 120u);
    EXPECT_EQ(file, "/tmp/a.png");
    // Refused in turn: empty text, no colon, no frame, no path, a stray letter, a negative number,
    // and a frame number that is too large although it would fit in 64 bits.
    for (const char* bad : {"", "12", ":x.png", "12:", "x1:a.png", "-3:a.png", "99999999999999:a.png"}) {
        EXPECT_FALSE(parse_screenshot_option(bad, frame, file, err)) << bad;
        EXPECT_FALSE(err.empty());
    }
}

namespace {
// The picture both backends are given: a small rendered scene.
Image test_frame() {
    SceneTree tree;
    auto v = std::make_unique<Viewport>();
    v->set_size({256, 240});
    v->clear_colour = Color::from_rgba8(90, 140, 220);
    Viewport* vp = v.get();
    tree.set_root(std::move(v));
    Image block(32, 32, Image::rgba(220, 40, 40));
    // The white diagonal breaks the block's symmetry, so a mirrored picture would not pass for the
    // right one.
    for (int i = 0; i < 32; ++i) block.set(i, i, Image::rgba(255, 255, 255));
    auto* s = new Sprite2D();
    s->set_texture(std::make_shared<Texture2D>(block));
    s->set_position({60, 50});
    vp->add_child(s);
    Renderer::render_frame(*vp);
    // Returned by value, because the tree and its viewport are destroyed when this function ends.
    return vp->get_picture();
}
}  // namespace

// Runs under Xvfb (see the CMake file); skipped where there is no display.
TEST(SdlWindow, ShowsTheFrameCentredAndScaledAndTakesAScreenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run through xvfb-run)";
    SdlWindow w;
    std::string err;
    ASSERT_TRUE(w.open("Kestrin test", {600, 480}, err)) << err;
    DisplaySettings s;
    s.vsync = false;
    w.apply(s);
    Image frame = test_frame();
    bool dropped_any = false;
    w.file_dropped.connect([&](std::string) { dropped_any = true; });
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.poll());
        w.present(frame);
    }
    EXPECT_EQ(w.get_window_size(), Vector2i(600, 480));
    EXPECT_EQ(w.get_content_size(), Vector2i(300, 240));
    Image shot = w.capture();
    ASSERT_EQ(shot.width, 600);
    ASSERT_EQ(shot.height, 480);
    // The window shows the frame twice as large, centred (44 px borders left and right).
    HeadlessDisplay h;
    h.open("t", {600, 480}, err);
    // Same window size and same frame as the real window, so the two captures can be compared
    // whole.
    h.present(frame);
    Image expected = h.capture();
    EXPECT_EQ(shot.get(10, 10), 0xff000000u);
    // Frame pixel (70, 55) lands at x = 44 + 140 and y = 110, where 44 is (600 - 256 * 2) / 2.
    EXPECT_EQ(shot.get(44 + 2 * 70, 2 * 55), frame.get(70, 55));
    EXPECT_TRUE(shot == expected) << "window picture differs from the headless composition";
    std::string path = "sdl_window_screenshot.png";
    EXPECT_TRUE(write_png_file(shot, std::filesystem::absolute(path).string(), &err)) << err;
    EXPECT_TRUE(test::matches_golden(shot, "sdl_window"));
    EXPECT_FALSE(dropped_any);
    w.close();
}

TEST(FramePresenter, SizesTheRootFromTheDisplayAndWritesScreenshotsOfTheirFrame) {
    namespace stdfs = std::filesystem;
    SceneTree tree;
    auto v = std::make_unique<Viewport>();
    Viewport* vp = v.get();
    tree.set_root(std::move(v));
    auto* s = new Sprite2D();
    s->centered = false;
    s->set_texture(std::make_shared<Texture2D>(Image(4, 4, Image::rgba(255, 0, 0))));
    vp->add_child(s);
    HeadlessDisplay display;
    std::string err;
    display.open("t", {1000, 720}, err);
    FramePresenter presenter(*vp, display);
    // Building the presenter is enough to size the root; no frame has been presented yet.
    EXPECT_EQ(vp->get_size(), Vector2i(333, 240));
    display.set_window_size({800, 480});
    EXPECT_EQ(vp->get_size(), Vector2i(400, 240));
    stdfs::path dir = stdfs::temp_directory_path() / ("kestrin_shot_" + std::to_string(::getpid()));
    stdfs::create_directories(dir);
    // Requests are only queued here. The second path cannot be written, which must show up when
    // frame 9 is presented and not before.
    presenter.add_screenshot(2, (dir / "two.png").string());
    presenter.add_screenshot(9, "/nonexistent-folder/x.png");
    for (uint64_t f = 1; f <= 3; ++f) {
        s->set_position(Vector2(double(f * 10), 0));
        presenter.present(f);
    }
    Image shot = test::read_png((dir / "two.png").string());
    // The file holds the 400 pixel wide picture, not the 800 pixel wide window.
    ASSERT_EQ(shot.width, 400);
    EXPECT_EQ(shot.get(20, 0), Image::rgba(255, 0, 0));  // the sprite where frame 2 had it
    EXPECT_EQ(shot.get(30, 0), Image::rgba(0, 0, 0));
    EXPECT_EQ(display.frames_presented(), 3u);
    EXPECT_EQ(display.last_frame().get(30, 0), Image::rgba(255, 0, 0));
    presenter.present(9);
    // A failed write is collected as an error naming the path, and presenting goes on.
    ASSERT_EQ(presenter.errors().size(), 1u);
    EXPECT_NE(presenter.errors()[0].find("/nonexistent-folder/x.png"), std::string::npos);
    // Per-element scaling still renders the small picture, unscaled; the window scales it.
    DisplaySettings el;
    el.scale_elements = true;
    display.apply(el);
    presenter.present(10);
    EXPECT_EQ(vp->get_size(), Vector2i(400, 240));
    EXPECT_EQ(vp->global_canvas_transform.x.x, 1.0);
    stdfs::remove_all(dir);
}
