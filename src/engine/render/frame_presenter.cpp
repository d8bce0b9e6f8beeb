/*
 * Ends a frame in a fixed order: match the root viewport to the display, render, save due
 * screenshots, present.
 */
#include "engine/render/frame_presenter.h"

#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"

namespace eng {

FramePresenter::FramePresenter(Viewport& root, Display& display) : root_(root), display_(display) {
    resize_conn_ = display_.window_resized.connect([this](Vector2i) { fit_root(); });
    fit_root();
}

// The connected lambda holds this, so it must not outlive the presenter.
FramePresenter::~FramePresenter() { display_.window_resized.disconnect(resize_conn_); }

void FramePresenter::fit_root() { root_.set_size(display_.get_content_size()); }

void FramePresenter::add_screenshot(uint64_t frame, const std::string& path) { shots_.emplace(frame, path); }

void FramePresenter::present(uint64_t frame) {
    // Settings applied since the last frame (the scaling) change the picture size without a
    // resize of the window.
    if (display_.get_content_size() != root_.get_size()) fit_root();
    Renderer::render_frame(root_);
    // Several paths may be queued for one frame; all are written from the same picture.
    auto [a, b] = shots_.equal_range(frame);
    for (auto it = a; it != b; ++it) {
        std::string err;
        if (!write_png_file(root_.get_picture(), it->second, &err)) errors_.push_back(err);
    }
    // Failed shots are dropped as well: their error is kept, but they are not tried again.
    shots_.erase(a, b);
    display_.present(root_.get_picture());
}

}  // namespace eng
