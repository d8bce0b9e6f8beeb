/*
 * Exercises the drawing functions in two ways: whole scenes compared with stored pictures, and
 * single pixels compared with worked values or with what blend_pixel returns. Tests share only the
 * constants, the small sprite and the at() placement helper; each makes its own framebuffers.
 * Within a golden test the draws pile up on one framebuffer, so moving or reordering one can
 * change the stored picture.
 */
#include "engine/render/raster.h"

#include <cmath>

#include <gtest/gtest.h>

#include "golden.h"

using namespace eng;
using namespace eng::raster;

namespace {

constexpr uint32_t BG = Image::rgba(40, 60, 90);
constexpr uint32_t RED = Image::rgba(220, 40, 40);
constexpr uint32_t YEL = Image::rgba(250, 220, 60);
constexpr uint32_t BLK = Image::rgba(0, 0, 0);
constexpr uint32_t WHT = Image::rgba(255, 255, 255);

// An 8x8 arrow-ish sprite whose every flip and rotation looks different.
Image sprite() {
    // Later tests rely on these texels by position: (0, 0) clear, (1, 1) black, (2, 1) red, (3, 2)
    // and (3, 3) yellow. Changing the rows breaks them as well as the golden pictures.
    return test::image_from_rows({"..kkkk..",
                                  ".kRRRRk.",
                                  "kRRYYRRk",
                                  "kRRYRRRk",
                                  "kRRRRRRk",
                                  "kRWRRRRk",
                                  ".kRRRRk.",
                                  "..kk...."},
                                 {{'k', BLK}, {'R', RED}, {'Y', YEL}, {'W', WHT}});
}

Transform2D at(double x, double y, double rot = 0, Vector2 scale = {1, 1}) {
    return Transform2D::make({x, y}, rot, scale);
}

}  // namespace

TEST(Raster, TexturedQuadsGolden) {
    Image fb(96, 40, BG);
    Image s = sprite();
    Paint p;
    // whole is measured in texels of the source, local in the units that the transform then places
    // on the framebuffer.
    Rect2 whole(0, 0, 8, 8), local(0, 0, 8, 8);
    draw_texture(fb, s, whole, local, at(2, 2), p);                                   // plain
    // A negative size mirrors: the region starts at x 8 and runs back to 0, so the same texels are
    // read from right to left.
    draw_texture(fb, s, Rect2(8, 0, -8, 8), local, at(12, 2), p);                     // flip h
    draw_texture(fb, s, Rect2(0, 8, 8, -8), local, at(22, 2), p);                     // flip v
    draw_texture(fb, s, Rect2(2, 2, 4, 4), Rect2(0, 0, 4, 4), at(32, 2), p);          // region
    draw_texture(fb, s, whole, local, at(40, 2, 0, {2, 2}), p);                       // scale 2
    draw_texture(fb, s, whole, local, at(66, 2, PI / 2), p);                          // rotate 90
    // Putting local's corner at (-4, -4) moves the origin to the sprite's middle, so it turns
    // about (80, 10) instead of about its corner as in the draw above.
    draw_texture(fb, s, whole, Rect2(-4, -4, 8, 8), at(80, 10, PI / 6), p);          // rotate 30
    Paint mod;
    mod.modulate = Color(0.5f, 1.0f, 0.5f, 1.0f);
    draw_texture(fb, s, whole, local, at(2, 22), mod);                                // modulate
    Paint half;
    half.modulate = Color(1, 1, 1, 0.5f);
    draw_texture(fb, s, whole, local, at(12, 22), half);                              // 50 % alpha
    Paint clipped;
    // The clip is in framebuffer pixels: the sprite spans 22 to 30 both ways, so the clip keeps
    // its middle 4x4.
    clipped.clip = Rect2i(24, 24, 4, 4);
    draw_texture(fb, s, whole, local, at(22, 22), clipped);                           // clip
    draw_texture(fb, s, whole, local, at(34.6, 22.4), p);                             // fractional
    // Only the sprite's top left 4x4 texels fall inside the 96x40 framebuffer.
    draw_texture(fb, s, whole, local, at(92, 36), p);                                 // off the edge
    EXPECT_TRUE(test::matches_golden(fb, "raster_quads"));
}

