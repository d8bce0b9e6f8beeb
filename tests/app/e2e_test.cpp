// The game binary driven as a player drives it: a temporary user folder, a base pack made from
// the built ROM through the first screen, then headless runs with an input script of keys,
// mouse moves and clicks. Each run is judged by what it leaves behind: files in the user
// folder and the pixels of its screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "editor/entity_id_map.h"
#include "editor/level_document.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"

namespace {

namespace stdfs = std::filesystem;
using eng::Image;
using eng::Rect2i;

// Colours of the picture the base pack paints (0xRRGGBB).
constexpr uint32_t kBrick = 0xE45C10;       // ground and brick faces
constexpr uint32_t kBrickShade = 0x502800;  // their mortar
constexpr uint32_t kBrickLight = 0xFCD8A8;  // their lit edges
constexpr uint32_t kPlayerRed = 0xC83018;   // the first character's cap and shirt
constexpr uint32_t kPanel = 0x000000;       // the pause panel's face
constexpr uint32_t kHudText = 0xFFFFFF;     // the heads-up display's letters

uint32_t rgb(uint32_t packed) {
    return uint32_t(Image::red(packed)) << 16 | uint32_t(Image::green(packed)) << 8 | Image::blue(packed);
}

int count(const Image& img, const Rect2i& r, uint32_t colour) {
    int n = 0;
    for (int y = r.position.y; y < r.position.y + r.size.y; ++y)
        for (int x = r.position.x; x < r.position.x + r.size.x; ++x)
            n += img.in_bounds(x, y) && rgb(img.get(x, y)) == colour;
    return n;
}

// The topmost row of the box holding the colour, or -1.
int top_of(const Image& img, const Rect2i& r, uint32_t colour) {
    for (int y = r.position.y; y < r.position.y + r.size.y; ++y)
        for (int x = r.position.x; x < r.position.x + r.size.x; ++x)
            if (img.in_bounds(x, y) && rgb(img.get(x, y)) == colour) return y;
    return -1;
}

bool same(const Image& a, const Image& b, const Rect2i& r) {
    for (int y = r.position.y; y < r.position.y + r.size.y; ++y)
        for (int x = r.position.x; x < r.position.x + r.size.x; ++x)
            if (a.get(x, y) != b.get(x, y)) return false;
    return true;
}

// A press and release of a key, `at` and two frames later.
std::string tap(int at, const char* key) {
    return std::to_string(at) + ": key press " + key + "\n" + std::to_string(at + 2) + ": key release " + key + "\n";
}

std::string click(int at, int x, int y) {
    const std::string f = std::to_string(at);
    return f + ": mouse move " + std::to_string(x) + " " + std::to_string(y) + "\n" + std::to_string(at + 1) +
           ": mouse press left\n" + std::to_string(at + 3) + ": mouse release left\n";
}

// From the first screen to the title: confirm the notice.
const std::string kToTitle = tap(70, "Z");
// From the title through PLAY, the first campaign, STORY MODE, NEW GAME and the first character;
// 1-1 begins 165 frames after the last press, the between-level card before it.
std::string title_to_level(int start) {
    std::string s;
    for (int i = 0; i < 5; ++i) s += tap(start + 20 * i, "Z");
    return s;
}
constexpr int kLevelAfterCharacter = 165;

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kestrin-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        user = tmpl;
        stdfs::copy_file(KESTRIN_TEST_ROM, user + "/baserom.nes");
        // The first start finds the ROM and paints the base pack from it.
        ASSERT_EQ(run("70: press ui_accept\n75: release ui_accept\n", 200), 0) << log();
        ASSERT_TRUE(stdfs::is_directory(user + "/resource_packs/BaseAssets/Sprites")) << log();
    }
    void TearDown() override {
        // A failed run's folder (or every one, with KESTRIN_E2E_KEEP set) stays to be looked at.
        if (!HasFailure() && !std::getenv("KESTRIN_E2E_KEEP")) stdfs::remove_all(user);
        else std::fprintf(stderr, "kept the run's folder: %s\n", user.c_str());
    }

    // Runs the game headless for `frames` frames with the script, writing shots of the frames
    // given; the exit status.
    int run(const std::string& script, int frames, const std::vector<int>& shots = {}, const std::string& scene = "") {
        const std::string script_file = user + "/run.input";
        std::ofstream(script_file) << script;
        std::ostringstream cmd;
        cmd << "'" << KESTRIN_BINARY << "' --headless --user-dir '" << user << "' --frames " << frames
            << " --input '" << script_file << "'";
        if (!scene.empty()) cmd << " --scene '" << scene << "'";
        for (int f : shots) cmd << " --screenshot " << f << ":'" << shot_path(f) << "'";
        cmd << " >'" << user << "/run.log' 2>&1";
        const int status = std::system(cmd.str().c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string shot_path(int frame) const { return user + "/shot-" + std::to_string(frame) + ".png"; }
    Image shot(int frame) const {
        auto bytes = eng::fs::read_file(shot_path(frame));
        if (!bytes) return {};
        return eng::decode_image(*bytes).image;
    }
    std::string read(const std::string& rel) const { return eng::fs::read_file(user + "/" + rel).value_or(""); }
    std::string log() const { return read("run.log").substr(0, 4000); }

    // The first character's top row in the play field (below the HUD), or -1.
    static int player_top(const Image& img) { return top_of(img, {{0, 32}, {384, 184}}, kPlayerRed); }

    std::string user;
};

TEST_F(EndToEnd, OneOneFromTheTitleToTheFlag) {
    const int start = 100, level = start + 80 + kLevelAfterCharacter;
    std::string script = kToTitle + title_to_level(start);
    std::ifstream proof(std::string(KESTRIN_TEST_SOURCE_DIR) + "/player/1-1.input");
    ASSERT_TRUE(proof);
    // The level's own recorded run, moved to where the level begins.
    for (std::string line; std::getline(proof, line);) {
        if (line.empty() || line[0] == '#') continue;
        script += std::to_string(std::stoi(line) + level) + line.substr(line.find(':')) + "\n";
    }
    const std::vector<int> shots = {level + 10, level + 400, level + 600, level + 900};
    ASSERT_EQ(run(script, level + 2250, shots), 0) << log();

    for (int f : shots) {
        const Image img = shot(f);
        ASSERT_FALSE(img.empty()) << f;
        // Painted ground along the bottom, and the player somewhere in the field.
        const Rect2i ground{{0, 224}, {384, 16}};
        EXPECT_GT(count(img, ground, kBrick) + count(img, ground, kBrickShade) + count(img, ground, kBrickLight),
                  384 * 16 * 8 / 10)
            << "frame " << f;
    }
    // Standing on the ground at the start; drawn all the way to the pole.
    EXPECT_GE(player_top(shot(level + 10)), 180);
    for (int f : shots) EXPECT_GE(player_top(shot(f)), 0) << "no player drawn at frame " << f;

    // Past the flag the card of 1-2 came, and the campaign save says so.
    eng::JsonParse save = eng::json_parse(read("saves/KTR1.sav"));
    ASSERT_TRUE(save.ok()) << save.error;
    const eng::Dictionary& d = save.value.as_dictionary();
    EXPECT_EQ(d.get("World").as_int(), 1);
    EXPECT_EQ(d.get("Level").as_int(), 2);
    EXPECT_EQ(d.get("LevelsVisited").as_string().substr(0, 2), "11");
    EXPECT_GT(d.get("Score").as_int(), 0);
}

// On the keyboard page of the settings the JUMP row takes C in place of Z: in the level that
// follows, Z no longer jumps and C does.
TEST_F(EndToEnd, RebindingJumpOnTheSettingsScreenChangesTheKeyThatJumps) {
    std::string script = kToTitle + tap(100, "Down") + tap(110, "Z");  // SETTINGS
    script += tap(140, "Up");                                          // to the page tabs
    for (int i = 0; i < 5; ++i) script += tap(150 + 10 * i, "Right");  // to KEYBOARD
    script += tap(210, "Down") + tap(220, "Z") + tap(260, "C");        // JUMP becomes C
    script += tap(300, "X") + tap(320, "Up");                          // back, and to PLAY
    const int level = 340 + 80 + kLevelAfterCharacter;
    script += title_to_level(340);
    auto hold = [](int from, int to, const char* key) {
        return std::to_string(from) + ": key press " + key + "\n" + std::to_string(to) + ": key release " + key + "\n";
    };
    script += hold(level + 40, level + 60, "Z") + hold(level + 140, level + 160, "C");
    const int standing = level + 20, after_z = level + 55, after_c = level + 155;
    ASSERT_EQ(run(script, level + 200, {240, 280, standing, after_z, after_c}), 0) << log();

    const Image waiting = shot(240), bound = shot(280);
    // The row asks for a key, then shows the new one where "(Z)" stood.
    EXPECT_FALSE(same(waiting, bound, {{200, 36}, {184, 12}}));
    const int ground = player_top(shot(standing));
    ASSERT_GE(ground, 180) << "the level did not start with the player on the ground";
    EXPECT_EQ(player_top(shot(after_z)), ground) << "Z still jumps";
    EXPECT_LT(player_top(shot(after_c)), ground - 24) << "C does not jump";
}

// The pause panel opened with Escape in 1-1, then an option chosen with the arrows and Z.
std::string pause_and_choose(int downs) {
    std::string s = "0: press move_right_0\n60: release move_right_0\n" + tap(100, "Escape");
    for (int i = 0; i < downs; ++i) s += tap(130 + 10 * i, "Down");
    return s + tap(170, "Z");
}
const char* const kOneOne = "Scenes/Levels/KTR1/World1/1-1";
// Where the panel stands; sky in the level at its start and on the title screen.
const Rect2i kPanelBox{{140, 82}, {110, 38}};

int left_of(const Image& img, const Rect2i& r, uint32_t colour) {
    for (int x = r.position.x; x < r.position.x + r.size.x; ++x)
        for (int y = r.position.y; y < r.position.y + r.size.y; ++y)
            if (img.in_bounds(x, y) && rgb(img.get(x, y)) == colour) return x;
    return -1;
}

// RESTART: the between-level card, then 1-1 from its start, with the panel gone and the game
// answering the game's keys again (a jump press jumps and restarts nothing).
// Waits on the pause panel's RESTART fix: the panel stays up and takes the next press.
TEST_F(EndToEnd, PauseRestartStartsTheLevelAgainWithThePanelGone) {
    const std::string script = pause_and_choose(1) + "450: press jump_0\n470: release jump_0\n";
    ASSERT_EQ(run(script, 500, {10, 120, 440, 462}, kOneOne), 0) << log();
    const Image fresh = shot(10), paused = shot(120), again = shot(440), jumping = shot(462);
    ASSERT_GT(count(paused, kPanelBox, kPanel), 1000) << "the panel did not open";
    EXPECT_EQ(count(again, kPanelBox, kPanel), 0) << "the panel is still up after RESTART";
    const Rect2i field{{0, 32}, {384, 184}};
    // Back at the start (give or take the width of a pose: he stands, he does not walk).
    EXPECT_NEAR(left_of(again, field, kPlayerRed), left_of(fresh, field, kPlayerRed), 8) << "not back at the start";
    EXPECT_EQ(player_top(again), player_top(fresh));
    EXPECT_LT(player_top(jumping), player_top(fresh) - 16) << "the jump after RESTART did not jump";
}

// QUIT: the title screen, with the panel gone.
// Waits on the pause panel's QUIT fix: the panel stays up over the title.
TEST_F(EndToEnd, PauseQuitShowsTheTitleWithThePanelGone) {
    ASSERT_EQ(run(pause_and_choose(3), 400, {120, 399}, kOneOne), 0) << log();
    const Image paused = shot(120), title = shot(399);
    ASSERT_GT(count(paused, kPanelBox, kPanel), 1000) << "the panel did not open";
    EXPECT_GT(count(title, {{100, 40}, {180, 36}}, kBrick), 300) << "no title logo";
    EXPECT_EQ(count(title, kPanelBox, kPanel), 0) << "the panel is still up over the title";
}

// From the title to the custom-level menu: PLAY, then the carousel's custom-levels entry.
const std::string kToCustomLevels = kToTitle + tap(100, "Z") + tap(120, "Left") + tap(140, "Z");

class EditorEndToEnd : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        eng::fs::set_packaged_roots({KESTRIN_TEST_DATA_DIR, KESTRIN_TEST_GEN_DIR});
        map = kestrin::EntityIDMap::load_packaged();
        ASSERT_FALSE(map.get_map_id(kQuestionBlock).empty());
    }
    static constexpr const char* kQuestionBlock = "Scenes/Prefabs/Entities/Blocks/QuestionBlock";
    kestrin::EntityIDMap map;
};

