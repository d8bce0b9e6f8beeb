// Font: what labels and draw_string need of a typeface. BMFont files and the swappable font
// wrapper implement it (bmfont.h).
#pragma once

#include <string_view>

#include "engine/core/object.h"

namespace eng {

class Canvas;

class Font : public Resource {
    ENG_CLASS(Font, Resource)
public:
    // Distance between two lines, in pixels.
    virtual int get_height() const { return 0; }
    // Distance from the top of a line to its baseline.
    virtual int get_ascent() const { return 0; }
    // Width of the text on one line (no wrapping), in pixels.
    virtual double get_string_width(std::string_view /*text*/) const { return 0.0; }
    // Whether the font has a glyph for the character (a Unicode code point).
    virtual bool has_char(uint32_t /*codepoint*/) const { return false; }
    // Draws one line of text with the baseline's left end at position.
    virtual void draw_string(Canvas& /*canvas*/, const Vector2& /*position*/, std::string_view /*text*/,
                             const Color& /*modulate*/) const {}
};

// Decodes the next UTF-8 code point of text at i (advancing i); invalid bytes give U+FFFD.
uint32_t next_codepoint(std::string_view text, size_t& i);

}  // namespace eng
