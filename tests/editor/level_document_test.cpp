/*
 * Tests how a sublevel of tiles and entities becomes the JSON level document and comes back,
 * including damaged, oversized and unstorable input. Most cases send a SubLevel through
 * encode_sublevel or save_level, check the packed text of a chunk, then read it with load_sublevel
 * and compare; others build the document by hand. Loaded entities keep raw property fields, which
 * testing::rebuild turns into values before they are compared. Layers split into chunks 32 columns
 * wide, and positions are written as base-64 digits, the row as row + 30. The last case writes
 * real files below a temporary user directory.
 */
#include <gtest/gtest.h>

#include "../engine/temp_dir.h"
#include "editor/level_document.h"
#include "editor/level_records.h"
#include "editor/packed_string.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "level_fixtures.h"
#include "log_capture.h"
#include "test_map.h"

namespace kestrin {
namespace {

using eng::Array;
using eng::Dictionary;
using eng::Variant;
using testing::chunk_run;
using testing::LogCapture;
using V = PropertyValue;

// Encoding and decoding share one entity id map, since an entity is stored by its id and not by
// its scene path.
class LevelDocument : public ::testing::Test {
protected:
    EntityIDMap map = testing::test_map();

    // Saves into sublevel 0 of a fresh document and loads it back in memory, so JSON text and
    // files play no part.
    LoadedSubLevel round_trip(const SubLevel& s) {
        Variant doc = new_level_document();
        save_level(doc, 0, s, {}, "1.0", map);
        return load_sublevel(doc, 0, map, LevelData{}, BackgroundSettings{});
    }
};

// Pins the tile record digit by digit: column within the chunk, row + 30, atlas x, atlas y,
// source, then '='. The digits follow the usual Base64 alphabet, so each holds 0 to 63.
TEST_F(LevelDocument, TileRoundTripTable) {
    struct Case {
        LevelTile tile;
        const char* key;
        const char* record;
    };
    // The chunk key is the column divided by 32, rounded down. Column -33 gives chunk -2 and digit
    // -33 + 64 = 31 (f), and row -5 gives 25 (Z), so that tile reads "fZEFD=". Rounding toward
    // zero would put column -1 into chunk 0 with a negative digit.
    const Case cases[] = {
        {{0, {-16, -30}, 0, {0, 0}}, "-1", "QAAAA="}, {{1, {-1, 0}, 1, {13, 8}}, "-1", "feNIB="},
        {{0, {0, 1}, 5, {1, 0}}, "0", "AfBAF="},      {{2, {31, 1}, 2, {2, 3}}, "0", "ffCDC="},
        {{3, {32, -30}, 0, {0, 0}}, "1", "AAAAA="},   {{4, {1000, 33}, 63, {63, 63}}, "31", "I////="},
        {{0, {-33, -5}, 3, {4, 5}}, "-2", "fZEFD="},
    };
    for (const auto& c : cases) {
        SubLevel s;
        s.tiles = {c.tile};
        const Dictionary sub = encode_sublevel(s, map);
        const Array& layers = sub.get("Layers").as_array();
        ASSERT_EQ(layers.size(), 5u);
        // A sublevel carries five layer objects even when one alone has tiles; the others must
        // stay empty rather than hold chunks with empty text.
        for (int l = 0; l < 5; ++l)
            EXPECT_EQ(layers[size_t(l)].as_dictionary().size(), l == c.tile.layer ? 1u : 0u);
        ASSERT_TRUE(layers[size_t(c.tile.layer)].as_dictionary().has(c.key)) << c.key;
        EXPECT_EQ(chunk_run(sub, c.tile.layer, c.key, "Tiles"), c.record);
        // A chunk holds both texts even when one of them has no records, and that one is stored as
        // plain empty text.
        EXPECT_EQ(layers[size_t(c.tile.layer)].as_dictionary().get(c.key).as_dictionary().get("Entities"),
                  Variant(""));

        const LoadedSubLevel back = round_trip(s);
        ASSERT_EQ(back.tiles.size(), 1u) << c.record;
        EXPECT_EQ(back.tiles[0], c.tile) << c.record;
    }
}

// Rows are stored as row + 30 in a digit of 0 to 63, which leaves rows -30 to 33. A tile with a
// value out of range is dropped whole, because a record has a fixed five digits and no place for a
// wider number.
TEST_F(LevelDocument, TilesTheFormatCannotHoldAreLeftOut) {
    SubLevel s;
    s.tiles = {
        {0, {5, 2}, kBoundaryTileSource, {0, 0}},  // boundary: never written, no warning
        {0, {5, 34}, 0, {0, 0}},                   // row digit 64
        {0, {5, -31}, 0, {0, 0}},                  // row digit -1
        {0, {6, 0}, 0, {64, 0}},
        {0, {7, 0}, 64, {0, 0}},
        {0, {8, 0}, 2, {1, 1}, 3},  // flipped: stored unflipped
        {3, {70, 40}, 1, {0, 0}},   // alone on its layer: the layer stays {}
    };
    LogCapture log;
    const Dictionary sub = encode_sublevel(s, map, "MyLevel.lvl");
    // The five warnings come from rows 34, -31 and 40, atlas column 64 and source 64. The boundary
    // tile and the flipped tile add none.
    EXPECT_EQ(log.warnings.size(), 5u);
    EXPECT_TRUE(log.warned("MyLevel.lvl layer 0: tile at (5, 34): row outside -30..33"));
    EXPECT_TRUE(sub.get("Layers").as_array()[3].as_dictionary().empty());
    EXPECT_TRUE(log.warned("atlas coordinates (64, 0) outside 0..63"));
    EXPECT_TRUE(log.warned("source id 64 outside 0..63"));
    // Only the flipped tile is stored, and nothing shifted into its record.
    EXPECT_EQ(chunk_run(sub, 0, "0", "Tiles"), "IeBBC=");

    // The record reads I = 8, e = 0 + 30, atlas B and B, source C = 2. No digit holds the flip, so
    // the tile's last field returns as 0 where 3 went in.
    const LoadedSubLevel back = round_trip(s);
    ASSERT_EQ(back.tiles.size(), 1u);
    EXPECT_EQ(back.tiles[0], (LevelTile{0, {8, 0}, 2, {1, 1}, 0}));
}

// The text must depend on the tiles and not on the order they were placed in, so one sublevel
// built in two orders has to give the same JSON.
TEST_F(LevelDocument, TilesAreWrittenInCellOrder) {
    SubLevel a, b;
    a.tiles = {
        {0, {40, 0}, 1, {0, 0}}, {0, {3, -2}, 1, {1, 0}}, {0, {3, -5}, 1, {2, 0}}, {1, {0, 0}, 1, {0, 0}}};
    b.tiles = {a.tiles[3], a.tiles[1], a.tiles[0], a.tiles[2]};
    EXPECT_EQ(eng::json_compact(encode_sublevel(a, map)), eng::json_compact(encode_sublevel(b, map)));
    // The first tile of a sits in column 40, chunk "1", yet chunk "0" comes first. Within chunk
    // "0", row -5 (digit Z) precedes row -2 (digit c), though the input lists them the other way
    // round.
    const Dictionary sub = encode_sublevel(a, map);
    EXPECT_EQ(sub.get("Layers").as_array()[0].as_dictionary().key_at(0), Variant("0"));
    EXPECT_EQ(chunk_run(sub, 0, "0", "Tiles"), "DZCAB=DcBAB=");
}

// An entity record is position, id, then one comma-separated field per property in list order,
// closed by '='. An entity without properties ends right after its id.
TEST_F(LevelDocument, EntitiesWithEveryPropertyKind) {
    SubLevel s;
    s.entities = {
        {0,
         {2, -1},
         testing::kTrack,
         {{"path", V::track_path({{1, 0}, {1, 0}, {0, 1}})}, {"open", V::boolean(true)}}},
        {0,
         {3, -1},
         testing::kBlock,
         {{"item", V::scene_path(testing::kMushroom)},
          {"label", V::of_text("GO, GO=NOW")},
          {"count", V::integer(400)},
          {"hidden", V::boolean(true)},
          {"tint", V::of_other(eng::Color(1, 0, 0, 1))}}},
        {2,
         {-40, 1},
         testing::kBlock,
         {{"item", V::none()},
          {"label", V::of_text("")},
          {"count", V::integer(0)},
          {"hidden", V::boolean(false)},
          {"tint", V::of_other(eng::Color(1, 1, 1, 1))}}},
        {1, {100, -30}, testing::kCoin, {}},
    };
    s.tiles = {{0, {2, 0}, 1, {0, 0}}};
    const Dictionary sub = encode_sublevel(s, map);
    // Path steps (1, 0) and (0, 1) become D and F. Commas and equals signs separate fields and
    // records, so the label stores ',' as '&' and '=' as 0x1f. The count 400 is 6 * 64 + 16,
    // written GQ. The colour leaves an empty field, which keeps the number of fields at five.
    EXPECT_EQ(chunk_run(sub, 0, "0", "Entities"), "Cd,AE,DDF,B=Dd,AD,AC,GO& GO\x1fNOW,GQ,B,=");
    // An item that is none is written "!!", which keeps it apart from an empty field. Column -40
    // lies in chunk -2 at -40 + 64 = 24, digit Y; 0 and false are both A.
    EXPECT_EQ(chunk_run(sub, 2, "-2", "Entities"), "Yf,AD,!!,,A,A,=");
    EXPECT_EQ(chunk_run(sub, 1, "3", "Entities"), "EA,AB=");
    // A chunk made by entities alone has empty tiles.
    EXPECT_EQ(sub.get("Layers").as_array()[1].as_dictionary().get("3").as_dictionary().get("Tiles"),
              Variant(""));

    const LoadedSubLevel back = round_trip(s);
    ASSERT_EQ(back.entities.size(), 4u);
    // Loaded by layer, then chunk, then record order.
    const SubLevel rebuilt = testing::rebuild(back, map);
    // The input lists the layer 2 entity before the layer 1 one, so the expected order swaps the
    // last two.
    const LevelEntity* expect[] = {&s.entities[0], &s.entities[1], &s.entities[3], &s.entities[2]};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rebuilt.entities[i].scene, expect[i]->scene);
        EXPECT_EQ(rebuilt.entities[i].tile, expect[i]->tile);
        EXPECT_EQ(rebuilt.entities[i].layer, expect[i]->layer);
        // Every kind reads back except the one the format never stores (the colour).
        auto want = expect[i]->properties;
        // The first block goes in with a red tint and comes back with white, so its expected value
        // has to be replaced before comparing.
        if (expect[i]->scene == testing::kBlock) want[4].value = V::of_other(eng::Color(1, 1, 1, 1));
        EXPECT_EQ(rebuilt.entities[i].properties, want) << i;
    }
    // The record has no offset in it: it comes from the id map, and position() adds it to the
    // centre of the cell, here 2 * 16 + 8 - 8 = 32 and -16 + 8 + 4 = -4.
    EXPECT_EQ(back.entities[0].offset, (eng::Vector2i{-8, 4}));
    EXPECT_EQ(back.entities[0].position(), (eng::Vector2{2 * 16 + 8 - 8, -16 + 8 + 4}));
}

