// Level sources: what the compiler says about broken ones, what it makes of good ones, and
// what the lint finds in levels that break one rule each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level_build.h"
#include "source_text.h"

using namespace kestrin::levels;

namespace {

// Runs level sources held in strings through the two entry points of the compiler. build() passes
// whole sets of files to build_levels and keeps the messages, which suits syntax errors and the
// lint; compile_level handles one source and returns its scene JSON, or throws LevelError. Both
// share the legend that gives the map glyphs their meaning, parsed once on the first call and kept
// for the rest of the process. flat_level() supplies a valid level that a test can spoil in one
// place.
const Legend& shared_legend() {
    static const Legend legend = Legend::parse(KESTRIN_LEVEL_LEGEND, kestrin::gfx::read_file(KESTRIN_LEVEL_LEGEND));
    return legend;
}

// Parsed on first use and then shared, like the legend. build() passes it on with each set of
// sources, and the lint rows on walls and pits depend on the jump it describes.
const Physics& physics() {
    static const std::string file = std::string(KESTRIN_TEST_DATA_DIR) + "/ClassicPhysics.json";
    static const Physics p = Physics::parse(file, kestrin::gfx::read_file(file));
    return p;
}

// Builds levels given as (source path below content/levels, text); returns every message.
std::vector<std::string> build(const std::vector<std::pair<std::string, std::string>>& sources) {
    std::vector<SourceFile> files;
    // The scene name is derived from the relative path, so the folder and file name in a test row
    // matter: pipes and warps name their targets by scene, and the world and level checks read the
    // path too.
    for (const auto& [rel, text] : sources) files.push_back({rel, scene_of_source(rel), text});
    return build_levels(files, shared_legend(), KESTRIN_TEST_DATA_DIR, physics()).errors;
}

// Puts one message on each line, so a test can search the whole text for a fragment; an empty
// result means that there were no messages.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v) s += e + "\n";
    return s;
}

// A flat main level of world 1: start, a stretch of ground, flagpole and castle.
std::string flat_level(const std::string& head = "", const std::string& row = "@                  F  C") {
    return "campaign = KTR1\nworld_id = 1\nlevel_id = 1\n" + head + "origin = 0,-1\nmap\n" + row + "\n" +
           std::string(std::max<size_t>(row.size(), 24), '#') + "\nend\n";
}

}  // namespace

TEST(LevelCompiler, BrokenSourcesStopWithFileLineAndColumn) {
    // Lines and columns count from 1 and point at the offending text, not just at its line. In the
    // Pool row the JSON error is given in terms of the level file: 5:20 is the second comma on the
    // fifth line.
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"map\n@`\n##\nend\n", "t.lvl:2:2: unknown glyph '`'"},
        {"map\n@\n##\n", "t.lvl:1:1: 'map' has no closing 'end' line"},
        {"theme = Overworld\n", "t.lvl:1:1: the level has no map"},
        {"map\nend\nmap\nend\n", "t.lvl:3:1: a second map (a level has one)"},
        {"colour = 3\nmap\nend\n", "t.lvl:1:1: unknown header key 'colour'"},
        {"world_id = two\nmap\nend\n", "t.lvl:1:12: world_id must be a whole number"},
        {"theme = Moon\nmap\nend\n", "t.lvl:1:9: unknown theme 'Moon'"},
        {"level_id = 5\nmap\nend\n", "t.lvl:1:12: level_id is 1 to 4"},
        {"map\n @\t#\nend\n", "t.lvl:2:3: a tab in the map (use spaces or '.')"},
        {"map\n@@\n##\nend\n", "t.lvl:2:2: a second 'Player' (there is one per level)"},
        {"entity x Foo anchor=center\nmap\nend\n", "t.lvl:1:10: entity 'Foo' needs scene= or type="},
        {"entity x Foo type=Node2D shiny\nmap\nend\n", "t.lvl:1:26: unknown flag 'shiny'"},
        {"entity x Foo like=`\nmap\nend\n", "t.lvl:1:14: like= needs an entity glyph defined before, not '`'"},
        {"entity x Foo type=Node2D anchor=middle\nmap\nend\n", "t.lvl:1:26: unknown anchor 'middle'"},
        {"tile xy 0,0\nmap\nend\n", "t.lvl:1:6: a glyph is one printable character, not 'xy'"},
        {"tile x 0,0 sticky\nmap\nend\n", "t.lvl:1:12: tile collision is solid, oneway or none, not 'sticky'"},
        {"map\n@\n#\nend\nat 5,5 item_amount=3\n", "t.lvl:5:1: no entity at cell 5,5"},
        {"at 1.5,2\nmap\nend\n", "t.lvl:1:4: a cell is X,Y in whole numbers, not '1.5,2'"},
        {"place # 0,0\nmap\nend\n", "t.lvl:1:7: place needs an entity glyph, not '#'"},
        {"map\nend\nnode Pool\n{\n  \"type\": \"Node2D\",,\n}\nend\n", "t.lvl:5:20: bad JSON in 'Pool'"},
        {"map\nend\nconnect A sig B\n", "t.lvl:3:1: connect needs FROM SIGNAL TO METHOD"},
        {"name = \"open\nmap\nend\n", "t.lvl:1:8: unterminated quoted text"},
        {"frobnicate\nmap\nend\n", "t.lvl:1:1: unknown statement 'frobnicate'"},
    };
    for (const auto& c : cases) {
        std::string errors = joined(build({{"t.lvl", c.source}}));
        // Looks for a fragment, so further messages caused by the same mistake do not fail the
        // row.
        EXPECT_NE(errors.find(c.message), std::string::npos) << "source:\n" << c.source << "\ngave:\n" << errors;
    }
}

