// The sheet tile-map editor: the brush, placing and picking, sheets visited without saving,
// the JSON field, and a save whose green mask is exactly what the generator paints over.
#include <gtest/gtest.h>

#include <memory>

#include "assets/asset_editor.h"
#include "assets/resource_generator.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/testing/harness.h"
#include "engine/ui/line_edit.h"
#include "rom_fixture.h"

using namespace eng;
using kestrin::AssetEditor;
using kestrin::AssetRipper;

namespace {

constexpr uint32_t GREY = Image::rgba(90, 90, 90);
constexpr const char* SHEET_A = "Assets/Sprites/EditorTest/A.png";
constexpr const char* SHEET_B = "Assets/Sprites/EditorTest/B.png";
constexpr const char* MAP_A = "Resources/AssetRipper/Sprites/EditorTest/A.json";

// An editor on the classic image whose writes land in a folder of the test's own, put before
// the build's packaged roots.
struct EditorWorld : ::testing::Test {
    std::string root = make_root();
    eng::testing::Harness h{{root}};
    std::unique_ptr<AssetEditor> ed = std::make_unique<AssetEditor>();

    static std::string make_root() {
        static int n = 0;
        std::string dir = ::testing::TempDir() + "asset_editor_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
        fs::remove_all(dir);
        fs::make_dirs(dir);
        return dir;
    }
    void SetUp() override {
        ASSERT_TRUE(ed->set_rom(rom_test::classic_rom()));
        ed->rom_provided = true;
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& rel, const std::string& bytes) {
        const std::string path = root + "/" + rel;
        fs::make_dirs(path.substr(0, path.find_last_of('/')));
        ASSERT_TRUE(fs::write_file_atomic(path, bytes));
    }
    Image read_png(const std::string& rel) {
        auto bytes = fs::read_file(root + "/" + rel);
        EXPECT_TRUE(bytes.has_value()) << rel;
        ImageResult r = decode_image(bytes.value_or(""));
        EXPECT_TRUE(r.ok()) << rel;
        return r.image;
    }
};

TEST_F(EditorWorld, BrushSnapsHidesPastTheFirstBlockAndPlacesPicksAndErases) {
    ed->load_sprite(Dictionary{{"source_path", SHEET_A}});  // a 16x16 block by default
    struct Case {
        Vector2 mouse, scroll;
        bool fine;
        Vector2i at;
        bool visible;
    };
    const Case cases[] = {
        {{13, 20}, {0, 0}, false, {8, 8}, true},   // (9, 12) snapped to 8
        {{5, 10}, {8, 0}, false, {8, 0}, true},    // the scroll offset counts
        {{7, 9}, {0, 0}, true, {3, 1}, true},      // fine: 1 px steps
        {{30, 8}, {0, 0}, false, {24, 0}, false},  // would reach past the block
        {{2, 4}, {0, 0}, false, {-8, -8}, false},  // above and left of the sheet
    };
    for (const Case& c : cases) {
        ed->move_brush(c.mouse, c.scroll, c.fine);
        EXPECT_EQ(ed->brush_position, c.at) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(ed->brush_visible, c.visible) << c.mouse.x << "," << c.mouse.y;
    }
    ed->step_tile_index(-1);
    EXPECT_EQ(ed->tile_index, 511);
    ed->step_tile_index(8);
    EXPECT_EQ(ed->tile_index, 7);

    ed->move_brush({12, 8}, {}, false);  // (8, 0)
    ed->flip_h = true;
    ed->place_tile("Item");
    ed->move_brush({4, 8}, {}, false);  // (0, 0)
    ed->flip_h = false;
    ed->step_tile_index(1);
    ed->place_tile("");
    const Dictionary with = ed->tiles.get(Vector2i(8, 0)).as_dictionary();
    const Dictionary without = ed->tiles.get(Vector2i(0, 0)).as_dictionary();
    EXPECT_EQ(with.get("palette").to_string(), "Item");
    EXPECT_FALSE(without.has("palette"));  // takes "palette_base"
    EXPECT_EQ(without.get("index").as_int(), 8);

    ed->move_brush({12, 8}, {}, false);
    EXPECT_EQ(ed->pick_tile(), "Item");
    EXPECT_EQ(ed->tile_index, 7);
    EXPECT_TRUE(ed->flip_h);
    ed->erase_tile();
    EXPECT_FALSE(ed->tiles.has(Vector2i(8, 0)));
    EXPECT_EQ(ed->pick_tile(), "");  // nothing there: the brush keeps its tile
    EXPECT_EQ(ed->tile_index, 7);
}

TEST_F(EditorWorld, SheetsVisitedWithoutSavingKeepTheirEditsForTheRun) {
    write(MAP_A, R"({"source_path": "Assets/Sprites/EditorTest/A.png", "columns": "1", "palettes": "[\"Overworld\"]",)"
                 R"( "tiles": "{Vector2i(0, 0): {\"index\": 5, \"flip_h\": false, \"flip_v\": false}}"})");
    ed->sprite_list = {SHEET_A, SHEET_B};
    ed->cycle_list(0);
    EXPECT_EQ(ed->source_path, SHEET_A);
    EXPECT_EQ(ed->columns, 1);
    EXPECT_EQ(ed->palettes.get("Tile").as_array().size(), 1u);  // a plain list belongs to the base
    ASSERT_EQ(ed->tiles.size(), 1u);
    ed->move_brush({12, 12}, {}, false);
    ed->place_tile("");

    ed->cycle_list(1);  // B has no tile map: a new document with every palette of "Tile"
    EXPECT_EQ(ed->source_path, SHEET_B);
    EXPECT_TRUE(ed->tiles.empty());
    EXPECT_GT(ed->palettes.get("Tile").as_array().size(), 1u);
    EXPECT_EQ(ed->current_document().get("palettes").as_dictionary().get("Tile").as_array()[0].to_string(), "Overworld");

    ed->cycle_list(1);  // wraps back to A, with the unsaved tile
    EXPECT_EQ(ed->list_index, 0);
    EXPECT_EQ(ed->tiles.size(), 2u);
    ed->cycle_list(-1);
    EXPECT_EQ(ed->source_path, SHEET_B);
}

TEST_F(EditorWorld, SavingWritesTheTypedMapAndGreenExactlyWhereTheGeneratorPaints) {
    write(SHEET_A, encode_png(Image(32, 16, GREY)));
    write(MAP_A, R"({"source_path": "Assets/Sprites/EditorTest/A.png", "columns": "2",)"
                 R"( "palettes": "{\"Tile\": [\"Overworld\", \"Underground\"]}"})");
    ed->sprite_list = {SHEET_A};
    ed->cycle_list(0);
    ed->tile_index = 0x41;
    ed->move_brush({12, 8}, {}, false);  // (8, 0) of each of the two blocks
    ed->place_tile("");
    ed->move_brush({4, 16}, {}, false);  // (0, 8), of a palette that has no block
    ed->place_tile("Item");
    ASSERT_TRUE(ed->save_sprite());

    auto text = fs::read_file(root + "/" + MAP_A);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text,
              "{\"columns\":\"2\",\"palette_base\":\"Tile\",\"palettes\":\"{\\\"Tile\\\": [\\\"Overworld\\\", "
              "\\\"Underground\\\"]}\",\"sheet_size\":\"Vector2i(16, 16)\",\"source_path\":\"Assets/Sprites/"
              "EditorTest/A.png\",\"tiles\":\"{Vector2i(8, 0): {\\\"flip_h\\\": false, \\\"flip_v\\\": false, "
              "\\\"index\\\": 65}, Vector2i(0, 8): {\\\"flip_h\\\": false, \\\"flip_v\\\": false, \\\"index\\\": 65, "
              "\\\"palette\\\": \\\"Item\\\"}}\"}\n");

    const Image sheet = read_png(SHEET_A);
    ASSERT_EQ(sheet.width, 32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool under_tile = y < 8 && (x / 8 == 1 || x / 8 == 3);
            EXPECT_EQ(sheet.get(x, y), under_tile ? AssetRipper::CHROMA_KEY : GREY) << x << "," << y;
        }

    // The generator, reading what was saved, paints over every green pixel and nothing else.
    kestrin::ResourceGenerator gen;
    ASSERT_TRUE(gen.set_rom(rom_test::classic_rom()));
    Image painted = sheet;
    JsonParse map = json_parse(*text);
    ASSERT_TRUE(gen.paste_sprite(painted, map.value.as_dictionary(), MAP_A));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            EXPECT_NE(painted.get(x, y), AssetRipper::CHROMA_KEY) << x << "," << y;
            if (sheet.get(x, y) == GREY) {
                EXPECT_EQ(painted.get(x, y), GREY);
            }
        }
    EXPECT_EQ(crop_image(painted, Rect2i(8, 0, 8, 8)), crop_image(ed->tiles_image(), Rect2i(8, 0, 8, 8)));
}