// Failures are handled in two ways: a row out of range or a layer that does not exist drops the
// entity, while a scene unknown to the map keeps its place in the text with the id left blank.
TEST_F(LevelDocument, EntitiesThatCannotBeStored) {
    SubLevel s;
    s.entities = {{0, {1, 40}, testing::kCoin, {}},
                  {0, {1, 0}, "Scenes/Unmapped", {}},
                  {7, {1, 0}, testing::kCoin, {}}};
    LogCapture log;
    const Dictionary sub = encode_sublevel(s, map, "L");
    EXPECT_TRUE(
        log.warned("L entity Scenes/Prefabs/Entities/Items/Coin: entity at (1, 40): row outside -30..33"));
    EXPECT_TRUE(log.warned("Scenes/Unmapped has no id"));
    EXPECT_TRUE(log.warned("on layer 7"));
    // The unmapped scene is written with an empty id; loading it is the missing-id error.
    EXPECT_EQ(chunk_run(sub, 0, "0", "Entities"), "Be,=");
    // Only the record with the blank id reaches the loader, which turns it into one message for
    // the screen instead of an entity.
    const LoadedSubLevel back = round_trip(s);
    EXPECT_TRUE(back.entities.empty());
    EXPECT_EQ(back.screen_errors, std::vector<std::string>{std::string(kMissingEntityIdError)});
}

