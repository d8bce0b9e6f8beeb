#include "core/audio_manager.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/translation.h"
#include "engine/scene/packed_scene.h"
#include "frontend/resource_pack_page.h"
#include "frontend/settings_category.h"
#include "frontend/settings_menu.h"
#include "menu_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

class PackPage : public MenuWorld {
protected:
    void SetUp() override {
        MenuWorld::SetUp();
        pack("Alpha", R"({"name": "Alpha pack", "description": "first"})");
        pack("Beta", R"({"name": "Beta", "description": "second"})",
             R"({"options": {"shiny": false, "mood": "CALM"}, "value_keys": {"mood": ["CALM", "ODD", "WILD"]}})");
        pack("Broken", "{not json");
        fs::make_dirs(fs::user_path("resource_packs/NoInfo"));
        pack("BaseAssets", R"({"name": "base"})");
        auto scene = PackedScene::load("Scenes/Prefabs/UI/SettingsMenu");
        ASSERT_NE(scene, nullptr);
        menu = h.tree().get_root()->add_child(scene->instantiate_as<SettingsMenu>().release());
        h.step(2);
        menu->open();
        h.step(2);
        while (menu->current_container()->get_name() != "ResourcePacks") tap("ui_right");
        page = menu->current_container();
        global->level_theme_changed.connect(menu, [this] { ++theme_changes; });
    }
    void pack(const std::string& name, const std::string& info, const std::string& config = "") {
        std::string dir = fs::user_path("resource_packs/" + name);
        ASSERT_TRUE(fs::make_dirs(dir));
        ASSERT_TRUE(fs::write_file_atomic(dir + "/pack_info.json", info));
        if (!config.empty()) {
            ASSERT_TRUE(fs::write_file_atomic(dir + "/config.json", config));
        }
    }
    ResourcePackContainer* row(const std::string& name) {
        return dynamic_cast<ResourcePackContainer*>(page->find_child(name, true, false));
    }
    // Moves the page's cursor onto a row and waits a frame so the row knows it is selected.
    void point_at(Node* target) {
        for (int i = 0; i < page->row_count(); ++i)
            if (page->row_at(i) == target) page->selected_index = i;
        h.step(1);
    }
    std::string enabled() {
        std::string out;
        const Variant list = Settings::get_value("visuals", "resource_packs");
        for (const Variant& v : list.as_array()) out += v.to_string() + " ";
        return out;
    }
    SettingsMenu* menu = nullptr;
    SettingsCategory* page = nullptr;
    int theme_changes = 0;
};

// Only folders with a description are listed, never the base pack; a broken description still
// lists the pack under its folder name (so it can be switched off) and says what is wrong.
TEST_F(PackPage, ListsThePackFoldersWithADescription) {
    ASSERT_NE(row("Alpha"), nullptr);
    EXPECT_EQ(text_of(row("Alpha"), "Title"), "ALPHA PACK");
    EXPECT_EQ(text_of(row("Alpha"), "Description"), "FIRST");
    ASSERT_NE(row("Broken"), nullptr);
    EXPECT_EQ(text_of(row("Broken"), "Title"), "BROKEN");
    EXPECT_TRUE(h.logged("Broken/pack_info.json"));
    EXPECT_EQ(row("NoInfo"), nullptr);
    EXPECT_EQ(row("BaseAssets"), nullptr);
    EXPECT_EQ(page->row_count(), 5);  // the two buttons and three packs
}

// The last pack enabled comes first; numbers follow the list, and every themed node and the
// level music resolve again at once.
TEST_F(PackPage, EnablingPutsAPackFirstAndDisablingTakesItOut) {
    if (AudioManager* audio = AudioManager::get()) audio->current_level_theme = "Assets/Audio/BGM/Overworld.json";
    point_at(row("Alpha"));
    tap("ui_accept");
    point_at(row("Beta"));
    tap("ui_accept");
    EXPECT_EQ(enabled(), "Beta Alpha BaseAssets ");
    EXPECT_EQ(text_of(row("Beta"), "LoadedOrder"), "1");
    EXPECT_EQ(text_of(row("Alpha"), "LoadedOrder"), "2");
    EXPECT_FALSE(shown(row("Broken"), "LoadedOrder"));
    EXPECT_EQ(theme_changes, 2);
    EXPECT_EQ(AudioManager::get()->current_level_theme, "");
    tap("ui_accept");
    EXPECT_EQ(enabled(), "Alpha BaseAssets ");
    EXPECT_EQ(text_of(row("Alpha"), "LoadedOrder"), "1");
    EXPECT_FALSE(row("Beta")->loaded);
}

// A pack without options shows no edit hint and ignores right; one with options opens its page,
// where back closes only that page. A changed option is on disk at once and resolved on closing.
TEST_F(PackPage, PackOptionsAreEditedOnTheirOwnPage) {
    point_at(row("Alpha"));
    EXPECT_FALSE(shown(row("Alpha"), "EditLabel"));
    tap("ui_right");
    auto* options = menu->get_node_as<ResourcePackConfigMenu>(NodePath("ResourcePackConfigMenu"));
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->is_visible());

    point_at(row("Beta"));
    EXPECT_TRUE(shown(row("Beta"), "EditLabel"));
    tap("ui_right");
    h.step(1);
    ASSERT_TRUE(options->active);
    EXPECT_FALSE(menu->can_move);
    EXPECT_FALSE(row("Beta")->selected);
    auto* list = options->get_node_as<SettingsCategory>(NodePath("Options"));
    ASSERT_EQ(list->row_count(), 2);
    Node* shiny = list->row_at(0);
    EXPECT_EQ(text_of(shiny, "Title"), "shiny:");
    EXPECT_EQ(text_of(shiny, "Value"), " " + tr("SETTING_OFF") + "►");
    tap("ui_left");  // already at the first value
    tap("ui_right");
    EXPECT_EQ(text_of(shiny, "Value"), "◄" + tr("SETTING_ON") + " ");
    EXPECT_EQ(tr("SETTING_ON"), "ON");  // the shipped menu table is found and read
    std::string path = fs::user_path("resource_packs/Beta/config.json");
    JsonParse written = json_parse(fs::read_file(path).value_or(""));
    ASSERT_TRUE(written.ok());
    EXPECT_TRUE(written.value.as_dictionary().get("options").as_dictionary().get("shiny").as_bool());

    tap("ui_down");
    tap("ui_right");
    tap("ui_right");
    tap("ui_right");  // past the last value: stays
    EXPECT_EQ(text_of(list->row_at(1), "Value"), "◄WILD ");
    written = json_parse(fs::read_file(path).value_or(""));
    EXPECT_EQ(written.value.as_dictionary().get("options").as_dictionary().get("mood").to_string(), "WILD");
    EXPECT_EQ(row("Beta")->config.get("options").as_dictionary().get("mood").to_string(), "WILD");

    int before = theme_changes;
    tap("ui_back");
    EXPECT_FALSE(options->active);
    EXPECT_FALSE(options->is_visible());
    EXPECT_EQ(theme_changes, before + 1);
    EXPECT_TRUE(menu->is_visible());
    h.step(1);
    EXPECT_TRUE(menu->can_move);
    tap("ui_back");
    EXPECT_FALSE(menu->is_visible());
}

}  // namespace
}  // namespace kestrin::test
