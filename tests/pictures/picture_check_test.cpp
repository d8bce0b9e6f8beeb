// The game-wide picture check: with the base pack the build's ROM paints, every packaged level
// and screen is shown in every way a player meets it, and each drawn frame must hold no opaque
// chroma-key green (a sheet that bypassed the packs, or a palette entry without its picture) and
// must show the player wherever one plays. The scenes are read from the packaged tree, so levels
// and screens added later are checked without touching this file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "assets/resource_getter.h"
#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "core/startup.h"
#include "editor/level_editor.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"
#include "level/checkpoint.h"
#include "level/level.h"
#include "player/player.h"
#include "player/state_machine.h"
#include "../game_tree.h"

namespace {

namespace stdfs = std::filesystem;
using kestrin::Global;

// How a scene is met.
enum class Way { SCREEN, STORY, PAUSED, CHALLENGE, MARATHON, CARD_CHALLENGE, CARD_CUSTOM, EDITOR, PLAY_TEST, CUSTOM_PLAY };

const char* way_name(Way w) {
    switch (w) {
        case Way::SCREEN: return "screen";
        case Way::STORY: return "story";
        case Way::PAUSED: return "paused";
        case Way::CHALLENGE: return "challenge";
        case Way::MARATHON: return "marathon";
        case Way::CARD_CHALLENGE: return "challenge_card";
        case Way::CARD_CUSTOM: return "custom_card";
        case Way::EDITOR: return "editor";
        case Way::PLAY_TEST: return "play_test";
        case Way::CUSTOM_PLAY: return "custom_level";
    }
    return "";
}

struct SceneRun {
    std::string scene;  // packaged path without ".scene.json"
    Way way;
};

// The class of a scene file's root, following instanced roots.
std::string root_class(const std::string& scene, int depth = 0) {
    auto text = eng::fs::read_file(std::string(KESTRIN_TEST_DATA_DIR) + "/" + scene + ".scene.json");
    if (!text || depth > 8) return "";
    eng::JsonParse doc = eng::json_parse(*text);
    if (!doc.ok() || !doc.value.is(eng::VariantType::DICTIONARY)) return "";
    const eng::Dictionary& root = doc.value.as_dictionary().get("root").as_dictionary();
    if (root.has("type")) return root.get("type").to_string();
    return root.has("instance") ? root_class(root.get("instance").to_string(), depth + 1) : "";
}

bool is_a(const std::string& cls, const char* base) {
    const eng::ClassInfo* info = eng::ClassDB::find(cls);
    return info && info->is_a(base);
}

// A level is played when its scene puts the player in it (a title or ending has none).
bool places_player(const std::string& scene) {
    auto text = eng::fs::read_file(std::string(KESTRIN_TEST_DATA_DIR) + "/" + scene + ".scene.json");
    return text && text->find("\"Scenes/Prefabs/Entities/Player\"") != std::string::npos;
}

// Every scene below Scenes/Levels, each in the ways a player meets it.
std::vector<SceneRun> all_runs() {
    std::vector<std::string> scenes;
    const stdfs::path dir = stdfs::path(KESTRIN_TEST_DATA_DIR) / "Scenes/Levels";
    for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const std::string suffix = ".scene.json";
        if (!e.is_regular_file() || name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string rel = stdfs::relative(e.path(), KESTRIN_TEST_DATA_DIR).generic_string();
        scenes.push_back(rel.substr(0, rel.size() - suffix.size()));
    }
    std::sort(scenes.begin(), scenes.end());
    std::vector<SceneRun> runs;
    for (const std::string& s : scenes) {
        const std::string cls = root_class(s);
        if (is_a(cls, "LevelEditor")) {
            for (Way w : {Way::EDITOR, Way::PLAY_TEST, Way::CUSTOM_PLAY}) runs.push_back({s, w});
        } else if (is_a(cls, "LevelTransition")) {
            for (Way w : {Way::STORY, Way::CARD_CHALLENGE, Way::CARD_CUSTOM}) runs.push_back({s, w});
        } else if (is_a(cls, "Level") && places_player(s)) {
            for (Way w : {Way::STORY, Way::PAUSED, Way::CHALLENGE, Way::MARATHON}) runs.push_back({s, w});
        } else {
            runs.push_back({s, Way::SCREEN});
        }
    }
    return runs;
}

std::string run_name(const ::testing::TestParamInfo<SceneRun>& info) {
    std::string out;
    for (char c : info.param.scene.substr(std::string("Scenes/Levels/").size()))
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out + "_" + way_name(info.param.way);
}

class Pictures : public ::testing::TestWithParam<SceneRun> {
protected:
    void SetUp() override {
        const std::string pack = KESTRIN_PICTURE_PACK_DIR;
        ASSERT_TRUE(stdfs::is_directory(pack)) << "no base pack at " << pack << " (made by the test pictures_base_pack)";
        stdfs::create_directories(h.user_dir() + "/resource_packs");
        stdfs::create_directory_symlink(pack, h.user_dir() + "/resource_packs/BaseAssets");
        ASSERT_EQ(kestrin::set_up_game_tree(h, {384, 240}), "");
        kestrin::ResourceSetterNew::clear_cache(true);
        kestrin::ResourceSetter::cache.clear();
        kestrin::ResourceGetter::cache.clear();
        kestrin::start_services(h.tree());
        global = Global::get();
        ASSERT_NE(global, nullptr);
        // Something to show on the screens that list things: a few achievements and a level.
        global->achievements = "1010" + std::string(24, '0');
        stdfs::create_directories(h.user_dir() + "/custom_levels");
        ASSERT_TRUE(eng::fs::write_file_atomic(
            h.user_dir() + "/custom_levels/Dunes.lvl",
            R"({"Info":{"Name":"DUNES","Author":"ORLA","Description":"HOT","Difficulty":3},)"
            R"("Levels":[{"Data":"C=B=A=B=A=N=GQ="},{},{},{},{}],"Version":"1"})"));
        kestrin::LevelEditor::level_file = eng::Variant();
        kestrin::LevelEditor::load_play = false;
        kestrin::LevelEditor::playing_level = false;
        kestrin::Checkpoint::sublevel_id = 0;
        kestrin::Level::first_load = true;
    }
    void TearDown() override {
        eng::Input::get().reset();
        kestrin::LevelEditor::level_file = eng::Variant();
        kestrin::LevelEditor::load_play = false;
    }