// The player travels as an ordinary record, and loading marks it through is_player. Both ids carry
// the offset (0, 8), so cell (0, 0) lands at (8, 16) and cell (4, -2) at 4 * 16 + 8 = 72 and -32 +
// 8 + 8 = -16.
TEST_F(LevelDocument, PlayerRecordAndDuplicateScenes) {
    SubLevel s;
    s.entities = {{0, {0, 0}, std::string(kPlayerScene), {}}, {0, {4, -2}, testing::kCoin, {}}};
    const LoadedSubLevel back = round_trip(s);
    ASSERT_EQ(back.entities.size(), 2u);
    EXPECT_TRUE(back.entities[0].is_player);
    EXPECT_EQ(back.entities[0].id, "AA");
    EXPECT_EQ(back.entities[0].position(), (eng::Vector2{8, 16}));
    EXPECT_FALSE(back.entities[1].is_player);
    // Two ids share the coin scene: the first is written, and its offset positions it.
    EXPECT_EQ(back.entities[1].id, "AB");
    EXPECT_EQ(back.entities[1].position(), (eng::Vector2{72, -16}));
}

// A chunk written by hand, as another program (or a damaged file) might.
TEST_F(LevelDocument, BadRecordsAreSkipped) {
    // The bad tile records are too short, too long, empty, out of column range or hold a character
    // that is no digit. The entity run has an unknown id, two records without a comma and one with
    // an empty position, followed by three usable ones.
    Dictionary chunk{{"Tiles", compress_string("AAAAA=AAAA=AAAAAA==gAAAA=A!AAA=BAAAB")},
                     {"Entities", compress_string("Cd,ZZ=AB=Cd=,AA=Cd,AD,B=Dd,AE,DD=Ed,AD,AC,X,B,B,=")}};
    Dictionary sub{
        {"Layers", Array{Dictionary{{"0", chunk}}, Dictionary{}, Dictionary{}, Dictionary{}, Dictionary{}}},
        {"Data", "A=A=A=A=A=A=A="},
        {"BG", "A=A=A=A=A=A=A="}};
    Variant doc = Dictionary{{"Levels", Array{sub}}};
    LogCapture log;
    const LoadedSubLevel back = load_sublevel(doc, 0, map, {}, {}, "shared.lvl");
    ASSERT_EQ(back.tiles.size(), 2u);  // "AAAAA" and the last record without its '='
    EXPECT_EQ(back.tiles[1].cell, (eng::Vector2i{1, -30}));
    EXPECT_TRUE(
        log.warned("shared.lvl sublevel 0 layer 0 chunk \"0\": tile record \"AAAA\" is not five digits"));
    EXPECT_TRUE(log.warned("tile record \"gAAAA\" has a bad digit"));  // column 32 in a band of 32
    EXPECT_TRUE(log.warned("entity record \"AB\" does not start with a position"));
    EXPECT_TRUE(log.warned("entity id \"ZZ\" is not in the entity id map"));
    // Four bad entity records raise just one message for the screen; the log has the details.
    EXPECT_EQ(back.screen_errors.size(), 1u);

    ASSERT_EQ(back.entities.size(), 3u);
    const SubLevel built = testing::rebuild(back, map);
    // A truncated record: the first field is read, the rest keep their defaults.
    std::vector<EntityProperty> props = testing::schema(testing::kBlock);
    // Entity 0 brings a single field, and that is no valid id, so the call reports false. Entity 2
    // brings all five fields, the last one empty, and reports true.
    EXPECT_FALSE(apply_property_fields(props, back.entities[0].fields, map, "t"));
    EXPECT_TRUE(built.entities[0].properties ==
                testing::schema(testing::kBlock));  // "B" is no id: item stays null
    EXPECT_TRUE(built.entities[1].properties[0].value == V::track_path({{1, 0}, {1, 0}}));
    EXPECT_TRUE(built.entities[2].properties[0].value == V::scene_path(testing::kMushroom));
    EXPECT_EQ(built.entities[2].properties[1].value.text, "X");
    EXPECT_TRUE(apply_property_fields(props, back.entities[2].fields, map, "t"));
}

