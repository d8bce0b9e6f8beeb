// Glyphs taken from an outline font drawn on a pixel grid (an 8-pixel bitmap font shipped as
// TrueType): each outline is rendered at its own pixel size and read back as whole pixels, so
// the picture is the font's own pixels, not a smoothed copy.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "bitmap_font.h"

namespace kestrin::gfx {

// Adds to `font` a glyph for every character of `wanted` that it can neither draw nor alias,
// rendered from the TrueType bytes `ttf` at `pixel_size` pixels per em with its baseline on the
// font's base row. Returns the characters the outline font does not have either.
std::vector<char32_t> fill_from_outline_font(BitmapFont& font, const std::string& ttf, int pixel_size,
                                             const std::set<char32_t>& wanted);

// Every character of UTF-8 text that a label could draw (no control characters, no space).
std::set<char32_t> drawn_characters(const std::string& text);

}  // namespace kestrin::gfx