// NEW LEVEL in the custom-level menu; in the editor a drag lays four tiles and a click one more,
// the palette gives a question block placed with a click, the level menu's save dialog takes a
// typed name, and Enter starts the play-test.
TEST_F(EditorEndToEnd, TheEditorPlacesTilesAndAnEntitySavesTheLevelAndPlaysIt) {
    std::string script = kToCustomLevels + tap(180, "Z");  // NEW LEVEL
    script += "240: mouse move 100 200\n241: mouse press left\n243: mouse move 116 200\n"
              "245: mouse move 132 200\n247: mouse move 148 200\n249: mouse release left\n";
    script += click(260, 200, 150);
    script += tap(270, "Tab") + click(280, 150, 68) + tap(290, "Tab");  // the question block
    script += click(300, 250, 150);
    script += tap(310, "Tab") + click(320, 105, 47) + click(330, 38, 190);  // level tab, SAVE
    script += click(340, 185, 62) + "350: text MY LEVEL\n" + click(360, 48, 125);
    script += tap(380, "Tab") + tap(400, "Enter");
    ASSERT_EQ(run(script, 470, {305, 460}), 0) << log();

    const kestrin::LevelFileParse file = kestrin::read_level_file(user + "/custom_levels/MyLevel.lvl");
    ASSERT_TRUE(file.ok()) << file.error << "\n" << log();
    EXPECT_EQ(kestrin::read_level_info(file.document).name, "MY LEVEL");
    const kestrin::LoadedSubLevel level = kestrin::load_sublevel(file.document, 0, map, {}, {});
    ASSERT_EQ(level.tiles.size(), 5u);
    std::vector<eng::Vector2i> cells;
    for (const auto& t : level.tiles) cells.push_back(t.cell);
    std::sort(cells.begin(), cells.end(), [](auto a, auto b) { return a.y != b.y ? a.y > b.y : a.x < b.x; });
    for (int i = 1; i < 4; ++i) EXPECT_EQ(cells[size_t(i)], cells[0] + eng::Vector2i(i, 0)) << "the dragged row";
    EXPECT_EQ(cells[4].x, cells[0].x + 6);  // 100 px right of the drag's start
    EXPECT_GE(cells[0].y - cells[4].y, 3);
    int blocks = 0;
    for (const auto& e : level.entities) blocks += e.scene == kQuestionBlock;
    EXPECT_EQ(blocks, 1);

    // The play-test: the heads-up display comes up over the level.
    const Image editing = shot(305), playing = shot(460);
    const Rect2i hud{{0, 0}, {384, 32}};
    EXPECT_EQ(count(editing, hud, kHudText), 0);
    EXPECT_GT(count(playing, hud, kHudText), 200) << "no play-test after Enter";
}