// A chunk is taken or refused as a unit. Its key must be a plain decimal integer whose columns fit
// in an int: chunk 67108863 ends at column 67108863 * 32 + 31 = 2147483647, and the next one would
// overflow.
TEST_F(LevelDocument, BadChunksAreSkipped) {
    const std::string good = compress_string("AAAAA=");
    // One character over the limit and all the same letter, so the packed text is short while the
    // unpacked run is too long. The cap has to act on the unpacked size.
    const std::string bomb = compress_string(std::string(kMaxUnpackedRun + 1, 'A'));
    Dictionary layer;
    for (const char* key :
         {"abc", "1.5", " 1", "+1", "1 ", "", "99999999999999999999", "67108864", "-67108865"})
        layer[key] = Dictionary{{"Tiles", good}, {"Entities", ""}};
    layer["2"] = 5;
    layer["3"] = Dictionary{{"Tiles", 7}, {"Entities", ""}};
    layer["4"] = Dictionary{{"Tiles", "not*base64"}, {"Entities", ""}};
    // The tiles of this chunk are valid but are dropped together with its entities; the count of
    // three tiles below depends on it.
    layer["5"] = Dictionary{{"Tiles", good}, {"Entities", bomb}};
    layer["6"] = Dictionary{{"Tiles", compress_string("fAAAA=")}};  // no "Entities": read as empty
    // Digit f is column 31 of the chunk and '/' is row 63 - 30 = 33, so this tile lies in the last
    // column an int can hold and the last row the format can store.
    layer["67108863"] = Dictionary{{"Tiles", compress_string("f/AAA=")}, {"Entities", ""}};
    layer["-67108864"] = Dictionary{{"Tiles", good}, {"Entities", ""}};
    Dictionary sub{{"Layers", Array{layer, 3, Dictionary{}, Dictionary{}, Dictionary{}, Dictionary{}}},
                   {"Data", "A=A=A=A=A=A=A="},
                   {"BG", 12}};
    Variant doc = Dictionary{{"Levels", Array{Dictionary{}, sub}}};
    LogCapture log;
    // The background passed in must survive an unreadable "BG"; particles = 2 shows that it was
    // kept.
    BackgroundSettings bg;
    bg.particles = 2;
    const LoadedSubLevel back = load_sublevel(doc, 1, map, {}, bg, "f.lvl");
    ASSERT_EQ(back.tiles.size(), 3u);
    EXPECT_EQ(back.tiles[0].cell, (eng::Vector2i{6 * 32 + 31, -30}));
    EXPECT_EQ(back.tiles[1].cell, (eng::Vector2i{2147483647, 33}));
    EXPECT_EQ(back.tiles[2].cell, (eng::Vector2i{-2147483647 - 1, -30}));
    EXPECT_TRUE(log.warned("chunk \"99999999999999999999\": key is not a chunk index"));
    EXPECT_TRUE(log.warned("chunk \"67108864\": key is not a chunk index"));
    EXPECT_TRUE(log.warned("chunk \"2\": not an object of two texts"));
    EXPECT_TRUE(log.warned("chunk \"4\": \"Tiles\" not Base64"));
    EXPECT_TRUE(log.warned("chunk \"5\": \"Entities\" does not inflate"));
    EXPECT_TRUE(log.warned("f.lvl sublevel 1: layer 1 is not an object"));
    EXPECT_TRUE(log.warned("\"Layers\" has 6 layers"));
    EXPECT_TRUE(log.warned("\"BG\" is not a text"));
    EXPECT_EQ(back.bg.particles, 2);
}

