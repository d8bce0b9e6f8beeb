#include "core/display_nodes.h"
#include "core/settings.h"
#include "engine/ui/picture_rects.h"
#include "engine/ui/label.h"
#include "frontend/character_select.h"
#include "engine/render/png_writer.h"
#include "level/game_hud.h"
#include "player/player_ghost.h"
#include "title_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

class Characters : public TitleWorld {
protected:
    CharacterSelect* picker = nullptr;
    void SetUp() override {
        TitleWorld::SetUp();
        open_title();
        list("Options1")->close();
        picker = title->get_node_as<CharacterSelect>(NodePath("StoryMode/NoBeatenCharSelect"));
        ASSERT_NE(picker, nullptr);
    }
    void put(const std::string& rel, const std::string& text) { ASSERT_TRUE(fs::write_user_file(rel, text)); }
    std::string name() { return picker->get_node_as<Label>(NodePath("CharacterName"))->get_text(); }
};

// Custom folders with an info document are appended in name order after the built-in four;
// a pack may rename a built-in character; rebuilding twice gives the same tables.
TEST_F(Characters, TablesAreRebuiltFromBuiltInsPacksAndCustomFolders) {
    put("custom_characters/Zed/CharacterInfo.json", R"({"name": "Zed the Bold"})");
    put("custom_characters/Zed/LifeIcon.json", "{}");
    put("custom_characters/Broken/CharacterInfo.json", "{not json");
    put("custom_characters/NoInfo/CharacterColour.json", "{}");
    put("resource_packs/BaseAssets/Sprites/Players/Ferrow/CharacterInfo.json", R"({"name": "Captain"})");
    picker->open();
    const std::vector<std::string> want = {"Ferrow", "Yarrel", "Spudge", "Spudgina", "Broken", "Zed"};
    EXPECT_EQ(CharacterSelect::characters, want);
    EXPECT_EQ(CharacterSelect::character_names[0], "Captain");
    EXPECT_EQ(CharacterSelect::character_names[1], "CHAR_YARREL");
    EXPECT_EQ(CharacterSelect::character_names[4], "Broken");  // a damaged document keeps the folder name
    EXPECT_EQ(CharacterSelect::character_names[5], "Zed the Bold");
    ASSERT_EQ(GameHUD::character_icons.size(), 6u);
    EXPECT_EQ(GameHUD::character_icons[4], "");
    EXPECT_EQ(GameHUD::character_icons[5], fs::user_path("custom_characters/Zed/LifeIcon.json"));
    EXPECT_EQ(name(), "Captain");
    picker->close();
    auto names = CharacterSelect::character_names;
    picker->open();
    EXPECT_EQ(CharacterSelect::characters, want);
    EXPECT_EQ(CharacterSelect::character_names, names);
}

// The previews are the characters' own animated sprites, a custom one in its own pictures, the
// middle one posing; browsing moves them along.
TEST_F(Characters, PreviewsShowEachCharactersOwnAnimatedSprite) {
    put("custom_characters/Wisp/CharacterInfo.json", R"({"name": "Wisp"})");
    put("custom_characters/Wisp/Big.json", R"({"variations": {"default": {"source": "Art.png"}},
        "animations": {"Pose": {"frames": [[0, 0, 12, 20], [12, 0, 12, 20]], "speed": 8, "loop": true},
                       "FaceForward": {"frames": [[0, 0, 12, 20]], "speed": 5, "loop": true}}})");
    ASSERT_TRUE(write_png_file(Image(24, 20, 0xff00ffff), fs::user_path("custom_characters/Wisp/Art.png")));
    global->set_player_characters({0, 0, 0, 0});
    picker->open();
    h.step();
    auto view = [&](const char* name) { return picker->get_node_as<PlayerSprite>(NodePath(std::string("Previews/") + name)); };
    ASSERT_TRUE(view("Left") && view("Selected") && view("Right"));
    EXPECT_EQ(view("Selected")->character, "Ferrow");
    EXPECT_EQ(view("Left")->character, "Wisp");  // wrapping back past the first
    EXPECT_EQ(view("Left")->get_animation(), "FaceForward");
    EXPECT_EQ(view("Right")->character, "Yarrel");
    ASSERT_NE(view("Selected")->get_sprite_frames(), nullptr);
    EXPECT_TRUE(view("Selected")->is_playing());
    tap("ui_left");
    PlayerSprite* wisp = view("Selected");
    EXPECT_EQ(wisp->character, "Wisp");
    ASSERT_NE(wisp->get_sprite_frames(), nullptr);
    EXPECT_EQ(wisp->get_animation(), "Pose");
    EXPECT_EQ(wisp->get_sprite_frames()->get_frame_count("Pose"), 2);
    EXPECT_EQ(wisp->get_sprite_frames()->get_frame_texture("Pose", 0)->get_height(), 20);
    EXPECT_EQ(view("Right")->character, "Ferrow");
}

