// Sheet descriptions -> green mask, tile map document; and painting them like the generator.
#include <gtest/gtest.h>

#include "painter.h"
#include "sheet.h"

using namespace kestrin::gfx;

namespace {
// Tile lists three ids, so there are three 16x8 blocks, two per row, at (0,0), (16,0) and (0,8) of
// a 32x16 picture. The pixels line uses picture coordinates and lands in the unused fourth cell.
const char* TINY =
    "sheet Assets/Sprites/Test/Tiny.png\n"
    "block 16 8\n"
    "columns 2\n"
    "palette_base Tile\n"
    "palettes Tile Day Night Cave\n"
    "palettes Gold Shine\n"
    "tile 0 0 1\n"
    "tile 8 0 2 h v palette=Gold\n"
    "key r #FF0000\n"
    "pixels 30 14\n"
    "rr\n"
    "end\n";

// Tile 1: value = column / 2 on every row; tile 2: value 1 everywhere except 3 at the top-left.
TileSet tiny_tiles() {
    std::string src = "@ 1 2x1 pair\n";
    for (int y = 0; y < 8; ++y) {
        std::string row;
        // The columns become 00112233, so a shifted or mirrored tile shows different colours.
        for (int x = 0; x < 8; ++x) row += char('0' + x / 2);
        // The single 3 in one corner makes tile 2 asymmetric, which lets the painting test see
        // that both flips took effect.
        for (int x = 0; x < 8; ++x) row += (x == 0 && y == 0) ? '3' : '1';
        src += row + "\n";
    }
    TileSet set;
    set.add_source(SourceText("tiny.chr", src));
    return set;
}

Sheet tiny_sheet(const TileSet& tiles) {
    return Sheet::parse(SourceText("tiny.sheet", TINY), tiles, nullptr);
}
}  // namespace

TEST(ContentSheet, GreenMaskCoversEveryTileInEveryBlock) {
    TileSet tiles = tiny_tiles();
    Sheet s = tiny_sheet(tiles);
    // The three ids of Tile set the count; Gold's single id does not lower it.
    EXPECT_EQ(s.block_count(), 3);
    Image img = s.template_image();
    ASSERT_EQ(img.width, 32);
    ASSERT_EQ(img.height, 16);
    const Rgba red{255, 0, 0, 255}, clear{0, 0, 0, 0};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            bool in_block = !(x >= 16 && y >= 8);  // blocks at (0,0), (16,0), (0,8)
            Rgba want = in_block ? GREEN_KEY : clear;
            // This comes after the block test because it overrides clear: "rr" at 30 14 covers x
            // 30 and 31 in the empty cell.
            if (y == 14 && x >= 30) want = red;
            ASSERT_EQ(img.at(x, y), want) << x << "," << y;
        }
}

TEST(ContentSheet, TileMapDocumentIsExact) {
    TileSet tiles = tiny_tiles();
    // The values of palettes and tiles are themselves JSON-like text held in strings, hence the
    // double escaping. sheet_size is the 16x8 block, not the 32x16 picture, and the palette key
    // appears on the tile whose line names one.
    EXPECT_EQ(
        tiny_sheet(tiles).tile_map_json(),
        "{\"columns\":\"2\",\"palette_base\":\"Tile\","
        "\"palettes\":\"{\\\"Tile\\\": [\\\"Day\\\", \\\"Night\\\", \\\"Cave\\\"], \\\"Gold\\\": "
        "[\\\"Shine\\\"]}\","
        "\"sheet_size\":\"Vector2i(16, 8)\",\"source_path\":\"Assets/Sprites/Test/Tiny.png\","
        "\"tiles\":\"{Vector2i(0, 0): {\\\"flip_h\\\": false, \\\"flip_v\\\": false, \\\"index\\\": 1}, "
        "Vector2i(8, 0): {\\\"flip_h\\\": true, \\\"flip_v\\\": true, \\\"index\\\": 2, \\\"palette\\\": "
        "\\\"Gold\\\"}}\"}\n");
    // Assets/ turns into Resources/AssetRipper/ and .png into .json, while the folders between
    // them stay.
    EXPECT_EQ(tiny_sheet(tiles).tile_map_path(), "Resources/AssetRipper/Sprites/Test/Tiny.json");
    EXPECT_EQ(sprite_list_json({"Assets/Sprites/A.png", "Assets/Sprites/B/C.png"}),
              "{\n\t\"sprites\": [\n\t\t\"Assets/Sprites/A.png\",\n\t\t\"Assets/Sprites/B/C.png\"\n\t]\n}\n");
}

