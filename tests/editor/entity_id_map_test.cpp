/*
 * Checks the table that gives entity scenes their two-character ids: reading it from JSON, looking
 * up both ways, handing out ids for new palette entries and writing it back. The EntityIDMap tests
 * use maps of their own. The EntityIDMapper tests work on one map shared by the class, which
 * set_map, _ready, update_map and clear_map replace, so they first bring it to a known state.
 */
#include <gtest/gtest.h>

#include "../engine/temp_dir.h"
#include "editor/entity_id_map.h"
#include "editor/level_digits.h"
#include "engine/io/files.h"
#include "log_capture.h"
#include "test_map.h"

namespace kestrin {
namespace {

using testing::LogCapture;

TEST(EntityIDMap, ParsesEntriesInDocumentOrder) {
    EntityIDMap map = testing::test_map();
    ASSERT_EQ(map.size(), 6u);
    EXPECT_EQ(map.entries()[3], (EntityIDEntry{"AD", "Scenes/Test/Block", {0, 0}}));
    EXPECT_EQ(map.find("AE")->offset, (eng::Vector2i{-8, 4}));
    EXPECT_EQ(map.find("ZZ"), nullptr);
    // Two ids with one scene: the first in document order names it.
    EXPECT_EQ(map.get_map_id("Scenes/Prefabs/Entities/Items/Coin"), "AB");
    EXPECT_EQ(map.get_map_id("Scenes/Nowhere"), "");
}

TEST(EntityIDMap, BadEntriesAreSkippedWithAWarning) {
    LogCapture log;
    // Two of the eight entries are good, AA and AF. The other six fail for different reasons: an
    // id too short, a character that is no digit, a value that is no array, a missing offset, an
    // offset that is no number and a scene that is no string. One bad entry costs one warning and
    // does not stop the rest.
    EntityIDMap map = EntityIDMap::parse(R"({"AA": ["A", "0,8"], "A": ["B", "0,8"], "A=": ["C", "0,8"],
        "AB": "D", "AC": ["E"], "AD": ["F", "x,8"], "AE": [1, "0,8"], "AF": ["H", " 2, -3"]})",
                                         "map.json");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.find("AA")->scene, "A");
    // Blanks around the numbers are accepted.
    EXPECT_EQ(map.find("AF")->offset, (eng::Vector2i{2, -3}));
    EXPECT_EQ(log.warnings.size(), 6u);
    EXPECT_TRUE(log.warned("map.json"));
    EXPECT_TRUE(log.warned("\"AD\" has offset \"x,8\""));

    // Valid JSON that is no object, broken JSON and empty text end alike: an empty map and a
    // single warning.
    for (const char* not_a_map : {"[1, 2]", "\"text\"", "{", ""}) {
        LogCapture l2;
        EXPECT_TRUE(EntityIDMap::parse(not_a_map, "m").empty()) << not_a_map;
        EXPECT_EQ(l2.warnings.size(), 1u);
    }
}

// Saved levels refer to scenes by id, so an id once given must keep its meaning however the
// palette changes.
TEST(EntityIDMap, PaletteUpdateGivesStableIds) {
    EntityIDMap map;
    map.update_from_palette({{"S/A", {0, 8}}, {"S/B", {0, 8}}});
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.get_map_id("S/B"), "AB");

    // The palette gains an entry in the middle: known values keep their ids, the newcomer
    // gets a fresh one instead of taking over "AB".
    map.update_from_palette({{"S/A", {0, 8}}, {"S/C", {0, 0}}, {"S/B", {0, 8}}});
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.get_map_id("S/A"), "AA");
    EXPECT_EQ(map.get_map_id("S/B"), "AB");
    EXPECT_EQ(map.get_map_id("S/C"), "AC");

    // A map with a gap: the fresh id skips ids already given.
    EntityIDMap gap = EntityIDMap::parse(R"({"AA": ["S/A", "0,8"], "AC": ["S/C", "0,8"]})", "gap");
    gap.update_from_palette({{"S/A", {0, 8}}, {"S/N", {0, 8}}, {"S/C", {0, 8}}});
    EXPECT_EQ(gap.get_map_id("S/N"), "AB");
    // Entries missing from the new palette keep their ids: AA, AB and AC are still taken, so S/X
    // gets AD.
    gap.update_from_palette({{"S/X", {0, 8}}});
    EXPECT_EQ(gap.get_map_id("S/X"), "AD");
    EXPECT_EQ(gap.find("AC")->scene, "S/C");
}

TEST(EntityIDMap, WriterMatchesPackagedFile) {
    const std::string path = std::string(KESTRIN_TEST_DATA_DIR) + "/EntityIDMap.json";
    auto text = eng::fs::read_file(path);
    ASSERT_TRUE(text.has_value());
    LogCapture log;
    EntityIDMap map = EntityIDMap::parse(*text, path);
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_EQ(map.find("AA")->scene, "Scenes/Prefabs/Entities/Player");
    // Ids are 0, 1, 2, ... in order, so the update from the same list changes nothing.
    for (size_t i = 0; i < map.size(); ++i)
        EXPECT_EQ(map.entries()[i].id, encode_two_digits(int64_t(i)));
    // The text must match byte for byte, so rewriting an unchanged map leaves the file as it was.
    EXPECT_EQ(map.to_json(), *text);
}

TEST(EntityIDMapper, ReadsPackagedMapWhenReady) {
    eng::fs::set_packaged_roots({KESTRIN_TEST_DATA_DIR});
    // Emptied first, so the id found below can only come from what _ready reads.
    EntityIDMapper::set_map({});
    EntityIDMapper mapper;
    mapper._ready();
    EXPECT_EQ(EntityIDMapper::get_map_id("Scenes/Prefabs/Entities/Player"), "AA");
    EXPECT_EQ(EntityIDMapper::get_selector_info_arr({"S/A", {0, 8}}), (eng::Array{"S/A", "0,8"}));
    EXPECT_TRUE(mapper.auto_update);
}

TEST(EntityIDMapper, DevelopmentUpdateWritesTheMap) {
    const ::test::TempDir temp;
    const std::string path = temp / "EntityIDMap.json";
    ASSERT_TRUE(eng::fs::write_file_atomic(path, R"({"AA": ["S/A", "0,8"]})"));
    LogCapture log;
    ASSERT_TRUE(EntityIDMapper::update_map({{"S/A", {0, 8}}, {"S/B", {4, -2}}}, path));
    EXPECT_TRUE(log.printed("done"));
    // The exact layout counts: tabs, one array element to a line, and no line break at the end.
    EXPECT_EQ(
        *eng::fs::read_file(path),
        "{\n\t\"AA\": [\n\t\t\"S/A\",\n\t\t\"0,8\"\n\t],\n\t\"AB\": [\n\t\t\"S/B\",\n\t\t\"4,-2\"\n\t]\n}");
    EXPECT_EQ(EntityIDMapper::get_map_id("S/B"), "AB");
    ASSERT_TRUE(EntityIDMapper::clear_map(path));
    // Clearing keeps the file and writes an empty object, which still parses as a map.
    EXPECT_EQ(*eng::fs::read_file(path), "{}");
    EXPECT_TRUE(EntityIDMapper::map().empty());
    // The folder does not exist, so the write fails and the result says so.
    EXPECT_FALSE(EntityIDMapper::clear_map(temp / "missing/folder/map.json"));
}

}  // namespace
}  // namespace kestrin
