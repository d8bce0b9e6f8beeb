// Tile decoding and painting: the two-plane tile format, flips, chroma keying, clipping and the
// block layout of a sheet tile map.
#include <gtest/gtest.h>

#include <memory>

#include "assets/resource_generator.h"
#include "engine/io/json.h"
#include "engine/testing/harness.h"
#include "rom_fixture.h"

using namespace eng;
using kestrin::AssetRipper;
using kestrin::ResourceGenerator;

namespace {

// Canvases start out filled with the colour that chroma keying replaces, so a tile can paint
// anywhere on them. No colour in P equals it, so a pixel still green afterwards was not painted.
constexpr uint32_t GREEN = Image::rgba(0, 255, 0);
// Four easily told apart colours for pixel values 0 to 3.
constexpr AssetRipper::Palette P = {Image::rgba(10, 0, 0), Image::rgba(20, 0, 0), Image::rgba(30, 0, 0),
                                    Image::rgba(40, 0, 0)};

// An asymmetric test tile, one character per pixel value.
const char* const PATTERN[8] = {"12300000", "10000000", "00000000", "00000000",
                                "00000000", "00000000", "00000002", "00000033"};

// The 16 CHR bytes of a tile drawn as 8 rows of '0'-'3'.
std::string encode_tile(const char* const rows[8]) {
    // Bytes 0 to 7 hold the low bit of each row's pixels and bytes 8 to 15 the high bit, leftmost
    // pixel in the top bit. Row "12300000" has its low bit set at x 0 and 2, giving 0xA0 in byte
    // 0, and its high bit at x 1 and 2, giving 0x60 in byte 8.
    std::string t(16, '\0');
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int v = rows[y][x] - '0';
            // The cast to uint8_t keeps a byte with its top bit set from being sign-extended where
            // char is signed.
            if (v & 1) t[size_t(y)] = char(uint8_t(t[size_t(y)]) | (0x80 >> x));
            if (v & 2) t[size_t(8 + y)] = char(uint8_t(t[size_t(8 + y)]) | (0x80 >> x));
        }
    return t;
}

// A bank whose tile 1 is PATTERN and tile 2 is solid value 3; the rest is empty.
std::unique_ptr<ResourceGenerator> ripper_with_pattern() {
    auto r = std::make_unique<ResourceGenerator>();
    r->chr_rom.assign(AssetRipper::CHR_SIZE, '\0');
    // A tile takes 16 bytes, so tile n starts at byte 16 * n: tile 1 at 16 and tile 2 at 32.
    // Replacing exactly 16 bytes keeps the bank at its full size.
    r->chr_rom.replace(16, 16, encode_tile(PATTERN));
    const char* const solid[8] = {"33333333", "33333333", "33333333", "33333333",
                                  "33333333", "33333333", "33333333", "33333333"};
    r->chr_rom.replace(32, 16, encode_tile(solid));
    return r;
}

TEST(TileDecoding, CombineBytesAndReverseBits) {
    struct Combine {
        uint8_t p0, p1;
        std::array<uint8_t, 8> px;
    };
    const Combine combos[] = {
        {0x00, 0x00, {0, 0, 0, 0, 0, 0, 0, 0}}, {0xFF, 0x00, {1, 1, 1, 1, 1, 1, 1, 1}},
        {0x00, 0xFF, {2, 2, 2, 2, 2, 2, 2, 2}}, {0xFF, 0xFF, {3, 3, 3, 3, 3, 3, 3, 3}},
        {0x80, 0x01, {1, 0, 0, 0, 0, 0, 0, 2}}, {0xA5, 0x3C, {1, 0, 3, 2, 2, 3, 0, 1}},
    };
    // Each pixel is its p0 bit plus twice its p1 bit, from the top bit down. For 0xA5 (10100101)
    // and 0x3C (00111100) the third pixel has both bits set and becomes 3, while the fourth has
    // only the p1 bit and becomes 2.
    for (const Combine& c : combos) EXPECT_EQ(AssetRipper::combine_bytes(c.p0, c.p1), c.px) << int(c.p0);
    const std::pair<uint8_t, uint8_t> reversals[] = {{0x00, 0x00}, {0xFF, 0xFF}, {0x01, 0x80}, {0xF0, 0x0F},
                                                     {0x12, 0x48}, {0xA5, 0xA5}, {0xC1, 0x83}};
    // Reversing twice gives the byte back, so each pair is checked in both directions: 0x12
    // (00010010) becomes 0x48 (01001000) and returns.
    for (auto [in, out] : reversals) {
        EXPECT_EQ(AssetRipper::reverse_bits(in), out) << int(in);
        EXPECT_EQ(AssetRipper::reverse_bits(out), in) << int(out);
    }
}

