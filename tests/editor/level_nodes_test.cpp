// The saver and loader on the editor scene's live layers: tiles, block entities, the player,
// exposed properties, the level's settings and its background.
#include <algorithm>

#include "editor/level_document.h"
#include "editor/level_records.h"
#include "editor/packed_string.h"
#include "editor_fixture.h"
#include "engine/io/files.h"
#include "entities/block.h"

namespace kestrin::testing {
namespace {

using eng::Vector2;
using eng::Vector2i;

class LevelNodes : public EditorWorld {
public:
    // A small level: tiles on two layers (with the boundary tiles of the edges), bricks, a
    // note block, a question block holding three mushrooms two chunks away, and settings
    // and background options that differ from a new level's.
    void build_level() {
        put_tile(0, {-16, 1});  // the corner: three boundary tiles, never stored
        put_tile(0, {0, 1}, {1, 0});
        put_tile(0, {31, -30}, {2, 1});
        put_tile(2, {32, 0}, {3, 1});
        ASSERT_NE(put(0, {3, -2}, kBrick), nullptr);
        ASSERT_NE(put(0, {4, -2}, kNoteBlock), nullptr);
        auto* q = dynamic_cast<Block*>(put(1, {70, -5}, kExposedBlock));
        ASSERT_NE(q, nullptr);
        q->set_item(eng::PackedScene::load("Scenes/Prefabs/Entities/Items/SuperMushroom"));
        q->set_item_amount(3);
        level->theme = "Snow";
        level->theme_time = "Night";
        level->campaign = "KTRVX";
        level->can_backscroll = true;
        level->vertical_height = -480;
        level->time_limit = 300;
        editor->bgm_id = 18;
        bg->set_second_layer(LevelBG::TREES);
        bg->set_second_y_offset(24);
        bg->set_particles(LevelBG::SNOW);
        bg->set_overlay_clouds(true);
    }
    std::string save_text() {
        return level_file_text(saver->save_level("Frost Hill", "Orla", "Cold, windy", 3));
    }
};

TEST_F(LevelNodes, SaveLoadSaveGivesTheSameFileAndTheSameLevel) {
    build_level();
    const std::string first = save_text();
    // The corner's boundary tiles are in the layer but not in the file.
    EXPECT_EQ(tiles(0).get_cell_source_id({-17, 2}), LevelEditor::BOUNDARY_SOURCE);
    EXPECT_EQ(tiles(0).get_cell_source_id({-17, 1}), LevelEditor::BOUNDARY_SOURCE);
    EXPECT_EQ(tiles(0).get_cell_source_id({-16, 2}), LevelEditor::BOUNDARY_SOURCE);

    // Everything the loader sets is changed first, so that nothing survives by accident.
    level->theme = "Overworld";
    level->theme_time = "Day";
    level->campaign = "KTR1";
    level->can_backscroll = false;
    level->vertical_height = -208;
    level->time_limit = 400;
    editor->bgm_id = 0;
    bg->set_second_layer(LevelBG::SECOND_NONE);
    bg->set_second_y_offset(0);
    bg->set_particles(LevelBG::PARTICLES_NONE);
    bg->set_overlay_clouds(false);
    player()->set_position({500, -100});
    loader->load_level(0);
    tick();

    EXPECT_EQ(editor->sub_level_id, 0);
    EXPECT_EQ(tiles(0).get_cell_source_id({-16, 1}), 0);
    EXPECT_EQ(tiles(0).get_cell_atlas_coords({0, 1}), Vector2i(1, 0));
    EXPECT_EQ(tiles(0).get_cell_atlas_coords({31, -30}), Vector2i(2, 1));
    EXPECT_EQ(tiles(2).get_cell_atlas_coords({32, 0}), Vector2i(3, 1));
    EXPECT_FALSE(tiles(0).has_cell({-17, 2})) << "boundary tiles are the editor's, not the file's";
    EXPECT_EQ(tiles(0).get_used_cells().size(), 3u);

    // One player, moved by its record (tile (-15, -1) and the map's offset (0, 8)).
    EXPECT_EQ(player_count(), 1);
    EXPECT_EQ(player()->get_position(), Vector2(-232, 0));
    EXPECT_EQ(editor->entity_at(0, {-15, -1}), player());

    eng::Node* brick = editor->entity_at(0, {3, -2});
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(packaged_scene_name(brick->get_scene_file_path()), kBrick);
    EXPECT_EQ(dynamic_cast<eng::Node2D*>(brick)->get_position(), Vector2(56, -24));
    EXPECT_EQ(brick->get_meta("tile_position").as_vector2i(), Vector2i(3, -2));
    ASSERT_NE(editor->entity_at(0, {4, -2}), nullptr);
    auto* q = dynamic_cast<Block*>(editor->entity_at(1, {70, -5}));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->get_item_amount(), 3);
    ASSERT_NE(q->get_item(), nullptr);
    EXPECT_EQ(packaged_scene_name(q->get_item()->get_path()), "Scenes/Prefabs/Entities/Items/SuperMushroom");