TEST_F(EditorWorld, TheJsonFieldAppliesItsValuesWithTheirDefaults) {
    ed->load_sprite(Dictionary{{"source_path", SHEET_A}});
    ed->columns = 3;
    ed->sheet_size = Vector2i(24, 8);
    // Without a field in the tree nothing is read; the field is a child like on the screen.
    auto* field = new TextEdit();
    field->set_name("JSONEdit");
    ed->add_child(field);
    ed->update_palettes(false);
    JsonParse shown = json_parse(field->get_text());
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(shown.value.as_dictionary().get("sheet_size"), Variant(Array{int64_t(24), int64_t(8)}));
    EXPECT_EQ(shown.value.as_dictionary().get("columns").as_int(), 3);

    field->set_text(R"({"palettes": ["Overworld", "Castle"], "palette_base": "Block"})");
    ed->update_palettes(true);
    EXPECT_EQ(ed->columns, 1);
    EXPECT_EQ(ed->sheet_size, Vector2i(16, 16));
    EXPECT_EQ(ed->palette_base, "Block");
    EXPECT_EQ(ed->palettes.get("Block"), Variant(Array{"Overworld", "Castle"}));
    EXPECT_NE(field->get_text().find("\"palette_base\": \"Block\""), std::string::npos);

    field->set_text("{\"columns\": 2");  // not JSON: left for the author to mend
    ed->update_palettes(true);
    EXPECT_EQ(ed->columns, 1);
    EXPECT_EQ(field->get_text(), "{\"columns\": 2");
}

}  // namespace