TEST(TileDecoding, LoadTileReadsPlanesAndStaysInsideTheBank) {
    auto r = ripper_with_pattern();
    auto rows = r->load_tile(1);
    EXPECT_EQ(rows[0], (AssetRipper::TileRow{0xA0, 0x60}));  // "12300000"
    EXPECT_EQ(rows[7], (AssetRipper::TileRow{0x03, 0x03}));  // "00000033"
    // The bank holds 512 tiles, so 511 is the last valid number. Numbers on either side of the
    // range must give eight empty rows instead of a read outside the string.
    for (int n : {-1, 512, 100000}) EXPECT_EQ(r->load_tile(n), (std::array<AssetRipper::TileRow, 8>{})) << n;
    // Tile 1 spans bytes 16 to 31, so only four of its bytes remain. The result has to be wholly
    // empty; a partly decoded tile would still show 0xA0 in the first row.
    r->chr_rom.resize(20);  // a bank cut inside tile 1
    EXPECT_EQ(r->load_tile(1), (std::array<AssetRipper::TileRow, 8>{}));
}

TEST(TileDecoding, ChrBankComesFromItsFixedPlaceNotFromTheHeader) {
    std::string rom = rom_test::classic_rom();
    ASSERT_EQ(rom.size(), 40976u);
    const std::string bank = rom.substr(16 + 32768, 8192);
    // Byte 4 of the header counts 16 KB program units, and 2 is the value that matches the 32768
    // bytes used here. The other values would move the bank if the header were believed, yet the
    // same 8192 bytes must come out. The 64 bytes added at the end must not matter either.
    for (int prg_units : {2, 0, 1, 255}) {
        std::string crafted = rom + std::string(64, 'x');
        crafted[4] = char(prg_units);
        AssetRipper r;
        EXPECT_TRUE(r.set_rom(crafted)) << prg_units;
        EXPECT_EQ(r.chr_rom, bank) << prg_units;
        EXPECT_EQ(r.prg_rom_size, 32768);
    }
    AssetRipper shorter;
    EXPECT_FALSE(shorter.set_rom(rom.substr(0, 40000)));
    // set_rom reports failure for a short image but still keeps what there is of the bank: 40000 -
    // 16 - 32768 = 7216 bytes instead of 8192. The return value, not a non-empty chr_rom,
    // therefore tells whether the image is complete.
    EXPECT_EQ(shorter.chr_rom.size(), 40000u - 16 - 32768);
}

TEST(TilePainting, FlipsMirrorAndRotate) {
    auto r = ripper_with_pattern();
    struct Case {
        bool h, v;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        // A fresh canvas for each case keeps pixels of an earlier orientation from hiding one that
        // was not drawn.
        Image img(8, 8, GREEN);
        ASSERT_TRUE(r->draw_tile(false, img, 1, {0, 0}, P, c.h, c.v));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // A flip is checked by looking up the source pixel: the 1 in the pattern's top
                // left corner shows at (7, 0) with flip_h, at (0, 7) with flip_v and at (7, 7)
                // with both, which is a half turn.
                int sx = c.h ? 7 - x : x, sy = c.v ? 7 - y : y;
                EXPECT_EQ(img.get(x, y), P[size_t(PATTERN[sy][sx] - '0')])
                    << "flip_h " << c.h << " flip_v " << c.v << " at " << x << "," << y;
            }
    }
}

