/*
 * Scales the game's small picture into a window and passes window events on. Display holds the
 * settings and the geometry shared by both backends, which supply their own window size. In
 * SdlWindow a frame goes from present through upload into a texture, then compose draws it with
 * borders and draw_last presents it; the kept last frame lets resizes and exposures redraw without
 * the game. HeadlessDisplay builds the same composition in memory when captured.
 */
#include "engine/platform/window_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace eng {

void Display::apply(const DisplaySettings& s) { settings_ = s; }

// At 1920x1080 the height gives 1080 / 240 = 4.5, floored to 4 with integer scaling. The lower
// bound of 1 also covers a window of size zero, so callers can divide by the result.
double Display::get_picture_scale() const {
    Vector2i w = get_window_size();
    double s = double(w.y) / DisplaySettings::BASE_HEIGHT;
    if (settings_.integer_scaling) s = std::floor(s);
    return std::max(1.0, s);
}

// Only the width follows the window: 1920 wide gives 480 at scale 4, or 426 at 4.5. A narrow
// window still gets MIN_WIDTH.
Vector2i Display::get_content_size() const {
    Vector2i w = get_window_size();
    double s = get_picture_scale();
    return Vector2i(std::max(DisplaySettings::MIN_WIDTH, int(std::floor(w.x / s))), DisplaySettings::BASE_HEIGHT);
}

// Fits both axes, unlike get_picture_scale: a 480x240 picture in 1920x1080 gets factor 4 and lands
// at (0, 60) with size 1920x960. With integer scaling the factor stays at least 1, so a picture
// larger than the window gets a negative position and is cropped evenly; users of the rectangle
// must clip.
Rect2i Display::get_picture_rect(const Vector2i& pic) const {
    Vector2i w = get_window_size();
    if (pic.x <= 0 || pic.y <= 0) return Rect2i();
    double s = std::min(double(w.x) / pic.x, double(w.y) / pic.y);
    if (settings_.integer_scaling) s = std::max(1.0, std::floor(s));
    int dw = int(std::lround(pic.x * s)), dh = int(std::lround(pic.y * s));
    return Rect2i((w.x - dw) / 2, (w.y - dh) / 2, dw, dh);
}

// Inverts get_picture_rect: with the picture at (0, 60, 1920, 960), window point (960, 540)
// becomes (240, 120). Points on the borders are not clamped and fall outside the picture, so (960,
// 30) gives y = -7.5.
Vector2 Display::window_to_picture(const Vector2& p, const Vector2i& pic) const {
    Rect2i r = get_picture_rect(pic);
    if (r.size.x <= 0 || r.size.y <= 0) return Vector2();
    return Vector2((p.x - r.position.x) * pic.x / r.size.x, (p.y - r.position.y) * pic.y / r.size.y);
}

// The longer period wins: a cap of 120 with vsync at 60 Hz gives 1/60 s, a cap of 30 gives 1/30 s.
double Display::frame_interval() const {
    double interval = settings_.frame_limit > 0 ? 1.0 / settings_.frame_limit : 0.0;
    double hz = refresh_rate();
    if (settings_.vsync && hz > 0.0) interval = std::max(interval, 1.0 / hz);
    return interval;
}

// ---------------------------------------------------------------------------------------------

bool HeadlessDisplay::open(const std::string&, const Vector2i& window_size, std::string&) {
    set_window_size(window_size);
    return true;
}

// size_ is stored before the signal, so handlers that ask for the window size get the new one. A
// size equal to the current one after clamping emits nothing.
void HeadlessDisplay::set_window_size(const Vector2i& s) {
    Vector2i c(std::clamp(s.x, 1, 16384), std::clamp(s.y, 1, 16384));
    if (c == size_) return;
    size_ = c;
    window_resized.emit(size_);
}

Image HeadlessDisplay::capture() const {
    // The same composition as the window: black borders, the picture centred and scaled.
    Image out(size_.x, size_.y, 0xff000000u);
    if (last_.empty()) return out;
    Rect2i r = get_picture_rect(Vector2i(last_.width, last_.height));
    // The loops are clipped to the window because the rectangle can start at a negative position
    // or reach past the edge.
    for (int y = std::max(0, r.position.y); y < std::min(size_.y, r.position.y + r.size.y); ++y)
        for (int x = std::max(0, r.position.x); x < std::min(size_.x, r.position.x + r.size.x); ++x) {
            // Integer division picks the nearest source pixel: at scale 3, window columns 0 to 2
            // read picture column 0.
            int sx = (x - r.position.x) * last_.width / r.size.x;
            int sy = (y - r.position.y) * last_.height / r.size.y;
            out.set(x, y, last_.get(sx, sy) | 0xff000000u);
        }
    return out;
}

// ---------------------------------------------------------------------------------------------