    EXPECT_EQ(level->theme, "Snow");
    EXPECT_EQ(level->theme_time, "Night");
    EXPECT_EQ(level->campaign, "KTRVX");
    EXPECT_TRUE(level->can_backscroll);
    EXPECT_EQ(level->vertical_height, -480);
    EXPECT_EQ(level->time_limit, 300);
    EXPECT_EQ(editor->bgm_id, 18);
    EXPECT_EQ(global->get_level_theme(), "Snow");
    EXPECT_EQ(global->get_theme_time(), "Night");
    EXPECT_EQ(global->current_campaign, "KTRVX");
    EXPECT_EQ(bg->second_layer, LevelBG::TREES);
    EXPECT_EQ(bg->second_layer_offset.y, -24);
    EXPECT_EQ(bg->particles, LevelBG::SNOW);
    EXPECT_TRUE(bg->overlay_clouds);

    EXPECT_EQ(save_text(), first);
    const LevelInfo info = read_level_info(LevelEditor::level_file);
    EXPECT_EQ(info, (LevelInfo{"Frost Hill", "Orla", "Cold, windy", 3}));
}

TEST_F(LevelNodes, UnknownIdsAndBadRecordsAreSkippedAndTheRestLoads) {
    // Records by hand: an unknown id, a record without an id part, a tile record one digit
    // short, a position digit outside the alphabet, an id whose scene is missing, and one good
    // record of each kind.
    eng::Dictionary chunk;
    chunk.set("Tiles", compress_string("ABC=DfAAA=AAAA=*AAAA="));
    chunk.set("Entities", compress_string("DA,ZZ=BAB=FA,AC=E*,AC=GA,AF="));
    eng::Dictionary layer0;
    layer0.set("0", chunk);
    eng::Array layers;
    layers.push_back(layer0);
    for (int i = 1; i < 5; ++i) layers.push_back(eng::Dictionary());
    eng::Dictionary sub;
    sub.set("Layers", layers);
    sub.set("Data", "A=A=A=A=A=DQ=GQ=");
    sub.set("BG", "A=A=A=A=A=A=A=");
    eng::Variant doc = new_level_document();
    doc.dictionary_ref()["Levels"].array_ref()[0] = sub;
    LevelEditor::level_file = doc;

    h.clear_messages();
    loader->load_level(0);
    EXPECT_EQ(tiles(0).get_used_cells().size(), 1u);
    EXPECT_EQ(tiles(0).get_cell_source_id({3, 1}), 0);
    ASSERT_EQ(live(0).size(), 2u) << "the player and the one good brick";
    eng::Node* brick = editor->entity_at(0, {5, -30});
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(packaged_scene_name(brick->get_scene_file_path()), kBrick);
    EXPECT_TRUE(shown(std::string(kMissingEntityIdError)));
    EXPECT_TRUE(h.logged("\"ZZ\""));
    EXPECT_TRUE(h.logged("Scenes/Test/NoSuchScene"));
    EXPECT_EQ(level->vertical_height, -208);
    EXPECT_EQ(level->time_limit, 400);
}

// A crafted file: a tile at column 2^31 - 1 (chunk 67,108,863, column digit 31), a chunk left
// of the area, rows below it and a column left of it, around one good tile and one good brick.
TEST_F(LevelNodes, CellsOutsideTheEditingAreaAreRefusedAndTheRestLoads) {
    auto chunk = [](const std::string& tiles, const std::string& entities) {
        eng::Dictionary c;
        c.set("Tiles", compress_string(tiles));
        c.set("Entities", compress_string(entities));
        return c;
    };
    eng::Dictionary layer0;
    layer0.set("67108863", chunk("f/AAA=", "fe,AC="));
    layer0.set("1024", chunk("AeAAA=", ""));
    layer0.set("-2", chunk("feAAA=", ""));
    // Column -17 (chunk -1, digit 15), then column -16 row 1: only the second is inside.
    layer0.set("-1", chunk("PfAAA=QfBAA=", "Pe,AC="));
    // Row 2 (digit g) and row 33 (digit /) are below the area; row 1 (digit f) is its last.
    layer0.set("0", chunk("CgAAA=C/AAA=CfBAA=", "Dg,AC=De,AC="));
    eng::Array layers{layer0};
    for (int i = 1; i < 5; ++i) layers.push_back(eng::Dictionary());
    eng::Dictionary sub{{"Layers", layers}, {"Data", "A=A=A=A=A=DQ=GQ="}, {"BG", "A=A=A=A=A=A=A="}};
    eng::Variant doc = new_level_document();
    doc.dictionary_ref()["Levels"].array_ref()[0] = sub;

    // The file is refused as a whole, naming the file and the chunk.
    eng::fs::make_dirs(h.user_dir() + "/custom_levels");
    const std::string path = h.user_dir() + "/custom_levels/Far.lvl";
    ASSERT_TRUE(eng::fs::write_file_atomic(path, level_file_text(doc)));
    const LevelFileParse parsed = read_level_file(path);
    EXPECT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error.find(path), std::string::npos) << parsed.error;
    EXPECT_NE(parsed.error.find("\"67108863\" lies outside the editing area"), std::string::npos) << parsed.error;

