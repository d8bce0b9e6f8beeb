// Template sheets: a text description of where classic tiles go in a sheet (palette blocks, tile
// positions, palettes, flips) plus pixels of its own, turned into the template picture (classic
// areas pure green), the sheet tile map document the generator reads, and the sprite list.
#pragma once

#include <string>
#include <vector>

#include "image.h"
#include "source_text.h"
#include "tile_set.h"

namespace kestrin::gfx {

struct SheetTile {
    int x = 0, y = 0;  // top-left pixel within a block
    int index = 0;
    bool flip_h = false, flip_v = false;
    std::string palette;  // empty: the sheet's palette base
};

struct PaletteGroup {
    std::string name;              // palette file in the group "Default"
    std::vector<std::string> ids;  // one block per id
};

// Description lines (any order, "tile"/"sprite"/"pixels" repeatable):
//   sheet <packaged path under Assets/Sprites, ending in .png>
//   block <w> <h>                 size of one palette block (default 16 16)
//   columns <n>                   blocks per row (default 4)
//   palette_base <name>           default palette name (default Tile)
//   palettes <name> <id>...       one block per id (repeat for more palette names)
//   size <w> <h>                  picture size (default: the grid of blocks)
//   tile <x> <y> <n> [h] [v] [palette=<name>]
//   sprite <x> <y> <block name> [h] [v] [palette=<name>]   every tile of a named block that has ink
//   key <c> <colour>              legend for pixels
//   pixels <x> <y>                rows of legend characters, then "end"
struct Sheet {
    std::string path;
    int block_w = 16, block_h = 16;
    int columns = 4;
    std::string palette_base = "Tile";
    std::vector<PaletteGroup> palettes;
    int width = 0, height = 0;
    std::vector<SheetTile> tiles;
    struct Overlay {
        int x, y;
        Image pixels;
    };
    std::vector<Overlay> overlays;

    // Parses a description; `tiles` resolves sprite names. Fails with file and line on any mistake.
    static Sheet parse(const SourceText& src, const TileSet& tiles, const MasterPalette* master);

    // The number of palette blocks drawn (the longest id list).
    int block_count() const;
    // The template picture: transparent, pure green under every tile in every block, then the
    // sheet's own pixels.
    Image template_image() const;
    // The sheet tile map document (compact JSON, members sorted, values in the typed notation).
    std::string tile_map_json() const;
    // Resources/AssetRipper/Sprites/<rel>.json for Assets/Sprites/<rel>.png.
    std::string tile_map_path() const;
};

// {"sprites": [paths]} written as tab-indented JSON.
std::string sprite_list_json(const std::vector<std::string>& paths);

}  // namespace kestrin::gfx
