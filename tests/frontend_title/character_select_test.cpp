#include "core/settings.h"
#include "engine/ui/label.h"
#include "frontend/character_select.h"
#include "level/game_hud.h"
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
