// FramePresenter: the end of every frame. It keeps the root viewport at the picture size the
// display asks for, renders the frame, writes the screenshots asked for that frame (the
// --screenshot FRAME:FILE option) and presents the picture. The main loop holds the frame
// rate (MainLoop::frame_interval).
//
// Wiring in the binary: make the tree's root a Viewport, create the display (SdlWindow, or
// HeadlessDisplay for --headless), then
//     FramePresenter presenter(*root_viewport, display);
//     presenter.add_screenshot(frame, file);         // per --screenshot
//     loop.present = [&] { presenter.present(loop.frames_run()); };
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/platform/window_sdl.h"

namespace eng {

class Viewport;

class FramePresenter {
public:
    // Presents root's pictures on display and follows its resizes.
    FramePresenter(Viewport& root, Display& display);
    ~FramePresenter();

    // Sizes the root viewport from the display (called on every window resize too).
    void fit_root();
    // Writes the root viewport's picture as PNG to `path` after frame `frame` is drawn.
    void add_screenshot(uint64_t frame, const std::string& path);
    // Renders, writes due screenshots and presents.
    void present(uint64_t frame);
    // Screenshots that could not be written (each names the file and the reason).
    const std::vector<std::string>& errors() const { return errors_; }

private:
    Viewport& root_;
    Display& display_;
    uint64_t resize_conn_ = 0;
    std::multimap<uint64_t, std::string> shots_;
    std::vector<std::string> errors_;
};

}  // namespace eng
