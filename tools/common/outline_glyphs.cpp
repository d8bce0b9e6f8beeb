/*
 * Fills the gaps of a BitmapFont with glyphs rendered from a TrueType font. drawn_characters turns
 * label text into a set of code points, the form in which fill_from_outline_font takes its wanted
 * characters. That function renders what the font does not cover through stb_truetype and hands
 * back, in code point order, what it could not find.
 */
#include "outline_glyphs.h"

#include <stdexcept>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace kestrin::gfx {

std::vector<char32_t> fill_from_outline_font(BitmapFont& font, const std::string& ttf, int pixel_size,
                                             const std::set<char32_t>& wanted) {
    const auto* data = reinterpret_cast<const unsigned char*>(ttf.data());
    stbtt_fontinfo info;
    if (ttf.empty() || stbtt_GetFontOffsetForIndex(data, 0) < 0 ||
        !stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)))
        throw std::runtime_error("not a TrueType font");
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, float(pixel_size));
    std::vector<char32_t> missing;
    for (char32_t c : wanted) {
        // An aliased character must be skipped too, since add_glyph would erase its alias.
        if (font.glyphs().count(c) || font.aliases().count(c)) continue;
        const int index = stbtt_FindGlyphIndex(&info, int(c));
        // Index 0 means that the outline font has no glyph for the character.
        if (index == 0) {
            missing.push_back(c);
            continue;
        }
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
        Glyph g;
        g.advance = int(advance * scale + 0.5f);
        // The picture spans the whole advance and line height, so yoffset stays 0 and ink outside
        // that cell is cut off.
        g.pixels = Image(g.advance, font.height());
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The box is relative to the baseline with y growing downwards. With base 7, y0 = -7 puts
        // the top row at py = 0.
        stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            std::vector<unsigned char> cover(size_t(w) * size_t(h));
            stbtt_MakeGlyphBitmap(&info, cover.data(), w, h, w, scale, scale, index);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // A pixel of the grid is either covered or not; half coverage is the threshold.
                    const int px = x0 + x, py = font.base() + y0 + y;
                    if (cover[size_t(y) * size_t(w) + size_t(x)] >= 128 && g.pixels.contains(px, py))
                        g.pixels.at(px, py) = Rgba{255, 255, 255, 255};
                }
        }
        font.add_glyph(c, std::move(g));
    }
    return missing;
}

std::set<char32_t> drawn_characters(const std::string& text) {
    std::vector<char32_t> cps;
    if (!decode_utf8(text, cps)) throw std::runtime_error("text is not UTF-8");
    std::set<char32_t> out;
    for (char32_t c : cps)
        if (c > 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) out.insert(c);
    return out;
}

}  // namespace kestrin::gfx
