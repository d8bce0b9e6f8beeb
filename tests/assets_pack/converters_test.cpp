/*
 * Feeds two authoring converters with resources built in memory and checks their results. One
 * turns themed sprite frames into a JSON document, with the animations stated once and a variation
 * per theme, and writes the same document to a file in the harness's user folder. The other moves
 * old atlas coordinates of a tile map layer to new ones. walker() supplies the animation sets for
 * the first converter; its sets differ in the sheet path alone, so one "walk" animation can stand
 * for all of them.
 */
#include <gtest/gtest.h>

#include "assets/authoring_converters.h"
#include "assets/themed_resource.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/render/atlas_texture.h"
#include "engine/testing/harness.h"

using namespace eng;
using namespace kestrin;

namespace {
Ref<SpriteFrames> walker(const std::string& sheet) {
    auto image = std::make_shared<Texture2D>(Image(64, 32));
    // The document's "source" is the file name of this path: "Assets/Sprites/Enemies/Night.png" is
    // expected as "Night.png".
    image->set_path(sheet);
    auto frames = std::make_shared<SpriteFrames>();
    frames->add_animation("walk");
    frames->set_animation_speed("walk", 8.0);
    frames->set_animation_loop("walk", true);
    frames->add_frame("walk", std::make_shared<AtlasTexture>(image, Rect2(16, 16, 16, 16)));
    // The document has no field for a frame's duration, so a duration of 2.0 comes out as the same
    // frame listed twice.
    frames->add_frame("walk", std::make_shared<AtlasTexture>(image, Rect2(32, 16, 16, 16)), 2.0);
    return frames;
}
}  // namespace

TEST(Converters, ThemedAnimationBecomesADocument) {
    eng::testing::Harness h;
    auto themed = std::make_shared<ThemedResource>();
    auto timed = std::make_shared<TimedResource>();
    timed->set_field("Day", walker("Assets/Sprites/Enemies/Day.png"));
    timed->set_field("Night", walker("Assets/Sprites/Enemies/Night.png"));
    themed->set_field("Overworld", walker("Assets/Sprites/Enemies/Stumpel.png"));
    // A field may itself be a resource with fields, and the nesting is kept: Snow becomes a
    // dictionary holding Day and Night.
    themed->set_field("Snow", timed);
    ThemedToJSONConverter conv;
    conv.resource = themed;
    conv.json_file_path = h.user_dir() + "/out.json";
    Dictionary doc = conv.convert_to_json();
    EXPECT_EQ(doc.key_at(0).as_string(), "animations");
    const Dictionary& walk = doc.get("animations").as_dictionary().get("walk").as_dictionary();
    // Frames relative to the bounding rectangle (16, 16, 32, 16); the second lasts two units.
    EXPECT_EQ(Variant(walk.get("frames")).to_string(), "[[0.0, 0.0, 16.0, 16.0], [16.0, 0.0, 16.0, 16.0], [16.0, 0.0, 16.0, 16.0]]");
    EXPECT_EQ(walk.get("speed").as_float(), 8.0);
    const Dictionary& vars = doc.get("variations").as_dictionary();
    EXPECT_EQ(vars.get("Overworld").as_dictionary().get("source").as_string(), "Stumpel.png");
    // No field is called "default"; the converter adds this entry itself. Its rect bounds both
    // frames: x runs from 16 to 48 and y from 16 to 32, hence a size of 32 by 16.
    EXPECT_EQ(Variant(vars.get("default").as_dictionary().get("rect")).to_string(), "[16.0, 16.0, 32.0, 16.0]");
    EXPECT_EQ(vars.get("Snow").as_dictionary().get("Night").as_dictionary().get("source").as_string(), "Night.png");
    auto written = json_parse(fs::read_file(conv.json_file_path).value_or(""));
    ASSERT_TRUE(written.ok());
    EXPECT_TRUE(written.value.as_dictionary().has("variations"));

    // With a single theme there is nothing to tell apart, so "default" replaces the "Overworld"
    // entry instead of standing beside it.
    auto only = std::make_shared<ThemedResource>();
    only->set_field("Overworld", walker("Assets/Sprites/Items/Coin.png"));
    conv.resource = only;
    Dictionary d2 = conv.convert_to_json();
    EXPECT_EQ(d2.get("variations").as_dictionary().size(), 1u);
    EXPECT_TRUE(d2.get("variations").as_dictionary().has("default"));
}

TEST(Converters, TileFixMovesOldCellsOnce) {
    eng::testing::Harness h;
    auto set = std::make_shared<TileSet>();
    auto atlas = std::make_shared<TileSetAtlasSource>();
    atlas->set_texture(std::make_shared<Texture2D>(Image(256, 256)));
    // The grid of 14 by 10 tiles covers both the old coordinates and their targets, up to column
    // 12 and row 9.
    for (int x = 0; x < 14; ++x)
        for (int y = 0; y < 10; ++y) atlas->create_tile({x, y});
    set->add_source(atlas, 0);
    auto* layer = h.tree().get_root()->add_child(new TileMapLayer());
    layer->set_tile_set(set);
    layer->set_cell({0, 0}, 0, {3, 2}, 0);  // a block column: (3, r) → (8, r)
    layer->set_cell({1, 0}, 0, {1, 8}, 0);  // → (12, 9)
    layer->set_cell({2, 0}, 0, {9, 9}, 0);  // not in the map: left alone
    TileMapConverter fix;
    fix.tilemap = layer;
    fix.update_tilemap();
    EXPECT_EQ(layer->get_cell_atlas_coords({0, 0}), Vector2i(8, 2));
    EXPECT_EQ(layer->get_cell_atlas_coords({1, 0}), Vector2i(12, 9));
    EXPECT_EQ(layer->get_cell_atlas_coords({2, 0}), Vector2i(9, 9));
    EXPECT_EQ(TileMapConverter::MAP().size(), 37u);
    // (8, 2) is itself no old coordinate, but (4, 0) would be: put one back and run again.
    layer->set_cell({0, 0}, 0, {4, 0}, 0);
    fix.update_tilemap();  // the cell was fixed before: left alone
    EXPECT_EQ(layer->get_cell_atlas_coords({0, 0}), Vector2i(4, 0));
}
