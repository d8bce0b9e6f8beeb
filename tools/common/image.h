// RGBA pictures for the content tools: colours, a master palette of named colours, legends that map
// source characters to colours, and PNG output.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "source_text.h"

namespace kestrin::gfx {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

constexpr Rgba GREEN_KEY{0, 255, 0, 255};

// "#RRGGBB" or "#RRGGBBAA" (either case); empty when the text is not one.
std::optional<Rgba> parse_hex_colour(const std::string& text);
// "#RRGGBB" for opaque colours, else "#RRGGBBAA"; upper-case digits.
std::string colour_text(Rgba c);

// The named colours every palette and picture chooses from ("transparent" is always known).
class MasterPalette {
public:
    // Lines "<name> #RRGGBB"; comments and blank lines allowed.
    static MasterPalette parse(const SourceText& src);
    // A colour name, "transparent", or a hexadecimal colour; empty when unknown.
    std::optional<Rgba> find(const std::string& word) const;
    size_t size() const { return colours_.size(); }

private:
    std::map<std::string, Rgba> colours_;
};

struct Image {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;

    Image() = default;
    Image(int w, int h, Rgba fill = {}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    Rgba& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgba& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Copies src with its top-left at (x, y), clipped; transparent source pixels are skipped.
    void blit(const Image& src, int x, int y);
};

// PNG bytes of an image (stb_image_write); the same pixels always give the same bytes.
std::string encode_png(const Image& img);
// Decodes PNG bytes to RGBA; throws naming `what` on failure.
Image decode_png(const std::string& bytes, const std::string& what);

// A legend: one source character per colour. Lines "key <char> <colour>" in a source.
class Legend {
public:
    void set(char key, Rgba colour) { keys_[key] = colour; }
    bool has(char key) const { return keys_.count(key) != 0; }
    Rgba get(char key) const { return keys_.at(key); }
    bool empty() const { return keys_.empty(); }
    // Parses the words after "key"; fails at the line on a bad or unknown colour.
    void add_from_words(const SourceText& src, int line, const std::vector<std::string>& words,
                        const MasterPalette* master);

private:
    std::map<char, Rgba> keys_;
};

// Reads the pixel rows that follow index `i` of src's lines up to a line "end"; every row must be
// `width` characters of the legend (width -1: the first row sets it). Advances i past "end".
Image read_pixel_rows(const SourceText& src, size_t& i, const Legend& legend, int width = -1);

}  // namespace kestrin::gfx
