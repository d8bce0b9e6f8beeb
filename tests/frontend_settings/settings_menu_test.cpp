#include "core/save_manager.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/translation.h"
#include "engine/platform/os.h"
#include "engine/scene/packed_scene.h"
#include "frontend/menu_dialogs.h"
#include "frontend/selectable_rows.h"
#include "frontend/settings_category.h"
#include "frontend/settings_menu.h"
#include "frontend/story_pause.h"
#include "level/game_hud.h"
#include "menu_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

class SettingsScreen : public MenuWorld {
protected:
    void SetUp() override {
        MenuWorld::SetUp();
        auto scene = PackedScene::load("Scenes/Prefabs/UI/SettingsMenu");
        ASSERT_NE(scene, nullptr);
        menu = h.tree().get_root()->add_child(scene->instantiate_as<SettingsMenu>().release());
        ASSERT_NE(menu, nullptr);
        h.step(2);
    }
    void TearDown() override {
        os::set_ticks_source(nullptr);
        MenuWorld::TearDown();
    }
    void open() {
        menu->open();
        h.step(2);
        ASSERT_TRUE(menu->active);
    }
    std::string page_name() const { return menu->current_container()->get_name(); }
    std::string stored(const std::string& section, const std::string& key) {
        ConfigFile cfg;
        if (!cfg.load(Settings::SETTINGS_DIR())) return "<unreadable>";
        return cfg.get_value(section, key, Variant("<missing>")).to_string();
    }
    SettingsMenu* menu = nullptr;
};

// Left and right go to the row under the cursor; only on the header do they change pages,
// wrapping at the ends and passing over a disabled page.
TEST_F(SettingsScreen, LeftAndRightChangePagesOnlyFromTheHeader) {
    open();
    EXPECT_EQ(page_name(), "Video");
    EXPECT_TRUE(menu->category_select_active);
    EXPECT_EQ(text_of(menu, "Category"), "VIDEO");
    tap("ui_right");
    EXPECT_EQ(page_name(), "Audio");
    EXPECT_TRUE(menu->page_named("Audio")->is_visible());
    EXPECT_FALSE(menu->page_named("Video")->is_visible());
    tap("ui_left");
    tap("ui_left");  // past the first page: the last one
    EXPECT_EQ(page_name(), "OnScreenControls");
    menu->disabled_containers = Array{"Video"};
    tap("ui_right");
    EXPECT_EQ(page_name(), "Audio");
    menu->disabled_containers = Array{};

    tap("ui_down");  // onto the first row: the master volume
    auto* master = menu->page_named("Audio")->row_at(0);
    int64_t before = master->get("selected_index").as_int();
    tap("ui_left");
    EXPECT_EQ(page_name(), "Audio");
    EXPECT_EQ(master->get("selected_index").as_int(), before - 1);
    EXPECT_FALSE(menu->category_select_active);
    EXPECT_FALSE(shown(menu->get_node_or_null(NodePath("Header")), "LeftArrow"));
}