TEST(TilePainting, ChromaKeyChangesOnlyOpaquePureGreen) {
    auto r = ripper_with_pattern();
    // Each value differs from the key in a single channel or in more, alpha included, so a
    // comparison that ignores alpha or allows a tolerance would fail here.
    const uint32_t near_greens[] = {Image::rgba(0, 254, 0),  Image::rgba(1, 255, 0),
                                    Image::rgba(0, 255, 1),  Image::rgba(0, 255, 0, 254),
                                    Image::rgba(0, 0, 0, 0), Image::rgba(0, 255, 0, 0)};
    Image img(8, 8, GREEN);
    for (int i = 0; i < 6; ++i) img.set(i, 2, near_greens[i]);  // row 2 of the tile is all value 0
    img.set(7, 7, Image::rgba(255, 255, 255));                  // a value-3 pixel not green
    // Both copies are taken before any drawing, so the two calls start from the same pixels and
    // differ only in the keying flag.
    Image with_key = img, without_key = img;
    r->draw_tile(true, with_key, 1, {0, 0}, P);
    r->draw_tile(false, without_key, 1, {0, 0}, P);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(with_key.get(i, 2), near_greens[i]) << i;  // not pure green: untouched
        EXPECT_EQ(without_key.get(i, 2), P[0]) << i;         // chroma keying off: painted
    }
    EXPECT_EQ(with_key.get(7, 7), Image::rgba(255, 255, 255));
    EXPECT_EQ(with_key.get(6, 7), P[3]);
    EXPECT_EQ(with_key.get(7, 2), P[0]);  // value 0 on green takes palette colour 0
    EXPECT_EQ(with_key.get(0, 0), P[1]);
}

TEST(TilePainting, ClipsAtTheEdgesAndSkipsBadTileNumbers) {
    auto r = ripper_with_pattern();
    Image img(10, 10, GREEN);
    // The tile covers x 6 to 13 and y -5 to 2. On a 10 by 10 image that leaves x 6 to 9 and y 0 to
    // 2, twelve pixels.
    r->draw_tile(true, img, 2, {6, -5}, P);  // solid tile hanging over the top right corner
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(img.get(x, y), (x >= 6 && y <= 2) ? P[3] : GREEN) << x << "," << y;
    Image far(4, 4, GREEN);
    // Adding the tile width to this x gives 2147483648, one more than a 32-bit int can hold, so
    // clipping must not form the tile's far edge in plain int arithmetic.
    r->draw_tile(true, far, 2, {2147483640, -2147483647}, P);  // nowhere near: nothing, no overflow
    EXPECT_EQ(far, Image(4, 4, GREEN));
    rom_test::Game game;  // records warnings
    for (int n : {-1, 512, 4096}) {
        EXPECT_FALSE(r->draw_tile(true, far, n, {0, 0}, P)) << n;
        EXPECT_TRUE(game.h.logged("tile " + std::to_string(n) + " is outside the tile bank")) << n;
    }
    EXPECT_EQ(far, Image(4, 4, GREEN));
}

// A sheet tile map as the tool writes it: JSON texts in the typed value notation.
Dictionary tile_map(const std::string& columns, const std::string& size, const std::string& palettes,
                    const std::string& tiles) {
    // Apart from palette_base, which is a bare name, the members are texts that paste_sprite
    // parses itself. That lets a test pass broken text for one member and see how that member is
    // handled.
    Dictionary d;
    d.set("columns", columns);
    d.set("palette_base", "Tile");
    d.set("palettes", palettes);
    d.set("sheet_size", size);
    d.set("tiles", tiles);
    return d;
}