TEST(LevelCompiler, GlyphsBecomeTilesAndPlacedNodes) {
    // The origin makes the first map character cell (-2,-3), so "b" is at (-1,-3), "q" at (1,-3),
    // "x" at (0,-2) and "o" at (2,-2). The two "at" lines after the map address the coin and the
    // question block by these cells.
    std::string src =
        "name = Room\nsky = #000000\nbackground.primary_layer = 1\norigin = -2,-3\n"
        "entity x  Exit  like=v pipe_id=2 target_level=Scenes/Levels/KTR1/World1/1-1a\n"
        "map\n"
        ".b?q\n"
        "@ x]o\n"
        "#####\n"
        "end\n"
        "at 2,-2 offset=4,0\n"
        "at 1,-3 item_amount=3\n";
    Level lv = compile_level("r.lvl", "Scenes/Levels/KTR1/World1/9-9", src, shared_legend());
    const Json& root = lv.scene_json["root"];
    EXPECT_EQ(root["name"], "Room");
    const Json& kids = root["children"];
    // Guards the fixed indexes below and the names.begin() + 6 further down, which would run past
    // the end of a shorter list.
    ASSERT_GE(kids.size(), 6u);
    EXPECT_EQ(kids[0]["name"], "Sky");
    EXPECT_EQ(kids[1]["name"], "LevelBG");
    // What the header leaves out of the background follows the theme ("Auto").
    EXPECT_EQ(kids[1]["properties"]["primary_layer"], 1);
    EXPECT_EQ(kids[1]["properties"]["time_of_day"], 2);
    EXPECT_EQ(kids[1]["properties"]["particles"], 4);
    // This source sets no sky, so its background is the first child, where the room above has Sky
    // in front of it.
    const Json heaven = compile_level("h.lvl", "Scenes/Levels/KTR1/CoinHeavens/CoinHeaven9",
                                      "class = CoinHeaven\nmap\n@\n#\nend\n", shared_legend()).scene_json;
    const Json& heaven_bg = heaven["root"]["children"][0];
    EXPECT_EQ(heaven_bg["name"], "LevelBG");
    EXPECT_EQ(heaven_bg["properties"]["primary_layer"], 2) << "no hills under a coin heaven";
    EXPECT_EQ(kids[2]["instance"], "Scenes/Prefabs/DropShadow");
    // Rows are stored without trailing blanks. ".b?q" becomes "  ?", as the brick and the block
    // leave air and the last blank is cut; "@ x]o" becomes "  []", where the pipe entity paints
    // the left half of its mouth.
    const Json& td = kids[3]["properties"]["tile_data"];
    EXPECT_EQ(td["origin"], Json::array({-2, -3}));
    // Entities leave air behind; a pipe mouth paints its tile; '?' is scenery, 'q' a block.
    EXPECT_EQ(td["rows"], Json::array({"  ?", "  []", "#####"}));
    std::vector<std::string> names;
    for (const auto& k : kids) names.push_back(k["name"]);
    // Column by column from the left: the player, the brick, the pipe, the block, the coin.
    EXPECT_EQ(std::vector<std::string>(names.begin() + 6, names.end()),
              (std::vector<std::string>{"Player", "Brick1", "Exit1", "QuestionBlock1", "Coin1"}));
    // Returns a copy of the named child, or an empty Json if there is none, so a missing node
    // shows up as a failed comparison.
    auto node = [&](const std::string& n) {
        for (const auto& k : kids)
            if (k["name"] == n) return k;
        return Json();
    };
    // Cells are 16 px wide. The player is centred in its column, -2 * 16 + 8 = -24, and stands on
    // the lower edge of its row, (-2 + 1) * 16 = -16.
    EXPECT_EQ(node("Player")["properties"]["position"], Json::array({-24, -16}));      // bottom of (-2,-2)
    EXPECT_EQ(node("Brick1")["properties"]["position"], Json::array({-8, -40}));       // centre of (-1,-3)
    // The mouth covers cells 0 and 1, so its middle is at x = 16, and the top of row -2 is at -32.
    EXPECT_EQ(node("Exit1")["properties"]["position"], Json::array({16, -32}));        // mouth's top middle
    EXPECT_EQ(node("Exit1")["properties"]["pipe_id"], 2);
    // The centre of column 2 is 2 * 16 + 8 = 40, and the offset from the "at" line adds 4.
    EXPECT_EQ(node("Coin1")["properties"]["position"], Json::array({44, -24}));        // centre of (2,-2) + 4
    EXPECT_EQ(node("QuestionBlock1")["properties"]["item_amount"], 3);
    EXPECT_EQ(node("QuestionBlock1")["instance"], "Scenes/Prefabs/Entities/Blocks/QuestionBlock");
}