// The deletion row asks twice, then the warning once more: No keeps the campaign's save, Yes
// replaces it by a new one; the other campaigns' saves are left alone.
TEST_F(SettingsScreen, DeletingACampaignsDataAsksAndReplacesOnlyItsSave) {
    ASSERT_NE(SaveManager::get(), nullptr);
    auto world_in = [](const char* campaign) {
        auto text = fs::read_file(SaveManager::save_path(campaign));
        if (!text) return int64_t(-1);
        return json_parse(*text).value.as_dictionary().get("World").as_int();
    };
    for (const char* c : {"KTR1", "KTRVX"})
        ASSERT_TRUE(fs::write_user_file(std::string("saves/") + c + ".sav", R"({"World": 5, "Level": 2})"));
    open();
    while (page_name() != "Difficulty") tap("ui_right");
    auto* page = menu->current_container();
    while (page->selected_index < page->row_count() - 1) tap("ui_down");
    Node* row = page->row_at(page->selected_index);
    ASSERT_EQ(row->get_name(), "DeleteData");
    tap("ui_right");  // the second campaign
    auto* warning = dynamic_cast<SaveDeletionWarning*>(menu->find_child("SaveDeletionWarning", true, false));
    ASSERT_NE(warning, nullptr);
    tap("ui_accept");
    EXPECT_TRUE(row->get("confirming").as_bool());
    EXPECT_FALSE(warning->is_visible());
    tap("ui_accept");
    EXPECT_TRUE(warning->is_visible());
    EXPECT_FALSE(row->get("selected").as_bool()) << "the page keeps still under the question";
    h.step(1);
    tap("ui_accept");  // No, chosen at first
    EXPECT_FALSE(warning->is_visible());
    EXPECT_EQ(world_in("KTRVX"), 5);
    EXPECT_TRUE(menu->active);

    tap("ui_accept");
    tap("ui_accept");
    h.step(1);
    tap("ui_left");  // Yes
    tap("ui_accept");
    EXPECT_EQ(world_in("KTRVX"), 1);
    EXPECT_EQ(world_in("KTR1"), 5);
    EXPECT_TRUE(menu->active) << "answering does not close the screen";
}

// A change made on a page reaches the settings at once through its applier; the file is
// written a frame after the screen closes, not before.
TEST_F(SettingsScreen, ClosingSavesTheSettingsAFrameAfterTheScreenHides) {
    ASSERT_EQ(stored("video", "vsync"), "1");
    open();
    tap("ui_down");
    tap("ui_down");
    tap("ui_down");  // the third row: vsync
    tap("ui_left");
    EXPECT_EQ(Settings::get_int("video", "vsync"), 0);
    EXPECT_EQ(stored("video", "vsync"), "1");
    Input::get().action_press("ui_back");
    h.step(1);
    EXPECT_FALSE(menu->is_visible());
    EXPECT_FALSE(menu->active);
    EXPECT_EQ(stored("video", "vsync"), "1");
    h.step(1);
    Input::get().action_release("ui_back");
    EXPECT_EQ(stored("video", "vsync"), "0");
    h.step(2);
    EXPECT_EQ(menu->get_process_mode(), ProcessMode::DISABLED);
}

// Opened from the pause panel, the screen runs over the paused game; the panel takes input
// again only once the screen has closed.
TEST_F(SettingsScreen, ThePausePanelOpensItAndWaitsForItToClose) {
    auto* panel = global->get_node_as<StoryPause>(NodePath("GameHUD/StoryPause"));
    ASSERT_NE(panel, nullptr);
    auto* inner = panel->get_node_as<SettingsMenu>(NodePath("SettingsMenu"));
    ASSERT_NE(inner, nullptr);
    panel->open();
    h.step(8);
    ASSERT_TRUE(h.tree().is_paused());
    tap("ui_down");
    tap("ui_down");
    tap("ui_accept");  // OPTIONS
    EXPECT_FALSE(panel->active);
    EXPECT_TRUE(inner->is_visible());
    EXPECT_TRUE(GameHUD::get()->is_visible()) << "the screen is drawn inside the HUD";
    h.step(1);
    EXPECT_TRUE(inner->active);
    tap("ui_right");  // the screen works while the game is paused
    EXPECT_EQ(inner->current_container()->get_name(), "Audio");
    EXPECT_EQ(panel->selected_index, 2);
    tap("ui_back");
    EXPECT_FALSE(inner->is_visible());
    EXPECT_TRUE(panel->active);
    EXPECT_TRUE(panel->is_visible());
    EXPECT_TRUE(h.tree().is_paused());
}

