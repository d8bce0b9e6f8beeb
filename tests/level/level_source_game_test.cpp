// Level sources in the game: every glyph of the shared legend compiles into a node that the
// game loads where the map put it, and a compiled level casts drop shadows as the setting says.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/audio_manager.h"
#include "core/settings.h"
#include "core/startup.h"
#include "engine/render/camera2d.h"
#include "engine/render/renderer.h"
#include "engine/core/node2d.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"
#include "level/level.h"
#include "level_source.h"
#include "source_text.h"

namespace kestrin::test {
namespace {

using kestrin::levels::Glyph;
using kestrin::levels::Legend;

Legend shared_legend() { return Legend::parse(KESTRIN_LEVEL_LEGEND, gfx::read_file(KESTRIN_LEVEL_LEGEND)); }

// A level compiled from source into its own folder, loaded as the game loads it under a
// 256x240 game picture.
struct CompiledLevel {
    kestrin::levels::Level lv;
    std::unique_ptr<eng::testing::Harness> h;
    eng::Viewport* viewport = nullptr;
    eng::Node* level = nullptr;

    CompiledLevel(const std::string& folder, const std::string& src) {
        const std::string scene = "Scenes/Levels/Test/" + folder;
        lv = kestrin::levels::compile_level(folder + ".lvl", scene, src, shared_legend());
        const std::filesystem::path root = std::filesystem::path(KESTRIN_LEVEL_TEST_DIR) / folder;
        gfx::write_file((root / (scene + ".scene.json")).string(), lv.scene_json.dump(1, '\t'));
        h = std::make_unique<eng::testing::Harness>(std::vector<std::string>{root.string()});
        auto vp = std::make_unique<eng::Viewport>();
        vp->set_size({256, 240});
        viewport = vp.get();
        h->tree().set_root(std::move(vp));
        start_services(h->tree());
        Level::first_load = true;
        level = h->load_scene(scene);
    }
};

TEST(LevelSourceInGame, EveryGlyphOfTheLegendLoadsWhereTheMapPutsIt) {
    Legend legend = shared_legend();
    // Each entity glyph four cells apart on the ground, each named after its character code
    // (the two castles are both "EndCastle" otherwise).
    std::string row, ground, names;
    for (const auto& [ch, g] : legend.glyphs)
        if (!g.tile) {
            names += "at " + std::to_string(row.size()) + ",-1 name=G" + std::to_string(int(ch)) + "\n";
            row += std::string(1, ch) + "   ";
        }
    ground.assign(row.size(), '#');
    CompiledLevel c("Every", "origin = 0,-1\nmap\n" + row + "\n" + ground + "\nend\n" + names);
    const auto& lv = c.lv;
    eng::testing::Harness& h = *c.h;
    eng::Node* level = c.level;
    ASSERT_NE(level, nullptr) << (h.messages().empty() ? "" : h.messages().back());
    for (const auto& m : h.messages()) EXPECT_EQ(m.rfind("ERROR", 0), std::string::npos) << m;

    size_t checked = 0;
    for (const auto& p : lv.entities) {
        std::string path = (p.glyph.challenge == "only" ? "ChallengeNodes/" : "") +
                           (p.glyph.parent.empty() ? "" : p.glyph.parent + "/") + p.name;
        auto* n = level->get_node_as<eng::Node2D>(eng::NodePath(path));
        // Challenge-only entities leave with their marker outside challenge mode.
        if (p.glyph.challenge == "only") continue;
        ASSERT_NE(n, nullptr) << "glyph '" << p.glyph.ch << "' gave no node " << path;
        // Within a pixel: a vine lifts itself by one as it becomes ready.
        EXPECT_LE((n->get_position() - eng::Vector2(p.x, p.y)).length(), 1.0) << path << " of glyph '" << p.glyph.ch << "'";
        ++checked;
    }
    EXPECT_GT(checked, 50u);
    h.step(5);
}

// A level that names no music plays its theme's track; a coin heaven plays its own.
TEST(LevelSourceInGame, ALevelWithoutAMusicLinePlaysItsThemesTrack) {
    Legend legend = Legend::parse(KESTRIN_LEVEL_LEGEND, gfx::read_file(KESTRIN_LEVEL_LEGEND));
    const struct {
        const char* header;
        const char* track;
    } cases[] = {
        {"theme = Underwater\n", "Assets/Audio/BGM/Underwater.json"},
        {"theme = Castle\n", "Assets/Audio/BGM/Castle.json"},
        {"theme = Overworld\nclass = CoinHeaven\n", "Assets/Audio/BGM/CoinHeaven.json"},
        {"theme = Underground\nmusic = Assets/Audio/BGM/Bonus.json\n", "Assets/Audio/BGM/Bonus.json"},
    };
    for (const auto& c : cases) {
        std::string src = std::string(c.header) + "origin = 0,-1\nmap\n  @  \n#####\nend\n";
        auto lv = kestrin::levels::compile_level("music.lvl", "Scenes/Levels/Test/Music", src, legend);
        const std::filesystem::path root = std::filesystem::path(KESTRIN_LEVEL_TEST_DIR) / "music";
        gfx::write_file((root / "Scenes/Levels/Test/Music.scene.json").string(), lv.scene_json.dump(1, '\t'));
        eng::testing::Harness h({root.string()});
        auto viewport = std::make_unique<eng::Viewport>();
        viewport->set_size({256, 240});
        h.tree().set_root(std::move(viewport));
        start_services(h.tree());
        Level::first_load = true;
        ASSERT_NE(h.load_scene("Scenes/Levels/Test/Music"), nullptr) << c.header;
        h.step(3);
        AudioManager* audio = AudioManager::get();
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->current_level_theme, c.track) << c.header;
    }
}

// A block in the air casts its silhouette down and right onto the background while drop
// shadows are on, and nothing at all while they are off; open sky stays as it is either way.
TEST(LevelSourceInGame, ALevelCastsDropShadowsOnlyWhileTheSettingIsOn) {
    CompiledLevel c("Shadows", "origin = 0,-6\nmap\n..........\n..........\n....HH....\n..........\n@.........\n##########\nend\n");
    ASSERT_NE(c.level, nullptr) << (c.h->messages().empty() ? "" : c.h->messages().back());
    // The blocks cover x 64..96, y -64..-48; just right of them lies their shadow.
    auto picture_at = [&](int shadows, eng::Vector2 world) {
        Settings::get()->set_setting("video", "drop_shadows", shadows);
        c.h->step(2);
        eng::Renderer::render_frame(*c.viewport);
        eng::Camera2D* cam = c.viewport->get_camera_2d();
        EXPECT_NE(cam, nullptr);
        const eng::Vector2 at = world - (cam ? cam->get_screen_center_position() : eng::Vector2()) + eng::Vector2(128, 120);
        return c.viewport->get_picture().get_pixel(int(at.x), int(at.y));
    };
    const eng::Vector2 beside{97, -60}, sky{150, -88};
    const eng::Color lit = picture_at(0, beside), shaded = picture_at(1, beside);
    EXPECT_LT(shaded.r + shaded.g + shaded.b, lit.r + lit.g + lit.b - 0.1f) << "no shadow beside the blocks";
    EXPECT_EQ(picture_at(1, sky), picture_at(0, sky)) << "the background itself is shaded";
    EXPECT_EQ(picture_at(0, beside), lit);
}

}  // namespace
}  // namespace kestrin::test