// A level in custom_levels/ is listed by the custom-level menu; choosing it, PLAY and the
// character start it, with its ground, its block and the player drawn.
TEST_F(EditorEndToEnd, TheCustomLevelMenuPlaysASavedLevel) {
    kestrin::SubLevel sub;
    for (int x = -16; x < 40; ++x)
        for (int y = 0; y <= 1; ++y) sub.tiles.push_back({0, {x, y}, 0, {0, 0}, 0});
    sub.entities.push_back({0, {-10, -1}, std::string(kestrin::kPlayerScene), {}});
    sub.entities.push_back({0, {-6, -4}, kQuestionBlock, {}});
    sub.data.time_limit = 300;
    eng::Variant doc = kestrin::new_level_document();
    kestrin::save_level(doc, 0, sub, {"FLAT LAND", "ORLA", "", 1}, "1", map);
    stdfs::create_directories(user + "/custom_levels");
    std::ofstream(user + "/custom_levels/FlatLand.lvl") << kestrin::level_file_text(doc);

    std::string script = kToCustomLevels + tap(180, "Down") + tap(200, "Z");  // the level's entry
    script += tap(240, "Z") + tap(280, "Z");                                 // PLAY, the character
    const int in_level = 420;
    ASSERT_EQ(run(script, in_level + 10, {220, in_level}), 0) << log();

    const Image view = shot(220), play = shot(in_level);
    EXPECT_GT(count(view, {{0, 0}, {384, 40}}, kHudText), 50) << "the level's name is not shown";
    // Two rows of ground across the bottom, the block above them, the player on them.
    const Rect2i ground{{0, 208}, {384, 32}};
    EXPECT_GT(count(play, ground, kBrick) + count(play, ground, kBrickShade) + count(play, ground, kBrickLight),
              384 * 32 * 6 / 10);
    EXPECT_GT(count(play, {{0, 32}, {384, 176}}, 0xF8D838) + count(play, {{0, 32}, {384, 176}}, 0xD8A800), 20)
        << "no question block";
    EXPECT_GE(player_top(play), 150) << "no player on the ground";
    EXPECT_GT(count(play, {{0, 0}, {384, 32}}, kHudText), 200);
}

}  // namespace