// Uniqueness goes by layer and cell: the mushroom on layer 0 shares cell (2, 0) with the coin and
// is lost, while the one on layer 1 stays. The first entity wins.
TEST_F(LevelDocument, OneEntityPerCellAndLayerAndAtMostTheCapPerSublevel) {
    SubLevel s;
    s.entities = {{0, {2, 0}, testing::kCoin, {}},
                  {0, {2, 0}, testing::kMushroom, {}},
                  {1, {2, 0}, testing::kMushroom, {}}};
    LogCapture log;
    LoadedSubLevel back = round_trip(s);
    ASSERT_EQ(back.entities.size(), 2u);
    EXPECT_EQ(back.entities[0].scene, testing::kCoin);
    EXPECT_EQ(back.entities[1].layer, 1);
    EXPECT_TRUE(log.warned("a second entity at (2, 0); skipped"));
    EXPECT_TRUE(back.screen_errors.empty());

    s.entities.clear();
    const int over = 7;
    // The loop must not make duplicates, or skipping them would blur the count. Indices 0 and 1
    // share a cell on layers 0 and 1, (i / 2) % 32 walks down 32 rows, and i = 64 starts the next
    // column, so all 10007 places differ.
    for (int i = 0; i < int(kMaxEntitiesPerSubLevel) + over; ++i)
        s.entities.push_back({i % 2, {kMinColumn + i / 64, kMinRow + (i / 2) % 32}, testing::kCoin, {}});
    back = round_trip(s);
    EXPECT_EQ(back.entities.size(), kMaxEntitiesPerSubLevel);
    ASSERT_EQ(back.screen_errors.size(), 1u);
    EXPECT_NE(back.screen_errors[0].find("more than 10000 entities; " + std::to_string(over) + " left out"),
              std::string::npos)
        << back.screen_errors[0];
}

// Each run fits its own cap, but together they pass what one sublevel may unpack.
TEST_F(LevelDocument, UnpackBudgetPerSublevel) {
    // The run is about 3.5 MiB of one repeated record. Four chunks unpack to 14 MiB, and the fifth
    // would bring the sum to 17.5 MiB.
    std::string run;
    while (run.size() < (size_t(7) << 20) / 2) run += "AAAAA=";
    const std::string packed = compress_string(run);
    Dictionary layer;
    for (int c = 0; c < 5; ++c) layer[std::to_string(c)] = Dictionary{{"Tiles", packed}, {"Entities", ""}};
    Dictionary sub{{"Layers", Array{layer, Dictionary{}, Dictionary{}, Dictionary{}, Dictionary{}}},
                   {"Data", "A=A=A=A=A=A=A="},
                   {"BG", "A=A=A=A=A=A=A="}};
    Variant doc = Dictionary{{"Levels", Array{sub}}};
    LogCapture log;
    // The repeated records name a single cell of their chunk. Tiles are not thinned out by cell as
    // entities are, so an accepted chunk adds its full 2048, which is 32 columns times 64 rows.
    const LoadedSubLevel back = load_sublevel(doc, 0, map, {}, {}, "big.lvl");
    // Four chunks fit the budget, each capped at one record per cell; the fifth is refused.
    EXPECT_EQ(back.tiles.size(), 4 * kMaxRecordsPerChunk);
    EXPECT_TRUE(log.warned("big.lvl sublevel 0 layer 0 chunk \"0\": more than 2048 tile records"));
    EXPECT_TRUE(log.warned("chunk \"4\": \"Tiles\" does not inflate"));
}