TEST(LevelCompiler, ChallengeEntitiesGoUnderTheChallengeMarker) {
    // The "at" line is appended after the map and finds the red coin by its cell: third column, y
    // = -1.
    std::string src = flat_level("", "@ r E  o           F  C") + "at 2,-1 id=3\n";
    Level lv = compile_level("c.lvl", "Scenes/Levels/KTR1/World1/1-1", src, shared_legend());
    // Points into lv.scene_json, so lv has to outlive it.
    const Json* marker = nullptr;
    for (const auto& k : lv.scene_json["root"]["children"])
        if (k["name"] == "ChallengeNodes") marker = &k;
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ((*marker)["type"], "ChallengeNodes");
    // Only the red coin and the egg belong here; the plain coin "o" in the same row must not be
    // moved under the marker.
    ASSERT_EQ((*marker)["children"].size(), 2u);
    EXPECT_EQ((*marker)["children"][0]["name"], "RedCoin1");
    EXPECT_EQ((*marker)["children"][0]["properties"]["id"], 3);
    // An item property holds the full file name with .scene.json, while the instance paths checked
    // in the other tests leave the suffix out.
    EXPECT_EQ((*marker)["children"][1]["properties"]["item"], "Scenes/Prefabs/Entities/Items/TalvoEgg.scene.json");
}

