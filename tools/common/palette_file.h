// Palette files: for each palette id, the four colours of pixel values 0 to 3.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "image.h"
#include "source_text.h"

namespace kestrin::gfx {

struct PaletteEntry {
    std::string id;
    std::array<Rgba, 4> colours;
};

// Lines "<id> <colour 0> <colour 1> <colour 2> <colour 3>", colours named in the master palette.
std::vector<PaletteEntry> parse_palette_file(const SourceText& src, const MasterPalette& master);
// {"palettes": {id: [colour texts]}} in source order, tab-indented.
std::string palette_json(const std::vector<PaletteEntry>& entries);

}  // namespace kestrin::gfx