    eng::Viewport& root() { return *static_cast<eng::Viewport*>(h.tree().get_root()); }

    void tap(const std::string& action) {
        eng::Input::get().action_press(action);
        h.step();
        eng::Input::get().action_release(action);
        h.step();
    }

    // Writes a failing picture beside the test's build folder; the text says where.
    std::string keep(const eng::Image& picture) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? info->name() : "picture";
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        stdfs::create_directories(KESTRIN_PICTURE_FAILURES_DIR);
        const std::string path = std::string(KESTRIN_PICTURE_FAILURES_DIR) + "/" + name + "_" + std::to_string(++kept_) + ".png";
        return eng::write_png_file(picture, path) ? " (picture: " + path + ")" : std::string();
    }
    int kept_ = 0;

    // Draws the frame and checks it; the description names where it was taken.
    void check_frame(const std::string& where, bool player_expected) {
        eng::Renderer::render_frame(root());
        const eng::Image& picture = root().get_picture();
        const uint32_t green = eng::Image::rgba(0, 0xFF, 0);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.get(x, y) == green) {
                    ADD_FAILURE() << where << ": opaque #00FF00 at (" << x << ", " << y << ")" << keep(picture);
                    return;
                }
        if (player_expected) check_player_drawn(where, picture);
        // KESTRIN_KEEP_PICTURES=1 keeps every checked frame, to look at them as a player would.
        if (const char* all = std::getenv("KESTRIN_KEEP_PICTURES"); all && std::string(all) == "1") keep(picture);
    }

    // Whether a node shows in a picture just drawn: hiding it changes the picture.
    bool drawn(eng::Node2D* node, const eng::Image& shown) {
        const bool was_visible = node->is_visible();
        node->set_visible(false);
        eng::Renderer::render_frame(root());
        node->set_visible(was_visible);
        const eng::Image& hidden = root().get_picture();
        bool differs = false;
        for (int y = 0; y < shown.height && !differs; ++y)
            for (int x = 0; x < shown.width && !differs; ++x) differs = shown.get(x, y) != hidden.get(x, y);
        eng::Renderer::render_frame(root());
        return differs;
    }

    // The first player is drawn.
    void check_player_drawn(const std::string& where, const eng::Image& with_player) {
        auto* player = dynamic_cast<kestrin::Player*>(h.tree().get_first_node_in_group("Players"));
        if (!player) {
            ADD_FAILURE() << where << ": no player in the scene";
            return;
        }
        const eng::Image shown = with_player;
        if (!drawn(player, shown)) {
            ADD_FAILURE() << where << ": the player is not drawn (at " << player->get_global_position().x << ", "
                          << player->get_global_position().y << ", visible " << player->is_visible_in_tree() << ")"
                          << keep(shown);
        }
    }

    // Steps to each of the frames and checks the picture there.
    void check_frames(const std::string& what, std::initializer_list<int> frames, bool player_expected,
                      int& frame) {
        for (int f : frames) {
            while (frame < f) h.step(), ++frame;
            check_frame(what + ", frame " + std::to_string(frame), player_expected);
        }
        check_sprites(what + ", frame " + std::to_string(frame));
    }

    // The first opaque green pixel of a picture's shown part, as "(x, y)", or "".
    static std::string green_in(const eng::Ref<eng::Texture2D>& tex, const eng::Rect2& shown) {
        if (!tex) return "";
        const uint32_t green = eng::Image::rgba(0, 0xFF, 0);
        const eng::Rect2i view = tex->get_region();
        const eng::Image& image = tex->get_image();
        for (int y = int(shown.position.y); y < int(shown.position.y + shown.size.y); ++y)
            for (int x = int(shown.position.x); x < int(shown.position.x + shown.size.x); ++x) {
                const int ix = view.position.x + x, iy = view.position.y + y;
                if (ix >= 0 && iy >= 0 && ix < image.width && iy < image.height && image.get(ix, iy) == green)
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        return "";
    }

    // The pictures of every sprite of the scene as they would be drawn now, on screen or not:
    // the entities of the whole level, and the palette entries behind other tabs.
    void check_sprites(const std::string& what) {
        int palette_entries = 0;
        std::vector<eng::Node*> todo{h.tree().get_current_scene()};
        while (!todo.empty()) {
            eng::Node* n = todo.back();
            todo.pop_back();
            for (eng::Node* c : n->get_children()) todo.push_back(c);
            if (n->is_class("EditorTileSelector")) ++palette_entries;
            std::string bad;
            if (auto* sprite = dynamic_cast<eng::Sprite2D*>(n); sprite && sprite->get_texture()) {
                const auto& tex = sprite->get_texture();
                bad = green_in(tex, sprite->region_enabled ? sprite->region_rect : eng::Rect2(eng::Vector2(), tex->get_size()));
            } else if (auto* anim = dynamic_cast<eng::AnimatedSprite2D*>(n); anim && anim->get_current_texture()) {
                const auto tex = anim->get_current_texture();
                bad = green_in(tex, eng::Rect2(eng::Vector2(), tex->get_size()));
            }
            // Hidden sprites count only in the palette, whose entries all show once their tab is up.
            const bool shown = !dynamic_cast<eng::Node2D*>(n) || static_cast<eng::Node2D*>(n)->is_visible_in_tree() ||
                               (n->get_parent() && n->get_parent()->is_class("EditorTileSelector"));
            if (!bad.empty() && shown) {
                ADD_FAILURE() << what << ": " << h.tree().get_current_scene()->get_path_to(n).text()
                              << " shows opaque #00FF00 at " << bad << " of its picture";
            }
        }
        if (h.tree().get_current_scene()->is_class("LevelEditor") && !kestrin::LevelEditor::playing_level) {
            EXPECT_GT(palette_entries, 0) << what << ": no palette entries";
        }
    }

    bool player_shown() {
        auto* player = dynamic_cast<kestrin::Player*>(h.tree().get_first_node_in_group("Players"));
        return player && player->is_visible_in_tree();
    }

    bool start(const std::string& scene) {
        if (!kestrin::start_first_scene(h.tree(), scene)) return false;
        return h.tree().get_current_scene() != nullptr;
    }

    kestrin::LevelEditor* editor() { return dynamic_cast<kestrin::LevelEditor*>(h.tree().get_current_scene()); }

    // A small level made with the editor's own tools: a floor and the player standing on it.
    void build_level() {
        kestrin::LevelEditor* e = editor();
        ASSERT_NE(e, nullptr);
        e->current_layer = 0;
        e->mode = kestrin::LevelEditor::MODE_TILE;
        e->current_tile_source = 0;
        e->current_tile_coords = {0, 0};
        for (int x = -16; x < 30; ++x)
            for (int y = 0; y <= 1; ++y) e->place_tile({x, y});
    }

    eng::testing::Harness h;
    Global* global = nullptr;
};