TEST(LevelLint, EachBrokenRuleIsReportedAtItsEntity) {
    // The far side of the pipe rows. In is the exit with pipe_id 1 that a pipe from 1-1 can arrive
    // at, and Out leads back to pipe_id 2 there. A main level therefore needs both a pipe with id
    // 1 and an exit-only pipe with id 2 to pass; asking for id 3 finds no exit.
    const std::string room_1_1a =
        "theme = Underground\nentity x Out like=v pipe_id=2 target_level=Scenes/Levels/KTR1/World1/1-1\n"
        "entity y In like=v pipe_id=1 exit_only=true\norigin = 0,-2\nmap\n"
        "  y]\n@ {}  x]\n########\nend\n";
    // 1 + 210 + 4 = 215 cells, over the limit of 200. The passing twin has the same length with
    // its checkpoint in column 151, past the middle.
    const std::string long_row = "@" + std::string(210, ' ') + "F  C";
    // The jump rows bracket the limits: a wall of 6 cells is too high and one of 4 is not; a pit
    // of 9 cells is too wide and one of 6 is not. The two floor rows use one map and differ only
    // in whether "~" is oneway or solid. For a warp zone at column 8 the side mouths are expected
    // four cells away, in columns 4 and 12, which is why the missing right one is reported at cell
    // 12,-1.
    struct Case {
        const char* what;
        // All sources of a row are built together, so a pipe in one can lead to an exit in
        // another. The rows that use substr cut the first header lines off flat_level() so that
        // the row can give its own.
        std::vector<std::pair<std::string, std::string>> sources;
        const char* message;  // empty: no message at all
    } cases[] = {
        {"a good flat level", {{"KTR1/World1/1-1.lvl", flat_level()}}, ""},
        {"a pipe to nowhere",
         {{"KTR1/World1/1-1.lvl", flat_level("entity x P like=v pipe_id=1 target_level=Scenes/Levels/KTR1/World1/1-9\n", "@   x]             F  C")}},
         "KTR1/World1/1-1.lvl:7:5: P1: target_level names Scenes/Levels/KTR1/World1/1-9, which is no level source and no scene"},
        {"a pipe whose target has no exit of its id",
         {{"KTR1/World1/1-1.lvl", flat_level("entity x P like=v pipe_id=3 target_level=Scenes/Levels/KTR1/World1/1-1a\n", "@   x]             F  C")},
          {"KTR1/World1/1-1a.lvl", room_1_1a}},
         "KTR1/World1/1-1.lvl:7:5: P1: Scenes/Levels/KTR1/World1/1-1a has no exit-only pipe with pipe_id 3"},
        {"a pipe and its exit",
         {{"KTR1/World1/1-1.lvl", flat_level("entity x P like=v pipe_id=1 target_level=Scenes/Levels/KTR1/World1/1-1a\nentity z Back like=v pipe_id=2 exit_only=true\n", "@   x]   z]        F  C")},
          {"KTR1/World1/1-1a.lvl", room_1_1a}},
         ""},
        {"a door without partner", {{"KTR1/World1/1-1.lvl", flat_level("", "@  O               F  C")}}, "Door1: no other door with door_id 0"},
        {"a warp to a missing level",
         {{"KTR1/World1/1-1.lvl", flat_level("entity x Warp like=W world_num=4 level_num=1\n", "@   x]             F  C")}},
         "Warp1: the warp leads to Scenes/Levels/KTR1/World4/4-1, which does not exist"},
        {"a warp zone with its three mouths", {{"KTR1/World1/1-1.lvl", flat_level("entity 9 Zone like=& pipe_destinations=1,1,1\n", "@   []  9]  []     F  C")}}, ""},
        {"a warp zone of one pipe", {{"KTR1/World1/1-1.lvl", flat_level("entity 9 Zone like=& pipe_destinations=-1,1,-1 enable_sides=false\n", "@       9]         F  C")}}, ""},
        {"a warp zone that lacks a mouth", {{"KTR1/World1/1-1.lvl", flat_level("entity 9 Zone like=& pipe_destinations=1,1,1\n", "@   []  9]         F  C")}},
         "KTR1/World1/1-1.lvl:7:9: Zone1's right pipe has no pipe mouth [] at cell 12,-1"},
        {"a warp zone to a missing world", {{"KTR1/World1/1-1.lvl", flat_level("entity 9 Zone like=& pipe_destinations=1,1,-1\n", "@   []  9]  []     F  C")}},
         "Zone1's right pipe: the warp leads to Scenes/Levels/KTR1/World-1/-1-1, which does not exist"},
        {"a warp zone without its worlds", {{"KTR1/World1/1-1.lvl", flat_level("entity 9 Zone like=& pipe_destinations=2,3\n", "@   []  9]  []     F  C")}},
         "Zone1: pipe_destinations must be three worlds, LEFT,MIDDLE,RIGHT"},
        {"a vine without a way up", {{"KTR1/World1/1-1.lvl", flat_level("", "@   V              F  C")}}, "Brick1: a vine needs a coin heaven return point (^) in the level"},
        {"a start in the air",
         {{"KTR1/World1/1-1.lvl", "origin = 0,-3\nmap\n@\n\n  ####################F  C\n########################\nend\n"}},
         "KTR1/World1/1-1.lvl:3:1: the player start does not stand on solid ground"},
        {"a wall too high to jump",
         {{"KTR1/World1/1-1.lvl", "origin = 0,-6\nmap\n         H\n         H\n         H\n         H\n         H\n@        H         F  C\n########################\nend\n"}},
         "EndFlagpole cannot be reached from the player start within the jump envelope"},
        {"a wall within reach",
         {{"KTR1/World1/1-1.lvl", "origin = 0,-4\nmap\n         H\n         H\n         H\n@        H         F  C\n########################\nend\n"}},
         ""},
        {"a pit too wide to jump",
         {{"KTR1/World1/1-1.lvl", "origin = 0,-1\nmap\n@                   F  C\n#####         ##########\nend\n"}},
         "EndFlagpole cannot be reached"},
        {"a pit within reach",
         {{"KTR1/World1/1-1.lvl", "origin = 0,-1\nmap\n@                   F  C\n########      ##########\nend\n"}},
         ""},
        {"a flag over a one-way floor, jumped through from below",
         {{"KTR1/World1/1-1.lvl", "tile ~ 7,0 oneway\norigin = 0,-5\nmap\n                   F  C\n~~~~~~~~~~~~~~~~~~~~~~~~\n\n\n@\n########################\nend\n"}},
         ""},
        {"a flag over a solid floor",
         {{"KTR1/World1/1-1.lvl", "tile ~ 7,0 solid\norigin = 0,-5\nmap\n                   F  C\n~~~~~~~~~~~~~~~~~~~~~~~~\n\n\n@\n########################\nend\n"}},
         "EndFlagpole cannot be reached"},
        {"an enemy in the ground",
         {{"KTR1/World1/1-1.lvl", flat_level() + "place s 5,0\n"}},
         "KTR1/World1/1-1.lvl:9:1: Stumpel1 is inside a solid tile at cell 5,0"},
        {"a flagpole without castle", {{"KTR1/World1/1-1.lvl", flat_level("", "@                  F")}}, "EndFlagpole: a flagpole needs its castle (C) behind it"},
        {"a main level without end", {{"KTR1/World1/1-1.lvl", flat_level("", "@")}}, "KTR1/World1/1-1.lvl:1:1: the level has no end"},
        {"a bonus room without pipe out", {{"KTR1/World1/1-1a.lvl", flat_level("", "@")}}, "a bonus room needs a pipe out"},
        {"a sublevel that holds the flag", {{"KTR1/World1/1-1b.lvl", flat_level()}}, ""},
        {"a closed coin heaven", {{"KTR1/CoinHeavens/C.lvl", "class = CoinHeaven\norigin = 0,-1\nmap\nH@     H\nHHHHHHHH\nend\n"}}, "the coin heaven has no reachable way out"},
        {"an open coin heaven", {{"KTR1/CoinHeavens/C.lvl", "class = CoinHeaven\norigin = 0,-1\nmap\nH@.......\nHHHHHHHH\nend\n"}}, ""},
        {"a long level without checkpoint", {{"KTR1/World1/1-1.lvl", flat_level("", long_row)}}, "the level is longer than 200 cells and has no checkpoint past its middle"},
        {"a long level with a checkpoint", {{"KTR1/World1/1-1.lvl", flat_level("", "@" + std::string(150, ' ') + "!" + std::string(59, ' ') + "F  C")}}, ""},
        {"a level that names another world than its file", {{"KTR1/World2/2-3b.lvl", "world_id = 2\nlevel_id = 1\ntheme = Desert\n" + flat_level().substr(std::string("campaign = KTR1\nworld_id = 1\nlevel_id = 1\n").size())}},
         "KTR1/World2/2-3b.lvl:1:1: the file is level 2-3 but says world_id = 2, level_id = 1"},
        {"a level of another campaign's folder", {{"KTRQ/World1/1-1.lvl", flat_level()}}, "the file lies in KTRQ but says campaign = KTR1"},
        {"an Overworld level in world 2", {{"KTR1/World2/2-1.lvl", flat_level("world_id = 2\n").substr(std::string("campaign = KTR1\nworld_id = 1\n").size())}},
         "world 2 of KTR1 is Desert, not Overworld (say own_theme = true to mean it)"},
        {"a daytime level in world 5", {{"KTR1/World5/5-1.lvl", "world_id = 5\ntheme = Desert\n" + flat_level().substr(std::string("campaign = KTR1\nworld_id = 1\n").size())}},
         "world 5 of KTR1 is played at Night, not Day"},
        {"a level that means its own theme", {{"KTR1/World5/5-1.lvl", "world_id = 5\nown_theme = true\n" + flat_level().substr(std::string("campaign = KTR1\nworld_id = 1\n").size())}}, ""},
    };
    for (const auto& c : cases) {
        // A good level must give no message at all, which catches false alarms. A broken one only
        // has to give the expected message among whatever else is reported.
        std::string errors = joined(build(c.sources));
        if (std::string(c.message).empty())
            EXPECT_EQ(errors, "") << c.what;
        else
            EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << " gave:\n" << errors;
    }
}