TEST(SheetPainting, BlocksFollowColumnsAndAMissingIdUsesThePreviewPalette) {
    rom_test::Game game;  // the packaged palette files
    auto r = ripper_with_pattern();
    const auto tile = AssetRipper::read_palettes("Tile");
    // paste_sprite falls back to the preview palette for an unknown id, so the ids expected to be
    // found are confirmed first.
    ASSERT_TRUE(tile.count("Overworld") && tile.count("Underground"));
    Image img(32, 32, GREEN);
    ASSERT_TRUE(
        r->paste_sprite(img,
                        tile_map("2", "Vector2i(16, 16)", "[\"Overworld\", \"Underground\", \"NoSuchId\"]",
                                 "{Vector2i(0, 0): {\"index\": 2}, Vector2i(8, 8): {\"index\": 1, "
                                 "\"flip_h\": true}}"),
                        "test map"));
    struct Block {
        int x, y;
        AssetRipper::Palette palette;
    };
    // There is one block per palette id, laid out row by row. With 2 columns of 16 by 16 blocks,
    // id 2 goes to column 0, row 1, which is pixel (0, 16).
    const Block blocks[] = {
        {0, 0, tile.at("Overworld")}, {16, 0, tile.at("Underground")}, {0, 16, AssetRipper::PREVIEW_PALETTE}};
    for (const Block& b : blocks) {
        SCOPED_TRACE(std::to_string(b.x) + "," + std::to_string(b.y));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(img.get(b.x + x, b.y + y), b.palette[3]);  // the solid tile
                EXPECT_EQ(img.get(b.x + 8 + x, b.y + 8 + y), b.palette[size_t(PATTERN[y][7 - x] - '0')]);
                EXPECT_EQ(img.get(b.x + 8 + x, b.y + y), GREEN);  // green not under a tile stays
            }
    }
    // Three ids fill three of the four cells; the last must stay untouched even though the image
    // has room for it.
    for (int y = 16; y < 32; ++y)
        for (int x = 16; x < 32; ++x) ASSERT_EQ(img.get(x, y), GREEN) << "a fourth block was painted";
}

TEST(SheetPainting, EachPaletteNameStartsAtTheFirstBlockAndTilesPickTheirPalette) {
    rom_test::Game game;
    auto r = ripper_with_pattern();
    const auto tile = AssetRipper::read_palettes("Tile");
    Image img(16, 8, GREEN);
    // Block numbers restart at 0 for each palette name. If they ran on, the tile of the second
    // name would belong to block 1 at x 16, outside this 16 pixel wide image, and (8, 0) would
    // stay green. A tile that names no palette uses the palette base.
    ASSERT_TRUE(r->paste_sprite(
        img, tile_map("4", "Vector2i(16, 8)", "{\"Tile\": [\"Overworld\"], \"NoSuchFile\": [\"Any\"]}",
                      "{Vector2i(0, 0): {\"index\": 2}, Vector2i(8, 0): {\"index\": 2, \"palette\": "
                      "\"NoSuchFile\"}}")));
    EXPECT_EQ(img.get(0, 0), tile.at("Overworld")[3]);
    EXPECT_EQ(img.get(8, 0), AssetRipper::PREVIEW_PALETTE[3]);  // a palette file that is not there
}

