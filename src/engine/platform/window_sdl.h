// The display: where finished frames go. SdlWindow shows them in a window, centred, scaled by
// whole numbers or freely; HeadlessDisplay keeps the last frame without any window (headless
// runs and tests), so both backends draw exactly the same frames.
//
// Picture size: the game renders at a base height of 240 pixels. With whole-number scaling
// the scale is the largest whole factor that fits the window's height (at least 1); with free
// scaling it is window height ÷ 240. The content width is the window width ÷ scale (at least
// 256). The small picture is uploaded once a frame and the window scales it: drawing every
// element at window size would cost the scale squared in pixels each frame, so "elements
// scaled one by one" only leaves positions unsnapped (the game viewport's business).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"  // signal members need the conversions defined there
#include "engine/io/image.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;

namespace eng {

struct DisplaySettings {
    enum class Mode { WINDOWED, BORDERLESS_FULLSCREEN };
    Mode mode = Mode::WINDOWED;
    bool vsync = true;
    bool integer_scaling = true;  // false: any factor
    bool scale_elements = false;  // true: positions are not snapped to whole pixels
    int frame_limit = 0;          // frames per second, 0: none
    static constexpr int BASE_HEIGHT = 240;
    static constexpr int MIN_WIDTH = 256;
};

class Display {
public:
    virtual ~Display() = default;

    Signal<Vector2i> window_resized;
    Signal<std::string> file_dropped;  // one emit per dropped file, with its path

    // Opens the display at a window size; false with error on failure.
    virtual bool open(const std::string& title, const Vector2i& window_size, std::string& error) = 0;
    // Closes the window (nothing for the headless display).
    virtual void close() {}
    // Applies window mode, vsync, scaling and the frame cap.
    virtual void apply(const DisplaySettings& s);
    // The settings last applied.
    const DisplaySettings& settings() const { return settings_; }
    // Size of the drawable area of the window in pixels.
    virtual Vector2i get_window_size() const = 0;

    // The scale from content pixels to window pixels, and the picture size the game should
    // render (see the header comment).
    double get_picture_scale() const;
    // The picture size the game should render now.
    Vector2i get_content_size() const;
    // Where a content-size picture lands in the window (centred).
    Rect2i get_picture_rect(const Vector2i& picture) const;
    // A window point in picture pixels, for mouse and touch positions.
    Vector2 window_to_picture(const Vector2& window_point, const Vector2i& picture) const;

    // Shows a frame (the root viewport's picture).
    virtual void present(const Image& frame) = 0;
    // Handles pending window events; false once the window was closed. Events that are not
    // the window's own go to the event handler (the input backend).
    virtual bool poll() = 0;
    // Receives every SDL event that is not the window's own (keys, pads, mouse, touch).
    std::function<void(const SDL_Event&)> event_handler;
    // The mouse cursor: an image with its hot spot, or the system arrow for an empty image.
    virtual void set_cursor_image(const Image& /*img*/, const Vector2i& /*hotspot*/) {}
    // What the window shows now, at window size (the picture with its borders).
    virtual Image capture() const = 0;
    // The shortest time between two frames in seconds that the settings ask for: the frame
    // cap's period, and with vsync on at least the display's refresh period (renderers that
    // ignore vsync would otherwise draw as fast as they can). 0: no limit.
    double frame_interval() const;
    // The display's refresh rate in frames per second (60 when it does not say).
    virtual double refresh_rate() const { return 60.0; }

protected:
    DisplaySettings settings_;
};

class HeadlessDisplay : public Display {
public:
    bool open(const std::string& title, const Vector2i& window_size, std::string& error) override;
    Vector2i get_window_size() const override { return size_; }
    // Pretends the window was resized (emits window_resized).
    void set_window_size(const Vector2i& s);
    void present(const Image& frame) override { last_ = frame; ++presented_; }
    bool poll() override { return true; }
    Image capture() const override;
    // The last frame given to present().
    const Image& last_frame() const { return last_; }
    // How many frames were presented.
    uint64_t frames_presented() const { return presented_; }
    // Kept so that runs without a window can tell which cursor the game asked for.
    void set_cursor_image(const Image& img, const Vector2i& hotspot) override {
        cursor_ = img;
        cursor_hotspot_ = hotspot;
    }
    const Image& cursor_image() const { return cursor_; }
    Vector2i cursor_hotspot() const { return cursor_hotspot_; }

private:
    Vector2i size_{768, 720};
    Image last_;
    uint64_t presented_ = 0;
    Image cursor_;
    Vector2i cursor_hotspot_;
};

class SdlWindow : public Display {
public:
    SdlWindow() = default;
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool open(const std::string& title, const Vector2i& window_size, std::string& error) override;
    void close() override;
    void apply(const DisplaySettings& s) override;
    Vector2i get_window_size() const override;
    void present(const Image& frame) override;
    bool poll() override;
    void set_cursor_image(const Image& img, const Vector2i& hotspot) override;
    Image capture() const override;
    double refresh_rate() const override;

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Cursor* cursor_ = nullptr;
    Vector2i texture_size_;
    bool texture_swaps_red_blue_ = false;  // the texture holds 0xXXRRGGBB words
    Image last_;
    bool sdl_started_ = false;
    // Draws the last frame again and presents it (after exposure or resize).
    void draw_last();
    // Puts the last frame into the texture (made or remade to its size); false without one.
    bool upload();
    // Draws the texture into the back buffer, centred with black borders (without presenting).
    bool compose() const;
};

// "FRAME:FILE" of the --screenshot option: the frame number and the PNG path. False with an
// error naming the text when it is malformed.
bool parse_screenshot_option(const std::string& text, uint64_t& frame, std::string& file, std::string& error);

}  // namespace eng