// A race level: the header's race keys become the race (handler, rival, path and times), its
// index comes from the file's name, and the flagpole's touch is the win.
TEST(LevelCompiler, RaceKeysMakeTheRaceAndWireTheFlagpole) {
    // Times may be separated by commas or spaces, and both are used here on purpose; path cells
    // are separated by semicolons.
    const std::string race = "race_times = 40, 32 27 24 22\nrace_path = 1,-4;20,-6\n";
    Level lv = compile_level("w.lvl", "Scenes/Levels/KTR1/YouVSWispel/Wispel2-3", flat_level(race), shared_legend());
    // Borrowed from lv.scene_json, so it is valid only as long as lv is.
    const Json* node = nullptr;
    for (const auto& k : lv.scene_json["root"]["children"])
        if (k["name"] == "WispelRace") node = &k;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ((*node)["instance"], "Scenes/Prefabs/WispelRace");
    // The index counts from 0 with four levels to a world: Wispel2-3 gives (2 - 1) * 4 + (3 - 1) =
    // 6.
    EXPECT_EQ((*node)["properties"]["level_id"], 6);
    // The race is an instanced scene, so values for nodes inside it go under "override", keyed by
    // the node's path in that scene.
    EXPECT_EQ((*node)["override"]["RacePath/RaceWispel"]["properties"]["time_needed"], Json::array({40, 32, 27, 24, 22}));
    const Json& points = (*node)["override"]["RacePath"]["properties"]["points"];
    ASSERT_EQ(points.size(), 2u);
    // 20 * 16 + 8 = 328 and -6 * 16 + 8 = -88.
    EXPECT_EQ(points[1]["$vec2"], Json::array({328, -88}));  // centre of cell (20, -6)
    // Compares the whole list, so an extra or doubled connection fails too.
    EXPECT_EQ(lv.scene_json["connections"],
              Json::array({{{"from", "EndFlagpole"}, {"signal", "player_reached"}, {"to", "WispelRace"}, {"method", "player_win_race"}}}));

    // Each source breaks one rule about times, path, file name or ending. The times must fall from
    // one to the next, so 30 followed by 32 is refused, and six times are one too many. The last
    // row swaps in a map without a flagpole, which leaves the win nothing to connect to.
    struct Case {
        const char* scene;
        std::string source;
        const char* message;
    } cases[] = {
        {"Wispel1-1", flat_level("race_times = 30 32\nrace_path = 1,-4;20,-6\n"), "race time 2 is not faster than the one before"},
        {"Wispel1-1", flat_level("race_times = 30 20 15 10 8 6\nrace_path = 1,-4;20,-6\n"), "race_times gives 1 to 5 times, White's first"},
        {"Wispel1-1", flat_level("race_times = 30 fast\nrace_path = 1,-4;20,-6\n"), "race_times are seconds, not 'fast'"},
        {"Wispel1-1", flat_level("race_times = 30\n"), "a race needs both race_times and race_path"},
        {"Wispel1-1", flat_level("race_times = 30\nrace_path = 1,-4\n"), "race_path is a list of cells X,Y;X,Y;... with at least two"},
        {"Wispel3-1", flat_level("race_times = 30\nrace_path = 1,-4;2,-4\n"), "a race level is named Wispel1-1 to Wispel2-4, not 'Wispel3-1'"},
        {"Wispel1-1", flat_level("race_times = 30\nrace_path = 1,-4;2,-4\n", "@                    C"), "a race ends at a flagpole (F): the level has none"},
    };
    for (const auto& c : cases) {
        std::string scene = std::string("Scenes/Levels/KTR1/YouVSWispel/") + c.scene;
        // compile_level reports by throwing, unlike build(), which returns its messages. Getting
        // past the call means that the broken race compiled, and that is recorded as a failure.
        try {
            compile_level("w.lvl", scene, c.source, shared_legend());
            ADD_FAILURE() << c.message << ": compiled";
        } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
