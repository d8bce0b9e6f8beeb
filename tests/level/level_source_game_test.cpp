// Level sources in the game: every glyph of the shared legend compiles into a node that the
// game loads where the map put it, and the converted 1-1 plays from its start.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/audio_manager.h"
#include "core/startup.h"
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

TEST(LevelSourceInGame, EveryGlyphOfTheLegendLoadsWhereTheMapPutsIt) {
    Legend legend = Legend::parse(KESTRIN_LEVEL_LEGEND, gfx::read_file(KESTRIN_LEVEL_LEGEND));
    // Each entity glyph four cells apart on the ground, each named after its character code
    // (the two castles are both "EndCastle" otherwise).
    std::string row, ground, names;
    for (const auto& [ch, g] : legend.glyphs)
        if (!g.tile) {
            names += "at " + std::to_string(row.size()) + ",-1 name=G" + std::to_string(int(ch)) + "\n";
            row += std::string(1, ch) + "   ";
        }
    ground.assign(row.size(), '#');
    std::string src = "origin = 0,-1\nmap\n" + row + "\n" + ground + "\nend\n" + names;
    auto lv = kestrin::levels::compile_level("every.lvl", "Scenes/Levels/Test/Every", src, legend);

    const std::filesystem::path root = std::filesystem::path(KESTRIN_LEVEL_TEST_DIR) / "every";
    gfx::write_file((root / "Scenes/Levels/Test/Every.scene.json").string(), lv.scene_json.dump(1, '\t'));
    eng::testing::Harness h({root.string()});
    auto viewport = std::make_unique<eng::Viewport>();
    viewport->set_size({256, 240});
    h.tree().set_root(std::move(viewport));
    start_services(h.tree());
    Level::first_load = true;
    eng::Node* level = h.load_scene("Scenes/Levels/Test/Every");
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

}  // namespace
}  // namespace kestrin::test