TEST(SheetPainting, ClipsAtTheSheetEdgeSkipsOutsideTilesAndBadIndexes) {
    rom_test::Game game;
    auto r = ripper_with_pattern();
    Image img(28, 16, GREEN);
    // Block 1 starts at x 16: its tile at 8 reaches past the right edge (clipped), its tile at
    // 16 starts outside. The tile at -20 lands at -4 in block 1, partly over the sheet, but a
    // tile whose corner is outside is skipped whole.
    ASSERT_TRUE(
        r->paste_sprite(img,
                        tile_map("2", "Vector2i(16, 16)", "[\"NoA\", \"NoB\"]",
                                 "{Vector2i(8, 0): {\"index\": 2}, Vector2i(16, 0): {\"index\": 2}, "
                                 "Vector2i(-20, 8): {\"index\": 2}, Vector2i(0, 8): {\"index\": 600}}"),
                        "edge map"));
    const uint32_t ink = AssetRipper::PREVIEW_PALETTE[3];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 28; ++x) {
            // Block 0 paints x 8 to 15 and, with its tile at 16, x 16 to 23, since a tile may
            // reach beyond its own block. Block 1 adds x 24 to 27, the part of its tile at 8 that
            // fits the 28 pixel width. Together they form one unbroken band.
            bool painted = y < 8 && x >= 8;
            EXPECT_EQ(img.get(x, y), painted ? ink : GREEN) << x << "," << y;
        }
    // A bad index costs only that tile and a warning; the sheet as a whole still succeeds, unlike
    // the unreadable members in the next test.
    EXPECT_TRUE(game.h.logged("edge map: tile at (0, 8) has index 600, outside 0-511; skipped"));
}

TEST(SheetPainting, MalformedMembersFailTheSheet) {
    rom_test::Game game;
    auto r = ripper_with_pattern();
    Image img(16, 16, GREEN);
    // The three maps fail in different ways: "[1" does not parse, a string is not a size, and a
    // number is neither a list nor a dictionary of palettes.
    EXPECT_FALSE(r->paste_sprite(img, tile_map("[1", "Vector2i(16, 16)", "[]", "{}"), "m1"));
    EXPECT_FALSE(r->paste_sprite(img, tile_map("2", "\"wide\"", "[]", "{}"), "m2"));
    EXPECT_FALSE(r->paste_sprite(img, tile_map("2", "Vector2i(16, 16)", "7", "{}"), "m3"));
    EXPECT_TRUE(game.h.logged("sheet tile map m1: member \"columns\" cannot be read"));
    // Absent members take their defaults: 4 columns of 16x16, palette base "Tile".
    Dictionary defaults;
    // The same id twice still makes two blocks. The second starts one default block width to the
    // right, which is why x 16 is checked below.
    defaults.set("palettes", "[\"Overworld\", \"Overworld\"]");
    defaults.set("tiles", "{Vector2i(0, 0): {\"index\": 2}}");
    Image wide(32, 16, GREEN);
    ASSERT_TRUE(r->paste_sprite(wide, defaults));
    EXPECT_EQ(wide.get(16, 0), AssetRipper::read_palettes("Tile").at("Overworld")[3]);
    EXPECT_EQ(img, Image(16, 16, GREEN));
}

TEST(PipelinePaths, PackagedAndPackPaths) {
    EXPECT_EQ(AssetRipper::png_path_to_json("Assets/Sprites/Players/Ferrow/Big.png"),
              "Resources/AssetRipper/Sprites/Players/Ferrow/Big.json");
    EXPECT_EQ(AssetRipper::png_path_to_json("Assets/Audio/x.png"), "");
    // The column is the remainder and the row the quotient: 5 with 2 columns gives (1, 2).
    EXPECT_EQ(AssetRipper::index_to_coords(5, 2), Vector2i(1, 2));
    EXPECT_EQ(AssetRipper::index_to_coords(3, 4), Vector2i(3, 0));
    EXPECT_EQ(ResourceGenerator::destination_in("/u/BaseAssets", "Assets/Sprites/Items/Coin.png"),
              "/u/BaseAssets/Sprites/Items/Coin.png");
    // A path that climbs with ".." or does not start in Assets gives an empty string, so callers
    // must treat an empty result as no destination.
    EXPECT_EQ(ResourceGenerator::destination_in("/u/BaseAssets", "Assets/../../etc/x.png"), "");
    EXPECT_EQ(ResourceGenerator::destination_in("/u/BaseAssets", "Other/x.png"), "");
}

}  // namespace
