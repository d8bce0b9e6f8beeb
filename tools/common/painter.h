// Paints classic tiles from a CHR bank into template sheets exactly as the game's base-pack
// generator does, so that the contact sheet and the tests see what players will see.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "image.h"

namespace kestrin::gfx {

using Palette4 = std::array<Rgba, 4>;

// Transparent, dim grey, white, dark grey: the colours used where a palette id is missing.
extern const Palette4 PREVIEW_PALETTE;

// Pixel values (0..3) of tile n of a CHR bank, row-major; all zero past the end of the bank.
std::array<uint8_t, 64> decode_tile(const std::string& chr, int n);

// Paints tile n at (x, y) with the flips; with chroma_key only pure green pixels change.
void draw_tile(Image& img, const std::string& chr, int n, int x, int y, const Palette4& palette, bool flip_h,
               bool flip_v, bool chroma_key);

// Palette lookup: the "palettes" object of a palette file by palette name.
using PaletteSource = std::function<std::map<std::string, Palette4>(const std::string& palette_name)>;

// Paints one template sheet from its tile map document (JSON text); throws on a malformed map.
void paste_sprite(Image& img, const std::string& chr, const std::string& tile_map_json,
                  const PaletteSource& palettes);

// Reads the "palettes" object of a palette file's JSON text.
std::map<std::string, Palette4> parse_palette_json(const std::string& json_text);

}  // namespace kestrin::gfx