SdlWindow::~SdlWindow() { close(); }

// Settings applied earlier matter here, since the vsync flag is read as the renderer is made;
// window mode and border are set by apply() once the window exists. Each failure after SDL has
// started goes through close(), which undoes the steps already done.
bool SdlWindow::open(const std::string& title, const Vector2i& size, std::string& error) {
    // SDL asks for the desktop's message bus as it starts. Without one (no address given, none
    // at the usual place) the bus library would launch a bus of its own, a process living on
    // after the game, only to inhibit a screen saver that is not there: say there is none.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        // The final 0 keeps setenv from replacing an existing value.
        if (!runtime || !std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec))
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    }
    // Only a video system started here is marked for shutdown, so close() leaves one that was
    // already running alone.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot start the video system: ") + SDL_GetError();
            return false;
        }
        sdl_started_ = true;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour: crisp pixels
    // The software renderer would otherwise show its window surface through an OpenGL texture
    // of its own: on a machine without a GPU that runs the whole picture through a software
    // GL a second time and maps tens of megabytes of its libraries. A user's own setting wins.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // No high-DPI drawable: window points and pixels stay the same, so mouse positions map
    // straight onto the picture.
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, size.x),
                               std::max(1, size.y), SDL_WINDOW_RESIZABLE);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        close();
        return false;
    }
    uint32_t flags = SDL_RENDERER_ACCELERATED | (settings_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    // Without a usable accelerated renderer the software one is tried; it is asked for without the
    // vsync flag.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    return true;
}

// Releases in reverse order of creation: the texture belongs to the renderer and the renderer to
// the window. Each handle is cleared, so a second call, such as the destructor's after an explicit
// close, does nothing.
void SdlWindow::close() {
    if (cursor_) SDL_FreeCursor(cursor_), cursor_ = nullptr;
    if (texture_) SDL_DestroyTexture(texture_), texture_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_), renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_), window_ = nullptr;
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO), sdl_started_ = false;
}

void SdlWindow::apply(const DisplaySettings& s) {
    // Compared before Display::apply overwrites settings_, otherwise a change could not be seen.
    bool vsync_changed = s.vsync != settings_.vsync;
    Display::apply(s);
    if (!window_) return;
    SDL_SetWindowFullscreen(window_, s.mode == DisplaySettings::Mode::BORDERLESS_FULLSCREEN ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_SetWindowBordered(window_, s.mode == DisplaySettings::Mode::WINDOWED ? SDL_TRUE : SDL_FALSE);
    if (vsync_changed && renderer_) SDL_RenderSetVSync(renderer_, s.vsync ? 1 : 0);
}

// Asks the renderer rather than the window, so the size is in output pixels; before open() it is
// zero.
Vector2i SdlWindow::get_window_size() const {
    if (!renderer_) return Vector2i();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Vector2i(w, h);
}

void SdlWindow::present(const Image& frame) {
    // A picture like the one on screen is not sent again: the window still shows it.
    if (texture_ && frame.width == last_.width && frame.height == last_.height && frame.pixels == last_.pixels)
        return;
    // The copy is what upload() reads, what later redraws use and what the next frame is compared
    // with.
    last_ = frame;
    if (upload()) draw_last();
}

void SdlWindow::draw_last() {
    if (compose()) SDL_RenderPresent(renderer_);
}

// Converts last_ into a streaming texture, which is kept between frames and remade only when the
// picture size changes.
bool SdlWindow::upload() {
    if (!renderer_ || last_.empty()) return false;
    Vector2i size(last_.width, last_.height);
    if (!texture_ || texture_size_ != size) {
        if (texture_) SDL_DestroyTexture(texture_);
        // In the window's own layout the renderer copies and scales the picture without
        // converting every pixel; the picture is opaque, so nothing is blended either.
        uint32_t wf = SDL_GetWindowPixelFormat(window_);
        // Both formats keep red in bits 16 to 23 and blue in the low byte, the reverse of the
        // picture's words, so the copy below must swap them.
        texture_swaps_red_blue_ = wf == SDL_PIXELFORMAT_RGB888 || wf == SDL_PIXELFORMAT_ARGB8888;
        texture_ = SDL_CreateTexture(renderer_, texture_swaps_red_blue_ ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGBA32,
                                     SDL_TEXTUREACCESS_STREAMING, size.x, size.y);
        texture_size_ = size;
        if (!texture_) return false;
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    void* px = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &px, &pitch) != 0) return false;
    // Rows are copied one by one because the locked texture's pitch, counted in bytes, may be
    // larger than the width times 4.
    for (int y = 0; y < size.y; ++y) {
        const uint32_t* src = last_.pixels.data() + size_t(y) * size_t(size.x);
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(px) + size_t(y) * size_t(pitch));
        if (!texture_swaps_red_blue_) {
            std::memcpy(dst, src, size_t(size.x) * 4);
            continue;
        }
        for (int x = 0; x < size.x; ++x) {
            uint32_t p = src[x];
            // Red and blue trade places and green stays: 0xff332211 becomes 0xff112233.
            dst[x] = 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
        }
    }
    SDL_UnlockTexture(texture_);
    return true;
}