TEST_P(Pictures, NoGreenAndThePlayerDrawn) {
    const SceneRun& run = GetParam();
    const std::string what = run.scene + " (" + way_name(run.way) + ")";
    int frame = 0;
    switch (run.way) {
        case Way::SCREEN:
            global->current_game_mode = Global::NONE;
            ASSERT_TRUE(start(run.scene)) << what;
            check_frames(what, {2, 20, 60}, false, frame);
            break;
        case Way::STORY:
        case Way::PAUSED:
        case Way::CHALLENGE:
        case Way::MARATHON:
        case Way::CARD_CHALLENGE:
        case Way::CARD_CUSTOM: {
            const bool card = is_a(root_class(run.scene), "LevelTransition");
            global->current_game_mode = run.way == Way::CHALLENGE || run.way == Way::CARD_CHALLENGE ? Global::CHALLENGE
                                        : run.way == Way::MARATHON                                  ? Global::MARATHON
                                        : run.way == Way::CARD_CUSTOM                               ? Global::CUSTOM_LEVEL
                                                                                                    : Global::CAMPAIGN;
            ASSERT_TRUE(start(run.scene)) << what;
            if (card) {
                // The card stays up for a while before it opens the level.
                check_frames(what, {2, 30}, false, frame);
                break;
            }
            check_frames(what, {2, 30}, false, frame);
            // A player who arrives by a cut-scene (up a vine, out of a pipe) is shown once it ends.
            while (frame < 600 && !player_shown()) h.step(), ++frame;
            check_frame(what + ", frame " + std::to_string(frame), true);
            if (run.way == Way::PAUSED) {
                tap("pause");
                frame += 2;
                check_frames(what + " paused", {frame + 10}, false, frame);
            }
            break;
        }
        case Way::EDITOR:
        case Way::PLAY_TEST:
        case Way::CUSTOM_PLAY: {
            global->current_game_mode = Global::LEVEL_EDITOR;
            ASSERT_TRUE(start(run.scene)) << what;
            h.step(), ++frame;  // the editor builds its sublevel one frame after it starts
            if (run.way == Way::EDITOR) {
                // The tile menu open, with every palette entry drawn.
                tap("editor_open_menu");
                frame += 2;
                check_frames(what, {frame + 1, frame + 20}, false, frame);
                check_sprites(what);
                break;
            }
            build_level();
            if (run.way == Way::PLAY_TEST) {
                // The level being made, in every theme by day and by night, then played.
                for (int time : {0, 1}) {
                    editor()->time_selected(time);
                    for (size_t t = 0; t < kestrin::Level::THEME_IDXS().size(); ++t) {
                        editor()->theme_selected(int(t));
                        check_frames(what + " in " + kestrin::Level::THEME_IDXS()[t] + (time ? " by night" : " by day"),
                                     {frame + 2}, false, frame);
                    }
                }
                editor()->time_selected(0);
                editor()->theme_selected(0);
                editor()->play_level();
                check_frames(what, {frame + 2, frame + 30}, true, frame);
                break;
            }
            // Saved, then opened from the custom-level menu: played at once.
            editor()->play_level();
            const eng::Variant doc = kestrin::LevelEditor::level_file;
            h.tree().get_current_scene()->queue_free();
            h.step(), ++frame;
            global->current_game_mode = Global::CUSTOM_LEVEL;
            kestrin::LevelEditor::load_play = true;
            kestrin::LevelEditor::level_file = doc;
            ASSERT_TRUE(start(run.scene)) << what;
            check_frames(what, {frame + 2, frame + 30}, true, frame);
            break;
        }
    }
}