// The JSON reader's objects find keys linearly: a file made of one huge object is refused
// before it is read, quickly, while a real level's widest objects are far below the limit.
TEST_F(LevelDocument, ObjectsTooWideAreRefused) {
    std::string layer = "{";
    // Counting up to and including kMaxObjectMembers gives 16385 members, one more than allowed.
    for (size_t i = 0; i <= kMaxObjectMembers; ++i)
        layer += (i ? ",\"" : "\"") + std::to_string(i) + "\":{\"Tiles\":\"\",\"Entities\":\"\"}";
    layer += "}";
    const std::string text =
        R"({"Info":{},"Levels":[{"Layers":[)" + layer + R"(,{},{},{},{}],"Data":"","BG":""}]})";
    // The wide object lies deep inside "Levels", so the check has to count the members of nested
    // objects and not just the outermost one.
    LevelFileParse p = parse_level_file(text, "wide.lvl");
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.error, "wide.lvl: not a level file: an object has more than 16384 members");
    // Colons and braces inside strings are not members.
    EXPECT_TRUE(parse_level_file(R"({"a":"{:::}","b\":{":1})", "s.lvl").ok());
}

// An empty object stands for a sublevel that was never saved: loading hands back the data and
// background passed in, with saved false and no warning.
TEST_F(LevelDocument, NeverSavedSublevel) {
    Variant doc = new_level_document();
    EXPECT_EQ(level_file_text(doc), R"({"Info":{},"Levels":[{},{},{},{},{}]})");
    LevelData data{4, 1, 5, 2, true, -300, 99};
    BackgroundSettings bg{1, 2, -16, 1, 1, 1, true};
    LogCapture log;
    for (int i = 0; i < 5; ++i) {
        const LoadedSubLevel s = load_sublevel(doc, i, map, data, bg);
        EXPECT_FALSE(s.saved);
        EXPECT_TRUE(s.tiles.empty() && s.entities.empty());
        EXPECT_EQ(s.data, data);
        EXPECT_EQ(s.bg, bg);
    }
    EXPECT_TRUE(log.warnings.empty());

    // Saving sublevel 2 leaves the others {}, and an empty layer is {}.
    SubLevel one;
    one.tiles = {{0, {0, 0}, 1, {0, 0}}};
    save_level(doc, 2, one, {}, "v", map);
    const Array& levels = doc.as_dictionary().get("Levels").as_array();
    EXPECT_EQ(levels[1], Variant(Dictionary{}));
    EXPECT_EQ(eng::json_compact(levels[2].as_dictionary().get("Layers").as_array()[1]), "{}");
    EXPECT_TRUE(load_sublevel(doc, 2, map, data, bg).saved);
    EXPECT_FALSE(load_sublevel(doc, 3, map, data, bg).saved);
}

// A level of every feature, saved into sublevels 0 and 3.
Variant full_document(const EntityIDMap& map) {
    SubLevel s;
    // Makes 86 columns times 11 rows, 946 tiles in chunks -1 to 2, with values the format can
    // hold. The added 60 and 200 keep the left side of % positive, since C++ gives a negative
    // remainder for a negative operand: at x = -16, x * 7 + 200 is 88.
    for (int x = -16; x < 70; ++x)
        for (int y = -30; y <= 1; y += 3)
            s.tiles.push_back({(x + y + 60) % 5, {x, y}, (x * 7 + 200) % 20, {x & 15, (y + 30) % 9}});
    s.entities = {
        {0, {0, 0}, std::string(kPlayerScene), {}},
        {1,
         {5, -3},
         testing::kBlock,
         {{"item", V::scene_path(testing::kCoin)},
          {"label", V::of_text("A, B & C = D")},
          {"count", V::integer(64)},
          {"hidden", V::boolean(true)},
          {"tint", V::of_other(eng::Color(1, 1, 1, 1))}}},
        {1,
         {-9, -29},
         testing::kTrack,
         {{"path", V::track_path({{0, -1}, {1, -1}, {1, 0}})}, {"open", V::boolean(false)}}},
        {4, {200, 1}, testing::kCoin, {}},
    };
    s.data = {11, 1, 19, 2, true, -512, 300};
    s.bg = {1, 2, -40, 1, 3, 2, true};
    Variant doc = new_level_document();
    testing::LogCapture log;
    save_level(doc, 0, s, {"MY LEVEL", "ME", "FIRST, SECOND", 3}, "1.0.2", map);
    // Sublevel 3 differs from sublevel 0 in tile count and theme, so mixing up the two indices
    // would show.
    s.tiles.resize(10);
    s.data.theme = 3;
    save_level(doc, 3, s, {"MY LEVEL", "ME", "FIRST, SECOND", 3}, "1.0.2", map);
    EXPECT_TRUE(log.warnings.empty());
    return doc;
}

