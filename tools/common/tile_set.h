// The classic tile set: 512 tiles of 8x8 two-bit pixels, written in text as named blocks, encoded in
// the planar pattern format and wrapped into the iNES image the ROM verifier accepts.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "source_text.h"

namespace kestrin::gfx {

constexpr int TILE_COUNT = 512;
constexpr size_t CHR_SIZE = TILE_COUNT * 16;  // 8 KiB
constexpr size_t PRG_SIZE = 32768;
constexpr size_t INES_SIZE = 16 + PRG_SIZE + CHR_SIZE;  // 40,976 bytes

using Tile = std::array<uint8_t, 64>;  // pixel values 0..3, row-major

// A named rectangle of tiles, numbered row by row from `first`.
struct TileBlock {
    std::string name;
    int first = 0;
    int columns = 1, rows = 1;
    std::string file;
    int line = 0;
    // Tile number of the tile at (column, row) of the block.
    int tile_at(int column, int row) const { return first + row * columns + column; }
};

// Tiles read from any number of sources. A source holds blocks:
//   @ <first tile> <columns>x<rows> [name]
// followed by rows*8 pixel rows of columns*8 characters: '.' or '0' for 0, '1', '2', '3'.
class TileSet {
public:
    TileSet();
    // Adds the blocks of one source; fails with the file and line on a wrong row length, an unknown
    // pixel character, a tile number outside 0..511, a tile defined twice or a repeated name.
    void add_source(const SourceText& src);

    const Tile& tile(int n) const { return tiles_[size_t(n)]; }
    bool defined(int n) const { return defined_[size_t(n)]; }
    int defined_count() const;
    const std::map<std::string, TileBlock>& blocks() const { return blocks_; }
    // The named block, or null.
    const TileBlock* find(const std::string& name) const;

    // The 8 KiB pattern bank: tile n at 16*n, plane 0 rows then plane 1 rows, leftmost pixel in bit 7.
    std::string encode_chr() const;

private:
    std::vector<Tile> tiles_;
    std::vector<bool> defined_;
    std::map<std::string, TileBlock> blocks_;
};

// The iNES image: header "NES\x1a", 2 PRG units, 1 CHR unit, then PRG and the given CHR bank.
// The PRG holds a program that idles forever, with every vector pointing at it.
std::string build_ines(const std::string& chr);

// The digest the ROM verifier compares: SHA-256 (lowercase hex) of the Base64 text of the first
// 40,960 bytes after the 16-byte header.
std::string rom_digest(const std::string& rom_bytes);

// Standard Base64 with padding.
std::string base64_encode(const std::string& bytes);

}  // namespace kestrin::gfx