// 1-1 played to the flag with the recorded run: every sampled frame is painted, and on the way
// the picture shows the ground, coins, enemies and the player, each drawn from the base pack.
TEST_F(Pictures, OneOneToTheFlagIsPaintedAllTheWay) {
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(script.load_file(KESTRIN_ONE_ONE_RUN, error)) << error;
    global->current_game_mode = Global::CAMPAIGN;
    ASSERT_TRUE(start("Scenes/Levels/KTR1/World1/1-1"));
    std::set<std::string> seen;  // kinds of things seen drawn
    auto kind_of = [](eng::Node* n) -> std::string {
        if (n->is_in_group("Enemies")) return "enemy";
        if (n->is_in_group("Coins")) return "coin";
        if (n->is_class("PowerUpItem")) return "item";
        return "";
    };
    bool reached_flag = false;
    // Sampled to the pole and down it; past that the player walks into the castle out of sight.
    for (int frame = 0, on_pole = 0; frame < 1700 && on_pole < 60 && !HasFailure(); ++frame) {
        script.apply(uint64_t(frame));
        h.step();
        auto* player = dynamic_cast<kestrin::Player*>(h.tree().get_first_node_in_group("Players"));
        ASSERT_NE(player, nullptr);
        if (player->states() && player->states()->is_state("FlagPole")) reached_flag = true;
        if (reached_flag) ++on_pole;
        if (frame % 20 != 0) continue;
        const std::string where = "1-1 recorded run, frame " + std::to_string(frame);
        check_frame(where, !player->is_dead && player->is_visible_in_tree());
        check_sprites(where);
        const eng::Image shown = root().get_picture();
        std::vector<eng::Node*> todo{h.tree().get_current_scene()};
        while (!todo.empty()) {
            eng::Node* n = todo.back();
            todo.pop_back();
            for (eng::Node* c : n->get_children()) todo.push_back(c);
            const std::string kind = kind_of(n);
            auto* body = dynamic_cast<eng::Node2D*>(n);
            if (kind.empty() || seen.count(kind) || !body || !body->is_visible_in_tree()) continue;
            if (std::abs(body->get_global_position().x - player->get_global_position().x) > 200) continue;
            if (drawn(body, shown)) seen.insert(kind);
        }
    }
    EXPECT_TRUE(reached_flag) << "the run did not reach the flag";
    for (const char* kind : {"coin", "enemy"}) EXPECT_TRUE(seen.count(kind)) << "no " << kind << " was drawn on the way";
}

void PrintTo(const SceneRun& run, std::ostream* os) { *os << run.scene << " " << way_name(run.way); }

INSTANTIATE_TEST_SUITE_P(EveryScene, Pictures, ::testing::ValuesIn(all_runs()), run_name);

}  // namespace