    // Handed to the editor some other way, only the cells inside are built.
    LevelEditor::level_file = doc;
    h.clear_messages();
    loader->load_level(0);
    std::vector<Vector2i> cells = tiles(0).get_used_cells();
    std::sort(cells.begin(), cells.end(), [](Vector2i a, Vector2i b) { return a.x < b.x; });
    EXPECT_EQ(cells, (std::vector<Vector2i>{{-16, 1}, {2, 1}}));
    ASSERT_EQ(live(0).size(), 2u) << "the player and the brick at (3, 0)";
    EXPECT_NE(editor->entity_at(0, {3, 0}), nullptr);
    for (const char* value : {"tile at (2147483647, 33) is outside the editing area", "tile at (32768, 0) is outside",
                              "tile at (-33, 0) is outside", "tile at (-17, 1) is outside",
                              "tile at (2, 2) is outside", "tile at (2, 33) is outside",
                              "entity at (2147483647, 0) is outside", "entity at (3, 2) is outside",
                              "entity at (-17, 0) is outside"})
        EXPECT_TRUE(h.logged(value)) << value;
}

TEST_F(LevelNodes, AFileThatIsNoLevelLoadsNothingAndCellsTheFormatCannotHoldAreLeftOut) {
    put_tile(0, {2, -3});
    LevelEditor::level_file = eng::Variant("not a level");
    loader->load_level(0);
    EXPECT_TRUE(tiles(0).get_used_cells().empty());
    EXPECT_EQ(player_count(), 1);

    // An atlas column of 64 and a row 40 below the area cannot be written: left out, with a
    // warning, and the rest of the layer is stored as usual.
    put_tile(0, {2, -3}, {1, 0});
    tiles(0).set_cell({3, -3}, 0, {64, 0});
    tiles(0).set_cell({4, 40}, 0, {1, 0});
    h.clear_messages();
    saver->save_level("Edge", "", "", 0);
    EXPECT_TRUE(h.logged("WARNING"));
    loader->load_level(0);
    EXPECT_EQ(tiles(0).get_used_cells(), std::vector<Vector2i>{Vector2i(2, -3)});
}

TEST_F(LevelNodes, ClearingKeepsThePlayerAndTheFixedCellsAndANeverSavedSublevelKeepsSettings) {
    build_level();
    tiles(3).set_cell({-10, -3}, LevelEditor::FIXED_TILE_SOURCE, LevelEditor::FIXED_TILE_ATLAS);
    saver->save_level("Frost Hill", "Orla", "", 0);
    player()->set_position({500, -100});
    player()->hide();

    loader->load_level(3);
    tick();
    EXPECT_EQ(editor->sub_level_id, 3);
    for (int l = 0; l < 5; ++l) {
        EXPECT_EQ(editor->entity_tiles[size_t(l)].size(), 0u) << l;
        EXPECT_EQ(tiles(l).get_used_cells().size(), l == 3 ? 1u : 0u) << l;
    }
    EXPECT_EQ(tiles(3).get_cell_atlas_coords({-10, -3}), LevelEditor::FIXED_TILE_ATLAS);
    ASSERT_EQ(live(0).size(), 1u);
    EXPECT_EQ(live(0)[0], player());
    EXPECT_EQ(player()->get_position(), Vector2(-232, 0));
    EXPECT_TRUE(player()->is_visible());
    EXPECT_EQ(live(1).size(), 0u);
    // The settings of the level are those it had.
    EXPECT_EQ(level->theme, "Snow");
    EXPECT_EQ(level->time_limit, 300);
    EXPECT_EQ(bg->second_layer, LevelBG::TREES);

    // And sublevel 0 comes back whole.
    loader->load_level(0);
    EXPECT_NE(editor->entity_at(1, {70, -5}), nullptr);
    EXPECT_EQ(editor->sub_level_id, 0);
}

TEST_F(LevelNodes, WriteFileStoresTheCompactDocumentUnderCustomLevels) {
    build_level();
    const eng::Variant doc = saver->save_level("Frost Hill", "Orla", "", 1);
    ASSERT_TRUE(LevelSaver::write_file(doc, "Frost<Hill>?.lvl"));
    const LevelFileParse back = read_level_file(h.user_dir() + "/custom_levels/FrostHill.lvl");
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(level_file_text(back.document), level_file_text(doc));
    EXPECT_EQ(LevelSaver::decompress_string(LevelSaver::compress_string("ABCDE=")), "ABCDE=");
    EXPECT_EQ(LevelSaver::decompress_string("not packed%"), "");
}

}  // namespace
}  // namespace kestrin::testing
