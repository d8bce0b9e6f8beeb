// The classic tile set text -> pattern bank bytes, the iNES image, the verifier digest, bad input.
#include <gtest/gtest.h>

#include "tile_set.h"

using namespace kestrin::gfx;

namespace {
// In each 16-character row the first 8 characters belong to tile 1 and the last 8 to tile 2; a dot
// is value 0.
std::string two_tiles() {
    return "# two tiles side by side\n"
           "@ 1 2x1 pair\n"
           "3.......12......\n"
           ".3.......2......\n"
           "..3.......1.....\n"
           "...3.......3....\n"
           "....3...........\n"
           ".....3..........\n"
           "......3.........\n"
           ".......311111111\n";
}
}  // namespace

TEST(ContentTileSet, TwoTileTextGivesExactPlanarBytes) {
    TileSet set;
    set.add_source(SourceText("pair.chr", two_tiles()));
    std::string chr = set.encode_chr();
    // The bank has a fixed size of 512 tiles at 16 bytes each, however few are defined.
    ASSERT_EQ(chr.size(), 8192u);
    // Tile 0 is untouched.
    EXPECT_EQ(chr.substr(0, 16), std::string(16, '\0'));
    // Tile 1: a diagonal of value 3 sets both planes.
    const unsigned char tile1[16] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01,
                                     0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    // Tile 2: row 0 "12......", row 1 ".2......", row 2 "..1.....", row 3 "...3....", row 7 all 1.
    const unsigned char tile2[16] = {0x80, 0x00, 0x20, 0x10, 0x00, 0x00, 0x00, 0xFF,
                                     0x40, 0x40, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00};
    // Bytes 0 to 7 of a tile hold the low bit of its pixels, one byte per row, and bytes 8 to 15
    // the high bit, with the leftmost pixel in bit 7. Row 0 of tile 2, "12......", therefore gives
    // 0x80 in byte 0 and 0x40 in byte 8.
    for (int k = 0; k < 16; ++k) {
        // Without the cast a signed char would turn 0x80 into -128 and the comparison would fail.
        EXPECT_EQ(uint8_t(chr[size_t(16 + k)]), tile1[k]) << "tile 1 byte " << k;
        EXPECT_EQ(uint8_t(chr[size_t(32 + k)]), tile2[k]) << "tile 2 byte " << k;
    }
    // Tiles 0 to 2 take 3 * 16 = 48 bytes, and the undefined rest must be zero.
    EXPECT_EQ(chr.substr(48), std::string(8192 - 48, '\0'));
    ASSERT_NE(set.find("pair"), nullptr);
    EXPECT_EQ(set.find("pair")->tile_at(1, 0), 2);
    EXPECT_EQ(set.defined_count(), 2);
}

TEST(ContentTileSet, BlocksNumberTheirTilesRowByRow) {
    std::string src = "@ 10 2x2 quad\n";
    // The four quarters are filled with 1, 2, 3 and dots, so each tile's value tells which quarter
    // it was cut from.
    for (int y = 0; y < 16; ++y)
        src += std::string(8, y < 8 ? '1' : '3') + std::string(8, y < 8 ? '2' : '.') + "\n";
    TileSet set;
    set.add_source(SourceText("quad.chr", src));
    EXPECT_EQ(set.tile(10)[0], 1);
    EXPECT_EQ(set.tile(11)[0], 2);
    // Pixels are stored row by row, so index 63 is the bottom-right one.
    EXPECT_EQ(set.tile(12)[63], 3);
    EXPECT_EQ(set.tile(13)[63], 0);
    // Tile 13 is blank yet counts as defined because the block covers it; 14 is the first index
    // past the block.
    EXPECT_TRUE(set.defined(13));
    EXPECT_FALSE(set.defined(14));
}