// The carousel shows the highlighted character's colour swatch, a custom one its own, and
// shades the name in the swatch's colour; a custom character without a swatch shows none and
// its name keeps the plain shadow.
TEST_F(Characters, TheSwatchShowsTheCharactersColourAndShadesItsName) {
    put("custom_characters/Wisp/CharacterInfo.json", R"({"name": "Wisp"})");
    put("custom_characters/Wisp/CharacterColour.json", R"({"variations": {"default": {"source": "Swatch.png"}}})");
    const uint32_t wisp_colour = Image::rgba(30, 200, 90);
    ASSERT_TRUE(write_png_file(Image(16, 16, wisp_colour), fs::user_path("custom_characters/Wisp/Swatch.png")));
    put("custom_characters/Zed/CharacterInfo.json", R"({"name": "Zed"})");
    global->set_player_characters({0, 0, 0, 0});
    picker->open();
    auto* swatch = picker->get_node_as<TextureRect>(NodePath("PlayerColourTexture"));
    auto* shadow = picker->get_node_as<TextShadowColourChanger>(NodePath("NameShadow"));
    ASSERT_TRUE(swatch && shadow);
    auto label_shadow = [&] { return picker->get_node_as<Label>(NodePath("CharacterName"))->get_font_shadow_color(); };
    struct Case {
        int index;
        const char* name;
        bool has_swatch;
    };
    const Case cases[] = {{0, "Ferrow", true}, {1, "Yarrel", true}, {4, "Wisp", true}, {5, "Zed", false}};
    std::vector<Ref<Texture2D>> shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picker->selected_index = c.index;
        picker->update_display();
        Ref<Texture2D> pic = swatch->get_texture();
        ASSERT_EQ(pic != nullptr, c.has_swatch);
        if (!pic) {
            EXPECT_EQ(label_shadow(), TextShadowColourChanger::global_text_shadow_color);
            continue;
        }
        shown.push_back(pic);
        const Color middle = pic->get_image().get_pixel(pic->get_region().position.x + 8, pic->get_region().position.y + 8);
        EXPECT_EQ(label_shadow(), middle);
        if (c.index == 4) {
            EXPECT_EQ(middle, Color::from_packed(wisp_colour));
        }
    }
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0], shown[1]) << "two characters share one swatch";
}

// Browsing wraps; a custom choice stays the run's character but the settings keep the first
// built-in one, since custom indexes depend on the folders.
TEST_F(Characters, ACustomChoiceIsStoredAsTheFirstBuiltIn) {
    put("custom_characters/Zed/CharacterInfo.json", R"({"name": "Zed"})");
    global->set_player_characters({2, 0, 0, 0});
    picker->open();
    EXPECT_EQ(picker->selected_index, 2);
    EXPECT_EQ(name(), "SPUDGE");
    h.step();
    tap("ui_right");
    tap("ui_right");
    tap("ui_right");
    EXPECT_EQ(picker->selected_index, 0);  // past Zed at 4
    tap("ui_left");
    EXPECT_EQ(name(), "Zed");
    int chosen = 0;
    picker->selected.connect([&] { ++chosen; });
    tap("ui_accept");
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(picker->is_visible());
    EXPECT_EQ(global->get_player_characters()[0], 4);
    Array stored = Settings::get_value("game", "characters").as_array();
    ASSERT_EQ(stored.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(stored[i].as_int(), 0);

    // A built-in choice is stored as it is; back leaves the character alone.
    picker->open();
    h.step();
    tap("ui_left");
    tap("ui_accept");
    EXPECT_EQ(global->get_player_characters()[0], 3);
    EXPECT_EQ(Settings::get_value("game", "characters").as_array()[0].as_int(), 3);
    picker->open();
    h.step();
    tap("ui_right");
    tap("ui_back");
    EXPECT_EQ(global->get_player_characters()[0], 3);
}

}  // namespace
}  // namespace kestrin::test