// Loading and saving again must reproduce the text exactly, key order included, so a level can be
// opened and saved repeatedly without drifting.
TEST_F(LevelDocument, SaveLoadSaveGivesTheSameDocument) {
    const Variant doc = full_document(map);
    const std::string text = level_file_text(doc);

    LevelFileParse parsed = parse_level_file(text, "MyLevel.lvl");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    Variant again = parsed.document;
    const LevelInfo info = read_level_info(again);
    EXPECT_EQ(info, (LevelInfo{"MY LEVEL", "ME", "FIRST, SECOND", 3}));
    // These are the two sublevels that were filled; saving another one would turn its {} into a
    // saved sublevel and change the text.
    for (int i : {0, 3}) {
        LogCapture log;
        const LoadedSubLevel loaded = load_sublevel(again, i, map, {}, {}, "MyLevel.lvl");
        EXPECT_TRUE(log.warnings.empty());
        EXPECT_TRUE(loaded.saved);
        save_level(again, i, testing::rebuild(loaded, map), info, "1.0.2", map);
    }
    EXPECT_EQ(level_file_text(again), text);
}

// Key order and white space carry no meaning for loading: the document written with sorted keys
// and indentation must give the same content as the compact one.
TEST_F(LevelDocument, SortedDownloadLoadsTheSame) {
    const Variant doc = full_document(map);
    const std::string sorted = eng::json_sorted(doc, "  ");
    // Guards the test itself: if both texts were equal, the rest would prove nothing about order.
    ASSERT_NE(sorted, level_file_text(doc));
    LevelFileParse parsed = parse_level_file(sorted, "download.lvl");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.document.as_dictionary().key_at(0), Variant("Info"));
    EXPECT_EQ(read_level_info(parsed.document), read_level_info(doc));
    for (int i = 0; i < 5; ++i) {
        const LoadedSubLevel a = load_sublevel(doc, i, map, {}, {});
        const LoadedSubLevel b = load_sublevel(parsed.document, i, map, {}, {});
        EXPECT_EQ(a.saved, b.saved);
        EXPECT_EQ(a.data, b.data);
        EXPECT_EQ(a.bg, b.bg);
        // Chunk keys sort as text ("-1" < "0" < "1" < "10" < "2"), so compare as sets.
        auto key = [](const LevelTile& t) {
            return std::tuple(t.layer, t.cell.x, t.cell.y, t.source, t.atlas.x, t.atlas.y);
        };
        // Tiles are compared in full as sorted tuples; for entities just the count is compared.
        std::vector<std::tuple<int, int, int, int, int, int>> ta, tb;
        for (const auto& t : a.tiles) ta.push_back(key(t));
        for (const auto& t : b.tiles) tb.push_back(key(t));
        std::sort(ta.begin(), ta.end());
        std::sort(tb.begin(), tb.end());
        EXPECT_EQ(ta, tb);
        ASSERT_EQ(a.entities.size(), b.entities.size());
    }
}

// Saving edits the document in place. Levels, Info and the unknown key Extra keep their positions
// and Version is added at the end, while Info is rewritten as Name, Author, Description,
// Difficulty although it began with Difficulty.
TEST_F(LevelDocument, CompactOutputWithInfoInOrder) {
    Variant doc = Dictionary{
        {"Levels", Array{}}, {"Info", Dictionary{{"Difficulty", 1}, {"Name", "OLD"}}}, {"Extra", true}};
    SubLevel s;
    s.entities = {{0, {0, 0}, testing::kCoin, {}}};
    save_level(doc, 1, s, {"NAME", "AUTHOR", "SAYS \"HI\"", 2}, "2.1", map);
    const std::string text = level_file_text(doc);
    // Calling rfind with position 0 tests for a prefix. The empty "Levels" is filled up to five
    // entries, so one {} stands before the saved sublevel and three follow it.
    EXPECT_EQ(text.rfind(R"({"Levels":[{},{"Layers":[{"0":{"Tiles":"","Entities":")", 0), 0u) << text;
    EXPECT_NE(text.find(R"("Data":"A=A=A=A=A=DQ=GQ=","BG":"A=A=A=A=A=A=A="},{},{},{}],)"), std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            R"("Info":{"Name":"NAME","Author":"AUTHOR","Description":"SAYS \"HI\"","Difficulty":2},"Extra":true,"Version":"2.1"})"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);

    // A document that is not an object, or has too many sublevels, is made whole first.
    Variant odd = Array{1};
    save_level(odd, 0, s, {}, "v", map);
    EXPECT_EQ(odd.as_dictionary().get("Levels").as_array().size(), 5u);
    Variant many = Dictionary{{"Levels", Array{1, 2, 3, 4, 5, 6, 7}}};
    LogCapture log;
    // Index 4 is the last valid sublevel, so cutting seven entries down to five must still leave
    // room for it.
    save_level(many, 4, s, {}, "v", map);
    EXPECT_EQ(many.as_dictionary().get("Levels").as_array().size(), 5u);
    EXPECT_TRUE(log.warned("extra ones dropped"));
}