// Stretched, unrotated draws (a sky strip scaled to the screen, a scaled picture) take their
// own path; the golden picture was made by the general per-pixel loop.
TEST(Raster, StretchedQuadsGolden) {
    Image fb(120, 48, BG);
    Image s = sprite();
    // The sprite is otherwise fully clear or fully opaque; this texel gives the stretched draws
    // partial cover to blend.
    s.set(3, 1, Image::rgba(250, 250, 250, 128));  // one translucent pixel
    Paint p;
    Rect2 whole(0, 0, 8, 8), local(0, 0, 8, 8);
    draw_texture(fb, s, whole, local, at(2, 2, 0, {1.5, 3}), p);                      // uneven stretch
    // The negative scale extends leftwards from x 30: 8 * 2.25 = 18, so the picture covers x 12 to
    // 30.
    draw_texture(fb, s, whole, local, at(30, 2, 0, {-2.25, 1}), p);                   // mirrored
    // One texel column fills 24 pixels across, while its 8 rows share 20 pixels, 2.5 each.
    draw_texture(fb, s, Rect2(4, 0, 1, 8), Rect2(0, 0, 24, 20), at(34, 12), p);       // one column wide
    // Twelve texels share 24 pixels across, 2 each, so the real sprite begins 4 pixels in, at x
    // 66, and ends at 82.
    draw_texture(fb, s, Rect2(-2, -2, 12, 12), local, at(62, 2, 0, {3, 2}), p);       // region past the edges
    Paint mod;
    mod.modulate = Color(0.5f, 1.0f, 0.5f, 0.75f);
    draw_texture(fb, s, whole, local, at(2, 28, 0, {2.5, 2}), mod);                   // modulated
    Paint add;
    add.blend = Blend::ADD;
    draw_texture(fb, s, whole, local, at(26, 28, 0, {2, 2}), add);                    // additive
    Paint clipped;
    clipped.clip = Rect2i(95, 5, 13, 30);
    // The sprite spans x 90.3 to 116.7 and y 2.6 to 35.4, the clip 95 to 108 and 5 to 35, so it
    // cuts all four sides.
    draw_texture(fb, s, whole, local, at(90.3, 2.6, 0, {3.3, 4.1}), clipped);         // clipped, fractional
    draw_texture(fb, s, whole, local, at(110, 40, 0, {4, 4}), p);                     // off the edge
    EXPECT_TRUE(test::matches_golden(fb, "raster_stretched"));
}

TEST(Raster, ShapesGolden) {
    Image fb(64, 40, BG);
    Paint p;
    fill_rect(fb, Rect2i(2, 2, 10, 6), Color::from_rgba8(200, 200, 0), p);
    Paint half;
    half.modulate = Color(1, 1, 1, 0.5f);
    // Overlaps the first rectangle in x 6 to 12 and y 4 to 8, so half cover is seen over both
    // yellow and background.
    fill_rect(fb, Rect2i(6, 4, 10, 8), Color::from_rgba8(255, 0, 0), half);
    Vector2 tri[] = {{20, 2}, {34, 16}, {18, 14}};
    fill_polygon(fb, tri, Color::from_rgba8(0, 220, 120), p);
    // The points skip a tip each time, so the edges cross and wind twice round the middle; an even
    // count leaves it unfilled.
    Vector2 star[] = {{48, 2}, {52, 16}, {40, 7}, {56, 7}, {44, 16}};  // even-odd: hollow centre
    fill_polygon(fb, star, Color::from_rgba8(240, 240, 240), p);
    draw_line(fb, {2, 20}, {30, 36}, Color::from_rgba8(255, 128, 0), 1, p);
    draw_line(fb, {34, 22}, {60, 30}, Color::from_rgba8(128, 0, 255), 4, p);
    // Runs straight up, with no x extent and the end above the start.
    draw_line(fb, {10, 38}, {10, 22}, Color::from_rgba8(255, 255, 255), 1, p);
    EXPECT_TRUE(test::matches_golden(fb, "raster_shapes"));
}