// Leaves presenting to the caller, so capture() can read the back buffer first. Borders and
// picture together cover the window, so nothing from an earlier buffer shows through.
bool SdlWindow::compose() const {
    if (!renderer_ || !texture_) return false;
    Vector2i w = get_window_size();
    Rect2i r = get_picture_rect(texture_size_);
    // Black borders around the picture, rather than clearing the whole window first.
    SDL_Rect border[4] = {{0, 0, w.x, std::max(0, r.position.y)},
                          {0, r.position.y + r.size.y, w.x, std::max(0, w.y - r.position.y - r.size.y)},
                          {0, r.position.y, std::max(0, r.position.x), r.size.y},
                          {r.position.x + r.size.x, r.position.y, std::max(0, w.x - r.position.x - r.size.x), r.size.y}};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // For a 480x240 picture in 1920x1080 the top and bottom strips are 60 pixels high and the side
    // strips have no width, so they are skipped.
    for (const SDL_Rect& b : border)
        if (b.w > 0 && b.h > 0) SDL_RenderFillRect(renderer_, &b);
    SDL_Rect dst{r.position.x, r.position.y, r.size.x, r.size.y};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    return true;
}

// Drains the whole queue even after a quit event, so events behind it are still delivered. The
// result is also false when no window is open.
bool SdlWindow::poll() {
    bool open = window_ != nullptr;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // Listeners hear of the new size first; then the last picture is drawn again,
                    // so the window is filled before the game renders its next frame.
                    window_resized.emit(get_window_size());
                    draw_last();
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    draw_last();
                }
                break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    // SDL hands over ownership of the dropped path, so it is copied and freed
                    // before handlers run.
                    std::string path = e.drop.file;
                    SDL_free(e.drop.file);
                    file_dropped.emit(path);
                }
                break;
            default:
                if (event_handler) event_handler(e);
        }
    }
    return open;
}

void SdlWindow::set_cursor_image(const Image& img, const Vector2i& hotspot) {
    // The old cursor goes first in every case; an empty image or one above 256 pixels on a side
    // then falls back to the system arrow.
    if (cursor_) SDL_FreeCursor(cursor_), cursor_ = nullptr;
    if (img.empty() || img.width > 256 || img.height > 256) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        return;
    }
    // The surface borrows img's pixels instead of copying them, so it must not outlive this call.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(img.pixels.data()), img.width,
                                                        img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    // SDL refuses a hot spot outside the image, hence the clamp to its last column and row.
    cursor_ = SDL_CreateColorCursor(s, std::clamp(hotspot.x, 0, img.width - 1), std::clamp(hotspot.y, 0, img.height - 1));
    SDL_FreeSurface(s);
    if (cursor_) SDL_SetCursor(cursor_);
}

// Redraws the last picture and reads it back in RGBA order. The result is empty without a renderer
// or when reading fails, and plain black before the first picture has been uploaded.
Image SdlWindow::capture() const {
    Vector2i sz = get_window_size();
    if (!renderer_ || sz.x <= 0 || sz.y <= 0) return Image();
    // Read before presenting: after a present the back buffer's content is undefined.
    if (!compose()) return Image(sz.x, sz.y, 0xff000000u);
    Image out(sz.x, sz.y);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), sz.x * 4) != 0)
        return Image();
    for (auto& p : out.pixels) p |= 0xff000000u;
    return out;
}

double SdlWindow::refresh_rate() const {
    SDL_DisplayMode mode;
    // SDL reports 0 for an unknown rate; the base class's 60 is used then.
    if (window_ && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return Display::refresh_rate();
}

// Splits at the first colon, so the file name may contain more: "120:a:b.png" gives frame 120 and
// "a:b.png". frame and file are written only on success.
bool parse_screenshot_option(const std::string& text, uint64_t& frame, std::string& file, std::string& error) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) {
        error = "--screenshot wants FRAME:FILE, not '" + text + "'";
        return false;
    }
    std::string num = text.substr(0, colon);
    // At most 12 digits always fit 64 bits, so stoull below cannot overflow and throw.
    if (num.find_first_not_of("0123456789") != std::string::npos || num.size() > 12) {
        error = "--screenshot: '" + num + "' is not a frame number";
        return false;
    }
    frame = std::stoull(num);
    file = text.substr(colon + 1);
    return true;
}

}  // namespace eng