// The parser yields either an object or an error that starts with the file name, and load_sublevel
// takes a document of the wrong shape and returns an empty sublevel.
TEST_F(LevelDocument, NonObjectFilesNeverCrash) {
    for (const char* text : {"", "[]", "3", "\"level\"", "{", "null", "{\"Levels\": 3}"}) {
        LevelFileParse p = parse_level_file(text, "x.lvl");
        if (p.ok()) {
            EXPECT_TRUE(p.document.is(eng::VariantType::DICTIONARY));
        } else {
            EXPECT_EQ(p.error.rfind("x.lvl: not a level file", 0), 0u) << p.error;
        }
    }
    LogCapture log;
    const Variant odd[] = {
        Variant(),
        Variant(Array{1, 2}),
        Variant("text"),
        Variant(Dictionary{{"Levels", 3}}),
        Variant(Dictionary{{"Levels", Array{1}}}),
        Variant(Dictionary{{"Levels", Array{Dictionary{{"Layers", 5}, {"Data", 3}}}}}),
        Variant(Dictionary{{"Levels", Array{Dictionary{{"Layers", Array{1, Array{}, "x"}}, {"Data", "A"}}}}}),
    };
    for (const auto& doc : odd) {
        // 0 and 4 are the ends of the valid range; -1 and 5 lie just outside it.
        for (int i : {-1, 0, 4, 5}) {
            const LoadedSubLevel s = load_sublevel(doc, i, map, {}, {});
            EXPECT_TRUE(s.tiles.empty() && s.entities.empty());
        }
        EXPECT_EQ(read_level_info(doc).difficulty, 0);
    }
    // Difficulty is clamped on reading, so 99.0 becomes 4, and a floating-point number is
    // accepted.
    EXPECT_EQ(read_level_info(Dictionary{{"Info", Dictionary{{"Difficulty", 99.0}}}}).difficulty, 4);
}

TEST_F(LevelDocument, WriteFileIntoCustomLevels) {
    const ::test::TempDir temp;
    const std::string& dir = temp.path();
    // This must come before the first write, because custom_levels is created below the user
    // directory.
    eng::fs::set_user_dir(dir);
    const Variant doc = full_document(map);
    {
        LogCapture log;
        std::string error;
        // The name loses < > : ? ! and /, which leaves "MyLevel.lvl".
        ASSERT_TRUE(write_level_file(doc, "My<Level>:?!/.lvl", &error)) << error;
        EXPECT_TRUE(log.printed("saved"));
    }
    auto text = eng::fs::read_file(dir + "/custom_levels/MyLevel.lvl");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, level_file_text(doc));
    LevelFileParse back = read_level_file(dir + "/custom_levels/MyLevel.lvl");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.document, doc);

    // Saving again replaces the file.
    ASSERT_TRUE(write_level_file(new_level_document(), "MyLevel.lvl"));
    EXPECT_EQ(*eng::fs::read_file(dir + "/custom_levels/MyLevel.lvl"), level_file_text(new_level_document()));
    // A single entry shows that replacing the file leaves no temporary file beside it.
    EXPECT_EQ(eng::fs::list_files(dir + "/custom_levels"), std::vector<std::string>{"MyLevel.lvl"});

    // Cleaning leaves nothing but dots, or nothing at all, of these names, so the write is refused
    // with a message.
    for (const char* bad : {"", "/", "..", "?.!", "./"}) {
        std::string error;
        EXPECT_FALSE(write_level_file(doc, bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    // The literal is split after \x01 because a hex escape takes in the hex digits that follow it,
    // and "\x01B" would be the single character 0x1B.
    EXPECT_EQ(clean_level_file_name("A\x01"
                                    "B\nC.lvl"),
              "ABC.lvl");
    EXPECT_FALSE(read_level_file(dir + "/custom_levels/none.lvl").ok());

    // A file over the size cap is refused without being read whole.
    std::string huge(kMaxLevelFileBytes + 1, ' ');
    // Braces around the spaces make the text a valid empty object, so its size, one byte over the
    // cap, is the sole ground for refusing it.
    huge.front() = '{';
    huge.back() = '}';
    ASSERT_TRUE(eng::fs::write_file_atomic(dir + "/huge.lvl", huge));
    LevelFileParse big = read_level_file(dir + "/huge.lvl");
    EXPECT_FALSE(big.ok());
    EXPECT_NE(big.error.find("huge.lvl: larger than 32 MiB"), std::string::npos) << big.error;
}

}  // namespace
}  // namespace kestrin