TEST(Raster, BlendModes) {
    // MIX weighs by source alpha: white at 128 over black gives 128. ADD caps each channel, 200 +
    // 100 becoming 255, and alpha 0 adds nothing. REPLACE stores the source with its alpha. For
    // the two half covers, 128 + 128 * 127 / 255 rounds to 192.
    struct Case {
        uint32_t dst, src;
        Blend blend;
        uint32_t expect;
    } cases[] = {
        {Image::rgba(0, 0, 0), Image::rgba(255, 255, 255, 128), Blend::MIX, Image::rgba(128, 128, 128)},
        {Image::rgba(200, 100, 0), Image::rgba(0, 0, 0, 0), Blend::MIX, Image::rgba(200, 100, 0)},
        {Image::rgba(10, 20, 30), Image::rgba(1, 2, 3, 255), Blend::MIX, Image::rgba(1, 2, 3)},
        {Image::rgba(200, 100, 0), Image::rgba(100, 255, 10, 255), Blend::ADD, Image::rgba(255, 255, 10)},
        {Image::rgba(200, 100, 0), Image::rgba(100, 50, 10, 0), Blend::ADD, Image::rgba(200, 100, 0)},
        {Image::rgba(9, 9, 9), Image::rgba(1, 2, 3, 4), Blend::REPLACE, Image::rgba(1, 2, 3, 4)},
        // Over a clear picture the source keeps its own colour and alpha.
        {0, Image::rgba(30, 60, 90, 100), Blend::MIX, Image::rgba(30, 60, 90, 100)},
        // Two half covers make three quarters.
        {Image::rgba(0, 0, 0, 128), Image::rgba(0, 0, 0, 128), Blend::MIX, Image::rgba(0, 0, 0, 192)},
    };
    for (auto& c : cases) EXPECT_EQ(blend_pixel(c.dst, c.src, c.blend), c.expect) << std::hex << c.dst << " " << c.src;
}

TEST(Raster, PolygonFillsExactlyThePixelCentresInside) {
    Image fb(10, 10, 0);
    Vector2 square[] = {{2, 2}, {6, 2}, {6, 5}, {2, 5}};
    fill_polygon(fb, square, Color(1, 1, 1), Paint());
    // The picture starts at 0, so a non-zero pixel is a painted one. The rectangle spans 4 by 3
    // units, hence 12.
    int n = 0;
    for (uint32_t px : fb.pixels) n += px != 0;
    EXPECT_EQ(n, 12);
    EXPECT_NE(fb.get(2, 2), 0u);
    EXPECT_NE(fb.get(5, 4), 0u);
    // The centre of this pixel is at x 6.5, past the edge at 6; the next check does the same for y
    // 5.5 against 5.
    EXPECT_EQ(fb.get(6, 4), 0u);
    EXPECT_EQ(fb.get(5, 5), 0u);
}

TEST(Raster, EffectsReplaceColoursBeforeModulation) {
    Image src = sprite();
    Image fb(8, 8, WHT);
    ColourMap map;
    map.add(RED, Image::rgba(0, 0, 255));
    map.add(YEL, Image::rgba(0, 255, 0, 128));
    EXPECT_EQ(map.map(RED), Image::rgba(0, 0, 255));
    // Lookup goes by colour without alpha, and the source's alpha carries over to an opaque
    // replacement: 100 stays 100.
    EXPECT_EQ(map.map(Image::rgba(220, 40, 40, 100)), Image::rgba(0, 0, 255, 100));
    EXPECT_EQ(map.map(WHT), WHT);
    Paint pal;
    pal.effect.kind = Effect::Kind::PALETTE;
    // The effect holds a pointer, so the map has to outlive the draw.
    pal.effect.map = &map;
    // The default transform leaves the sprite at the origin, so framebuffer and texel coordinates
    // agree in the checks below.
    draw_texture(fb, src, Rect2(0, 0, 8, 8), Rect2(0, 0, 8, 8), Transform2D(), pal);
    EXPECT_EQ(fb.get(1, 1), BLK);                       // not in the map
    EXPECT_EQ(fb.get(2, 1), Image::rgba(0, 0, 255));   // red became blue
    // Green at alpha 128 over white leaves 127 / 255 of the white in red and blue, while green
    // stays 255.
    EXPECT_EQ(fb.get(3, 2), Image::rgba(127, 255, 127)); // yellow became half-covering green

    Image fb2(8, 8, WHT);
    Paint sil;
    sil.effect.kind = Effect::Kind::SILHOUETTE;
    sil.effect.colour = Image::rgba(0, 0, 0, 255);
    sil.modulate = Color(1, 1, 1, 0.5f);
    draw_texture(fb2, src, Rect2(0, 0, 8, 8), Rect2(0, 0, 8, 8), Transform2D(), sil);
    EXPECT_EQ(fb2.get(0, 0), WHT);                       // transparent texel untouched
    EXPECT_EQ(fb2.get(3, 3), Image::rgba(127, 127, 127)); // any colour: half black
}