// The hold-to-reset area counts down on the wall clock; a hold released early shows the prompt
// again at once, a completed reset stores 0, 1, 0 and keeps its message for three seconds.
TEST_F(SettingsScreen, HoldingTheTouchResetStoresTheDefaultTouchOptions) {
    uint64_t now = 100000;
    os::set_ticks_source([&now] { return now; });
    settings->set_setting("osc", "visibility", int64_t(2));
    settings->set_setting("osc", "transition_visibility", int64_t(0));
    settings->set_setting("osc", "haptic_feedback", int64_t(1));
    open();
    auto* page = menu->page_named("OnScreenControls");
    auto label = [&] { return text_of(page, "ResetLabel"); };
    menu->on_osc_reset_button_down();
    now += 955;
    h.step(1);
    EXPECT_EQ(label(), "HOLD FOR 2.045S TO RESET...");
    menu->on_osc_reset_button_up();
    h.step(1);
    EXPECT_EQ(label(), SettingsMenu::RESET_PROMPT);

    menu->on_osc_reset_button_down();
    now += 3000;
    h.step(1);
    EXPECT_EQ(label(), "SUCCESSFULLY RESET OPTIONS!");
    EXPECT_EQ(Settings::get_int("osc", "visibility"), 0);
    EXPECT_EQ(Settings::get_int("osc", "transition_visibility"), 1);
    EXPECT_EQ(Settings::get_int("osc", "haptic_feedback"), 0);
    for (const auto& [row, want] : {std::pair{"Visibility", 0}, {"TransitionVisibility", 1}, {"HapticFeedback", 0}})
        EXPECT_EQ(page->find_child(row, true, false)->get("selected_index").as_int(), want) << row;
    menu->on_osc_reset_button_up();
    now += 2000;
    h.step(1);
    EXPECT_EQ(label(), "SUCCESSFULLY RESET OPTIONS!");
    now += 1001;
    h.step(1);
    EXPECT_EQ(label(), SettingsMenu::RESET_PROMPT);
}

// Opening reloads every row from the settings, the language row included (its stored value is
// a language code, not one of its names).
TEST_F(SettingsScreen, OpeningShowsTheStoredValues) {
    settings->set_setting("game", "lang", "de");
    settings->set_setting("video", "frame_limit", int64_t(3));
    settings->set_setting("audio", "sfx", int64_t(4));
    open();
    SettingsCategory* video = menu->page_named("Video");
    EXPECT_EQ(video->find_child("Language", true, false)->get("selected_index").as_int(), 3);
    EXPECT_EQ(text_of(video->find_child("FrameLimit", true, false), "Value"), "144");
    EXPECT_EQ(menu->page_named("Audio")->find_child("Sfx", true, false)->get("selected_index").as_int(), 4);
    // Every page opens with its cursor on its header.
    for (int i = 0; i < menu->page_count(); ++i) EXPECT_EQ(menu->page(i)->selected_index, -1);
}


// A page keeps its cursor between its header and its last row, selects only the row under the
// cursor while it is active, and shows the description of that row's current value.
TEST_F(MenuWorld, APageSelectsTheRowUnderItsCursorAndDescribesItsValue) {
    auto* page = h.tree().get_root()->add_child(new SettingsCategory());
    auto* desc = page->add_child(new Label());
    desc->set_name("Desc");
    page->description_node = NodePath("Desc");
    for (const char* name : {"First", "Second"}) {
        auto* row = page->add_child(new SelectableOptionNode());
        row->set_name(name);
        row->values = Array{"A", "B"};
        row->value_descs = Array{std::string(name) + " A", std::string(name) + " B"};
    }
    page->auto_get_options();
    ASSERT_EQ(page->row_count(), 2);
    page->selected_index = -1;
    h.step(1);
    tap("ui_up");
    EXPECT_EQ(page->selected_index, -1);
    for (int i = 0; i < 3; ++i) tap("ui_down");
    EXPECT_EQ(page->selected_index, 1);
    auto* second = dynamic_cast<SelectableOptionNode*>(page->row_at(1));
    EXPECT_TRUE(second->selected);
    EXPECT_FALSE(dynamic_cast<SelectableOptionNode*>(page->row_at(0))->selected);
    tap("ui_right");
    EXPECT_EQ(desc->get_text(), "Second B");
    page->can_input = false;
    h.step(1);
    EXPECT_FALSE(second->selected);
    page->active = false;
    h.step(1);
    EXPECT_FALSE(page->is_visible());
    EXPECT_EQ(page->selected_index, -1);
}

}  // namespace
}  // namespace kestrin::test