TEST(ContentSheet, PaintingFillsBlocksInPaletteOrder) {
    TileSet tiles = tiny_tiles();
    Sheet s = tiny_sheet(tiles);
    Image img = s.template_image();
    const Rgba d0{1, 0, 0, 255}, d1{2, 0, 0, 255}, d2{3, 0, 0, 255}, d3{4, 0, 0, 255};
    const Rgba n0{0, 1, 0, 255}, n1{0, 2, 0, 255}, n2{0, 3, 0, 255}, n3{0, 4, 0, 255};
    const Rgba g1{0, 0, 9, 255}, g3{0, 0, 11, 255};
    // Maps a palette name to its ids and their four colours, where a colour's position is the
    // pixel value it paints.
    PaletteSource pals = [&](const std::string& name) {
        std::map<std::string, Palette4> m;
        if (name == "Tile") {
            m["Day"] = {d0, d1, d2, d3};
            m["Night"] = {n0, n1, n2, n3};  // "Cave" is missing: preview colours
        } else if (name == "Gold") {
            // Tile 2 holds just the values 1 and 3, so entries 0 and 2 can stay default.
            m["Shine"] = {Rgba{}, g1, Rgba{}, g3};
        }
        return m;
    };
    // Painting works in place on green pixels, so img must already hold the mask from
    // template_image. Passing the text that tile_map_json produced also checks that the painter
    // can read what the sheet writes.
    paste_sprite(img, tiles.encode_chr(), s.tile_map_json(), pals);
    // Tile 1 in block 0 (Day), block 1 (Night, x + 16) and block 2 (Cave -> preview, y + 8).
    for (int x = 0; x < 8; ++x) {
        // Tile 1 holds x / 2 in each column, so x = 5 must show entry 2 of the block's palette.
        const Rgba day[4] = {d0, d1, d2, d3}, night[4] = {n0, n1, n2, n3};
        EXPECT_EQ(img.at(x, 3), day[x / 2]);
        EXPECT_EQ(img.at(16 + x, 3), night[x / 2]);
        EXPECT_EQ(img.at(x, 8 + 3), PREVIEW_PALETTE[size_t(x / 2)]);
    }
    // Tile 2 in Gold's only block, turned by half a turn: its 3 moves to the bottom-right.
    EXPECT_EQ(img.at(15, 7), g3);
    // After the half turn this corner shows the tile's former bottom-right pixel, which is a 1.
    EXPECT_EQ(img.at(8, 0), g1);
    // Gold has one id, so tile 2's green in the other blocks stays green.
    EXPECT_EQ(img.at(24, 0), GREEN_KEY);
    EXPECT_EQ(img.at(8, 8), GREEN_KEY);
    // Pixels that were not green are left alone.
    EXPECT_EQ(img.at(30, 14), (Rgba{255, 0, 0, 255}));
    // This point lies in the fourth cell, which the mask leaves transparent.
    EXPECT_EQ(img.at(20, 12), (Rgba{}));
}

TEST(ContentSheet, PaintClipsAtTheEdgeAndSkipsTilesOutside) {
    TileSet tiles = tiny_tiles();
    std::string chr = tiles.encode_chr();
    Image img(12, 4, GREEN_KEY);
    const Palette4 p = {Rgba{0, 0, 0, 255}, Rgba{1, 1, 1, 255}, Rgba{2, 2, 2, 255}, Rgba{3, 3, 3, 255}};
    // The tile would cover x 8 to 15 and y 0 to 7, but the picture is 12x4, so just its top-left
    // 4x4 pixels fit. Column 3 has the value 3 / 2 = 1, hence p[1] at (11, 3).
    draw_tile(img, chr, 1, 8, 0, p, false, false, true);  // reaches past the right edge and the bottom
    EXPECT_EQ(img.at(8, 0), p[0]);
    EXPECT_EQ(img.at(11, 3), p[1]);
    EXPECT_EQ(img.at(7, 0), GREEN_KEY);
    // A map tile whose position lies outside the picture is skipped.
    std::string map =
        "{\"columns\":\"1\",\"palettes\":\"[\\\"X\\\"]\",\"sheet_size\":\"Vector2i(8, 8)\","
        "\"tiles\":\"{Vector2i(40, 0): {\\\"index\\\": 1}}\"}";
    // Comparing against a full copy catches a stray write anywhere in the picture. The map places
    // its tile at x 40, beyond the width of 12.
    Image before = img;
    paste_sprite(img, chr, map, [](const std::string&) { return std::map<std::string, Palette4>{}; });
    EXPECT_EQ(img.pixels, before.pixels);
}

