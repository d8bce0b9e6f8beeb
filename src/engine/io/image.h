// In-memory RGBA8 images: the pixels of textures, screenshots, sheets and the framebuffer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace eng {

// Pixels are packed 0xAABBGGRR (bytes R, G, B, A in memory), rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    bool empty() const { return width <= 0 || height <= 0; }
    bool in_bounds(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Out-of-bounds reads give transparent black; out-of-bounds writes are ignored.
    uint32_t get(int x, int y) const { return in_bounds(x, y) ? pixels[size_t(y) * size_t(width) + size_t(x)] : 0; }
    void set(int x, int y, uint32_t p) {
        if (in_bounds(x, y)) pixels[size_t(y) * size_t(width) + size_t(x)] = p;
    }
    Color get_pixel(int x, int y) const { return Color::from_packed(get(x, y)); }
    void set_pixel(int x, int y, const Color& c) { set(x, y, c.to_rgba8()); }
    void fill(uint32_t p) { std::fill(pixels.begin(), pixels.end(), p); }
    bool operator==(const Image& o) const { return width == o.width && height == o.height && pixels == o.pixels; }

    static constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    static constexpr uint8_t red(uint32_t p) { return uint8_t(p); }
    static constexpr uint8_t green(uint32_t p) { return uint8_t(p >> 8); }
    static constexpr uint8_t blue(uint32_t p) { return uint8_t(p >> 16); }
    static constexpr uint8_t alpha(uint32_t p) { return uint8_t(p >> 24); }
};

}  // namespace eng