// A drop shadow: a picture of clear, opaque and soft-edged pixels drawn as a translucent
// silhouette over opaque and translucent ground, at every start column of a run of four and
// with spans of every length, gives each pixel exactly what one blend of its own shade gives.
TEST(Raster, SilhouetteOfEveryPixelMatchesItsOwnBlend) {
    Image src(37, 3);
    // The nine opaque entries in a row hold a complete aligned group of four at any start column.
    // The row term y * 5 shifts the pattern, so the rows meet it at different columns.
    const uint32_t alphas[] = {0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 128, 1, 254, 255, 0, 255};
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            src.set(x, y, Image::rgba(uint8_t(x * 7), uint8_t(y * 50), 90, uint8_t(alphas[(x + y * 5) % 20])));
    const Color shadow = Color::from_rgba8(10, 20, 30, 200);
    const Color mod(1, 0.5f, 1, 0.5f);
    for (int start = 0; start < 4; ++start) {
        // Wider than the furthest reach, 3 + 37 = 40, so there are columns on the right that must
        // stay untouched.
        Image fb(44, 3);
        for (int y = 0; y < fb.height; ++y)
            for (int x = 0; x < fb.width; ++x)
                fb.set(x, y, (x + y) % 9 == 4 ? Image::rgba(200, 100, 50, 120) : Image::rgba(uint8_t(x * 5), 60, 200));
        // The draw overwrites fb, so the expected blend needs this copy of what lay beneath.
        const Image ground = fb;
        Paint sil;
        sil.effect.kind = Effect::Kind::SILHOUETTE;
        sil.effect.colour = shadow.to_rgba8();
        sil.modulate = mod;
        draw_texture(fb, src, Rect2(0, 0, 37, 3), Rect2(0, 0, 37, 3), at(start, 0), sil);
        for (int y = 0; y < fb.height; ++y)
            for (int x = 0; x < fb.width; ++x) {
                uint32_t want = ground.get(x, y);
                if (x >= start && x < start + src.width) {
                    uint32_t a = src.get(x - start, y) >> 24;
                    // The texel's alpha scales the shadow's and is rounded before modulation: 128
                    // * 200 / 255 gives 100, which mod then halves. Merging the two steps could
                    // round differently and miss an exact match.
                    uint32_t shade = Image::rgba(10, 20, 30, uint8_t(std::lround(a * 200 / 255.0)));
                    want = blend_pixel(want, modulate_pixel(shade, mod));
                }
                // ASSERT ends the test at the first mismatch instead of reporting hundreds of
                // pixels.
                ASSERT_EQ(fb.get(x, y), want) << "start " << start << " at " << x << "," << y;
            }
    }
}

TEST(Raster, DegenerateInputDrawsNothingAndDoesNotCrash) {
    Image fb(16, 16, BG);
    Image before = fb;
    Image s = sprite();
    Paint p;
    double nan = std::nan("");
    // Both axes are zero, so the transform has no inverse to lead from pixels back to texels.
    draw_texture(fb, s, Rect2(0, 0, 8, 8), Rect2(0, 0, 8, 8), Transform2D({0, 0}, {0, 0}, {0, 0}), p);
    draw_texture(fb, s, Rect2(0, 0, 8, 8), Rect2(0, 0, 8, 8), at(nan, 3), p);
    draw_texture(fb, s, Rect2(100, 100, 8, 8), Rect2(0, 0, 8, 8), at(0, 0), p);  // region outside
    draw_texture(fb, Image(), Rect2(0, 0, 8, 8), Rect2(0, 0, 8, 8), at(0, 0), p);
    draw_texture(fb, s, Rect2(0, 0, 8, 8), Rect2(0, 0, 8, 8), at(1e300, -1e300, 0, {1e300, 1e300}), p);
    Vector2 bad[] = {{nan, 0}, {4, 4}, {0, 4}};
    fill_polygon(fb, bad, Color(1, 0, 0), p);
    // This line would pass through the picture near y 2.5, yet the comparison below expects no
    // pixel from it: ends this far away count as degenerate.
    draw_line(fb, {-1e12, 0}, {1e12, 5}, Color(1, 0, 0), 1, p);
    fill_rect(fb, Rect2i(-100, -100, 50, 50), Color(1, 0, 0), p);
    // One comparison covers all the calls above, so a failure does not tell which of them drew.
    EXPECT_EQ(fb, before);
    // A region larger than the image is limited to it.
    draw_texture(fb, s, Rect2(-4, -4, 16, 16), Rect2(0, 0, 16, 16), at(0, 0), p);
    // The region maps one to one from -4, so pixel (0, 0) falls on texel (-4, -4), outside the
    // sprite, and pixel (6, 5) on texel (2, 1).
    EXPECT_EQ(fb.get(0, 0), BG);
    EXPECT_EQ(fb.get(6, 5), s.get(2, 1));
}