TEST(ContentSheet, SpritesPlaceNamedBlocksWithFlips) {
    TileSet tiles = tiny_tiles();
    // The pair block is tile 1 followed by tile 2, each 8 pixels wide. The h flip mirrors the
    // whole 16-pixel sprite, so offset 0 becomes 8 and offset 8 becomes 0.
    Sheet s = Sheet::parse(
        SourceText("s.sheet", "sheet Assets/Sprites/S.png\nblock 16 8\npalettes Tile A\nsprite 0 0 pair h\n"),
        tiles, nullptr);
    ASSERT_EQ(s.tiles.size(), 2u);
    EXPECT_EQ(s.tiles[0].index, 1);
    EXPECT_EQ(s.tiles[0].x, 8);  // mirrored: the first tile goes right
    EXPECT_TRUE(s.tiles[0].flip_h);
    EXPECT_EQ(s.tiles[1].index, 2);
    EXPECT_EQ(s.tiles[1].x, 0);
    // Tiles without ink are left out of the mask and the map.
    std::string gap = "@ 20 2x1 gap\n";
    // Column 0 gives tile 20 its ink, while tile 21 on the right stays blank.
    for (int y = 0; y < 8; ++y) gap += "1...............\n";
    // The set already holds tiles 1 and 2, so this block uses free indices; a second definition of
    // a tile is an error. It has to be added before the parse below, which looks up gap by name.
    tiles.add_source(SourceText("gap.chr", gap));
    Sheet g =
        Sheet::parse(SourceText("g.sheet", "sheet Assets/Sprites/G.png\npalettes Tile A\nsprite 0 0 gap\n"),
                     tiles, nullptr);
    ASSERT_EQ(g.tiles.size(), 1u);
    EXPECT_EQ(g.tiles[0].index, 20);
    // Tile 21 would have started at x 8, so a clear pixel there shows that it was dropped from the
    // mask.
    EXPECT_EQ(g.template_image().at(8, 0), (Rgba{}));
}

TEST(ContentSheet, BadDescriptionsNameFileAndLine) {
    TileSet tiles = tiny_tiles();
    const std::string head = "sheet Assets/Sprites/S.png\npalettes Tile A\n";
    const std::pair<std::string, std::string> cases[] = {
        {head + "tile 0 0 512\n", "bad.sheet:3: tile index 512 outside 0..511"},
        {head + "sprite 0 0 nothing\n", "bad.sheet:3: no tile block named \"nothing\""},
        {head + "tile 12 0 1\n", "bad.sheet:3: tile at (12, 0) reaches outside the 16x16 block"},
        {head + "tile 0 0 1\ntile 0 0 2\n", "bad.sheet:4: two tiles at (0, 0)"},
        {head + "key a #FFFFFF\npixels 0 0\naa\na\nend\n", "bad.sheet:6: row is 1 pixels long, expected 2"},
        {head + "key a #FFFFFF\npixels 0 0\nab\nend\n",
         "bad.sheet:5: unknown palette character 'b' at column 2"},
        {head + "key g #00FF00\n", "bad.sheet:3: pure green #00FF00 is reserved"},
        {head + "tile 0 0 1 palette=Other\n", "bad.sheet:1: a tile uses palette \"Other\""},
        {"sheet Sprites/S.png\n",
         "bad.sheet:1: sheet path \"Sprites/S.png\" must be a .png below Assets/Sprites/"},
        {head + "wobble 1\n", "bad.sheet:3: unknown line \"wobble\""},
    };
    for (const auto& [text, expected] : cases) {
        try {
            Sheet::parse(SourceText("bad.sheet", text), tiles, nullptr);
            ADD_FAILURE() << expected << ": accepted";
        } catch (const ContentError& e) {
            // The search is for a substring, so the message may carry more text around the
            // expected part.
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}