TEST(ContentTileSet, InesImageHasHeaderProgramAndBank) {
    TileSet set;
    set.add_source(SourceText("pair.chr", two_tiles()));
    std::string chr = set.encode_chr();
    std::string rom = build_ines(chr);
    // 16 header bytes, 32768 of program and 8192 of pattern bank add up to 40976.
    ASSERT_EQ(rom.size(), 40976u);
    EXPECT_EQ(rom.substr(0, 4), std::string("NES\x1a"));
    // The iNES header counts program in 16 KiB units and pattern data in 8 KiB units, hence 2 and
    // 1.
    EXPECT_EQ(rom[4], 2);
    EXPECT_EQ(rom[5], 1);
    EXPECT_EQ(rom.substr(6, 10), std::string(10, '\0'));
    EXPECT_EQ(rom.substr(16 + 32768), chr);
    // Reset vector at $FFFC points at the program start $8000.
    EXPECT_EQ(uint8_t(rom[16 + 32768 - 4]), 0x00);
    // The 6502 stores addresses low byte first, so $8000 appears as 0x00, 0x80. The program fills
    // $8000 to $FFFF, which puts $FFFC four bytes before its end.
    EXPECT_EQ(uint8_t(rom[16 + 32768 - 3]), 0x80);
    EXPECT_THROW(build_ines("short"), std::runtime_error);
}

TEST(ContentTileSet, DigestIsSha256OfBase64AfterHeader) {
    std::string header(16, 'H');
    // Known vector: Base64 of "Ma" is "TWE=" (padding counts).
    EXPECT_EQ(rom_digest(header + "Ma"), "148a844d5748f0b1ffc0676b673dd504b24a4447a8c07eafb97b9f180a5b1a2f");
    EXPECT_EQ(base64_encode("Man"), "TWFu");
    // Only the first 40,960 bytes after the header count.
    std::string body(40960, '\x5a');
    EXPECT_EQ(rom_digest(header + body), rom_digest(header + body + "trailing bytes"));
    // The right-hand body differs from the left one in its final byte alone, so this shows that
    // byte 40,960 still counts.
    EXPECT_NE(rom_digest(header + body), rom_digest(std::string(16, '\0') + body.substr(1) + "x"));
    // The header itself never counts.
    EXPECT_EQ(rom_digest(header + body), rom_digest(std::string(16, '\0') + body));
}

TEST(ContentTileSet, BadSourcesNameFileAndLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // Repeats a row n times, so a case can put its bad line at a known line number.
    auto rows = [](int n, const std::string& row) {
        std::string s;
        for (int i = 0; i < n; ++i) s += row + "\n";
        return s;
    };
    const Case cases[] = {
        {"wrong row length", "@ 0 1x1\n" + rows(2, "........") + ".......\n" + rows(5, "........"),
         "bad.chr:4: row is 7 pixels long, expected 8"},
        {"unknown character", "@ 0 1x1\n" + rows(5, "........") + "...x....\n" + rows(2, "........"),
         "bad.chr:7: unknown palette character 'x' at column 4"},
        {"index past the bank", "# end of bank\n@ 511 2x1\n" + rows(8, "................"),
         "bad.chr:2: tile index 512 outside 0..511"},
        {"tile index 512", "@ 512 1x1\n" + rows(8, "........"), "bad.chr:1: tile index 512 outside 0..511"},
        {"tile defined twice", "@ 3 1x1\n" + rows(8, "........") + "@ 3 1x1\n" + rows(8, "........"),
         "bad.chr:10: tile 3 is defined twice"},
        {"too few rows", "@ 0 1x1\n" + rows(3, "........") + "@ 1 1x1\n",
         "bad.chr:5: block needs 8 pixel rows, found 3"},
        {"bad header", "tile 0\n", "bad.chr:1: expected a block header"},
    };
    for (const Case& c : cases) {
        // A fresh set for each case keeps tiles from an earlier one from causing a duplicate
        // error.
        TileSet set;
        try {
            set.add_source(SourceText("bad.chr", c.text));
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}
