// Software rasteriser: the pixel routines everything on screen is drawn with. All routines
// draw into an RGBA8 Image, clipped to a rectangle of it, with nearest-neighbour sampling and
// straight-alpha "over" blending. Pixel centres sit at (x + 0.5, y + 0.5).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/io/image.h"

namespace eng::raster {

// How a source pixel is combined with the destination.
enum class Blend : uint8_t {
    MIX,      // source over destination by the source's alpha
    ADD,      // destination + source × alpha, colour channels only
    REPLACE,  // the source pixel is written as it is (alpha included)
};

// A table that replaces exact colours by others (the palette swap); colours without an
// entry stay as they are. Lookup ignores alpha.
class ColourMap {
public:
    // Maps from (rgb) to `to` (rgba taken from `to`, alpha multiplied by the source's).
    void add(uint32_t from, uint32_t to);
    // Removes every entry.
    void clear();
    // Whether there is no entry.
    bool empty() const { return count_ == 0; }
    // The replacement for p, or p itself.
    uint32_t map(uint32_t p) const;

private:
    std::vector<uint32_t> keys_;  // rgb | 0xff000000 marks a used slot
    std::vector<uint32_t> values_;
    size_t count_ = 0;
    // Doubles the table.
    void grow();
};

// What happens to each source pixel before modulation.
struct Effect {
    enum class Kind : uint8_t { NONE, SILHOUETTE, PALETTE };
    Kind kind = Kind::NONE;
    uint32_t colour = 0xff000000;      // SILHOUETTE: rgb replace the source's, alpha multiplies
    const ColourMap* map = nullptr;    // PALETTE
};

// Everything a routine needs besides its geometry.
struct Paint {
    Rect2i clip{0, 0, -1, -1};   // in destination pixels, intersected with the image; a negative
                                 // size means the whole image
    Color modulate;              // multiplies the source (white = unchanged)
    Effect effect;
    Blend blend = Blend::MIX;
};

// Combines one source pixel with a destination pixel.
uint32_t blend_pixel(uint32_t dst, uint32_t src, Blend blend = Blend::MIX);
// Multiplies a pixel by a colour (channels clamped to 0..255).
uint32_t modulate_pixel(uint32_t p, const Color& c);

// Draws the part `src_rect` of `src` (in source pixels; a negative width or height flips it)
// stretched over `local_rect`, where `xform` maps local coordinates to destination pixels.
void draw_texture(Image& dst, const Image& src, const Rect2& src_rect, const Rect2& local_rect,
                  const Transform2D& xform, const Paint& paint);
// Fills an axis-aligned rectangle given in destination pixels.
void fill_rect(Image& dst, const Rect2i& rect, const Color& colour, const Paint& paint);
// Fills a polygon given in destination pixels (even-odd rule; pixel centres inside are filled).
void fill_polygon(Image& dst, std::span<const Vector2> points, const Color& colour, const Paint& paint);
// Draws a line between two points in destination pixels; width <= 1 draws a one-pixel line,
// wider lines are filled quads.
void draw_line(Image& dst, const Vector2& a, const Vector2& b, const Color& colour, double width,
               const Paint& paint);

// Rewrites the pixels of `rect` of `dst` in place: applies the effect and then the modulate.
void apply_effect(Image& dst, const Rect2i& rect, const Paint& paint);

}  // namespace eng::raster
