// Pixel fonts written as text, turned into a BMFont text description and its page picture.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "image.h"
#include "source_text.h"

namespace kestrin::gfx {

struct Glyph {
    Image pixels;      // may be empty (width 0) for a glyph with no ink, like the space
    int yoffset = 0;   // rows above (negative) or below the line top
    int advance = -1;  // -1: width + the font's spacing
};

// Font source lines:
//   face <name>  height <rows>  base <rows>  spacing <px>  space <advance>
//   key <c> <colour>                          legend of the glyph rows
//   glyph <char or U+XXXX> [advance=<px>]     rows of the legend, then "end"
//   mark <name> above|below                   an accent mark: rows, then "end"
//   compose <char> <base char> <mark>...      a glyph made of a base and marks (1 px apart)
//   alias <chars> <chars>                     each char of the first list draws the one of the second
// Several sources may be added; later glyphs and settings replace earlier ones.
class BitmapFont {
public:
    void add_source(const SourceText& src);

    // The page picture: glyphs packed in code point order, 1 px apart, `page_width` wide.
    Image page(int page_width = 128) const;
    // The BMFont text description naming `page_file` as its only page.
    std::string fnt_text(const std::string& page_file, int page_width = 128) const;

    const std::map<char32_t, Glyph>& glyphs() const { return glyphs_; }
    // Adds or replaces the glyph of c (it no longer draws another character).
    void add_glyph(char32_t c, Glyph g) {
        glyphs_[c] = std::move(g);
        aliases_.erase(c);
    }
    int height() const { return height_; }
    int base() const { return base_; }
    const std::map<char32_t, char32_t>& aliases() const { return aliases_; }

private:
    struct Placed {
        int x, y;
    };
    std::map<char32_t, Placed> layout(int page_width, int& page_height) const;

    std::string face_ = "Font";
    int height_ = 8, base_ = 7, spacing_ = 1, space_ = 4;
    std::map<char32_t, Glyph> glyphs_;
    std::map<char32_t, char32_t> aliases_;
    struct Mark {
        Image pixels;
        bool above = true;
    };
    std::map<std::string, Mark> marks_;
};

}  // namespace kestrin::gfx
