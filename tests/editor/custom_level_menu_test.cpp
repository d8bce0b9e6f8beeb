// The custom-level menu on its packaged scene: the list read from custom_levels/ (good, nameless,
// broken and oddly named files), the level view, playing, editing and deleting, and the way
// back to an online level after playing it.
#include <cstdlib>

#include "editor/custom_level_menu.h"
#include "editor/level_document.h"
#include "editor_fixture.h"
#include "engine/io/files.h"
#include "engine/ui/button.h"
#include "engine/ui/picture_rects.h"
#include "level/level_transition.h"
#include "../game_tree.h"

namespace kestrin::testing {
namespace {

// Drives the custom-level menu from files on disk to the hand-over to the editor. A test writes
// level files under the harness's user folder, calls open_menu(), then reads the list entries and
// views or calls the menu's actions. Files must be there before open_menu(), as the list is read
// when the menu comes up. The chosen level, the play flag and the online browse state are static
// members that outlive a menu, so a test that needs a given state sets it before opening.
class CustomLevels : public ::testing::Test {
public:
    void SetUp() override {
        // The returned string is an error text; empty means the tree was set up.
        ASSERT_EQ(set_up_game_tree(h), "");
        // The trash goes into the test's own folder.
        const std::string xdg = h.user_dir() + "/xdg";
        eng::fs::make_dirs(xdg);
        // Set before the services start; the 1 replaces a value the environment may already have.
        // The delete test then looks for its file under xdg/Trash/files.
        setenv("XDG_DATA_HOME", xdg.c_str(), 1);
        start_services(h.tree());
        global = Global::get();
        folder = h.user_dir() + "/custom_levels";
        eng::fs::make_dirs(folder + "/downloaded");
        LevelEditor::level_file = eng::Variant();
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        // These are statics, so a document or play flag left here would reach the next test.
        LevelEditor::level_file = eng::Variant();
        LevelEditor::load_play = false;
    }
    // A level file with the given info and sublevel-0 Data string.
    void write_level(const std::string& file, const std::string& info_json, const std::string& data) {
        // Sublevel 0 gets the data and the other four are empty objects, five in all. Both strings
        // go in unescaped: info_json must be a complete JSON object, and data must hold no quote
        // or backslash.
        const std::string text = "{\"Info\":" + info_json + ",\"Levels\":[{\"Data\":\"" + data +
                                 "\"},{},{},{},{}],\"Version\":\"1\"}";
        // A fatal assertion in a helper returns from the helper only; the calling test runs on.
        ASSERT_TRUE(eng::fs::write_file_atomic(folder + "/" + file, text));
    }
    void open_menu() {
        // The cast gives null both when the scene fails to load and when its root is another type;
        // the harness's last message then tells the reason.
        menu = dynamic_cast<CustomLevelMenu*>(h.load_scene("Scenes/Levels/CustomLevelMenu"));
        ASSERT_NE(menu, nullptr) << (h.messages().empty() ? "" : h.messages().back());
        h.step(2);
        ASSERT_NE(menu->list(), nullptr);
        ASSERT_NE(menu->view(), nullptr);
    }
    // Matches the entry's level_name, not its path. A broken file is found by its file name, a
    // nameless level by "". The first match wins, and null means none.
    CustomLevelContainer* entry_named(const std::string& name) {
        for (auto& c : menu->list()->containers)
            if (c && c->level_name == name) return c.get();
        return nullptr;
    }
    eng::Node* notice() { return menu->list()->holder()->get_node_or_null(eng::NodePath("Label")); }
    eng::Control* focused() { return eng::Control::get_focus_owner(menu); }

    eng::testing::Harness h{{std::string(KESTRIN_EDITOR_TEST_DIR) + "/fixtures"}};
    Global* global = nullptr;
    CustomLevelMenu* menu = nullptr;
    std::string folder;
};

TEST_F(CustomLevels, AnEmptyFolderShowsTheNoticeAndFocusesTheTopButton) {
    open_menu();
    EXPECT_TRUE(menu->list()->containers.empty());
    EXPECT_TRUE(notice()->get("visible").as_bool());
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->get_name(), "TopButton");
    EXPECT_TRUE(CustomLevelMenu::has_entered);
}

TEST_F(CustomLevels, TheListDescribesEveryLevelFileAndMarksTheBrokenOnes) {
    // Theme 2 (Desert), night, campaign 3 (the fourth: the first one's badge), difficulty 4.
    write_level("Dunes.lvl", R"({"Name":"DUNES","Author":"ORLA","Description":"HOT","Difficulty":4})",
                "C=B=A=D=A=N=GQ=");
    // The name has .lvl in the middle and not at the end, and it must be listed all the same.
    write_level("Level.lvl.bak", R"({"Name":"","Author":"","Description":""})", "A=A=A=A=A=N=GQ=");
    ASSERT_TRUE(eng::fs::write_file_atomic(folder + "/Broken.lvl", "{ this is not json"));
    // Valid JSON with the wrong root type must be marked as broken, just like text that does not
    // parse.
    ASSERT_TRUE(eng::fs::write_file_atomic(folder + "/Array.lvl", "[1, 2, 3]"));
    ASSERT_TRUE(eng::fs::write_file_atomic(folder + "/notes.txt", "{}"));
    // A folder whose name fits must not be taken for a level.
    eng::fs::make_dirs(folder + "/Folder.lvl");
    open_menu();

    // Six items lie in the folder besides downloaded/. Dunes, Level.lvl.bak, Broken and Array are
    // listed; notes.txt and Folder.lvl are left out.
    ASSERT_EQ(menu->list()->containers.size(), 4u);
    EXPECT_FALSE(notice()->get("visible").as_bool());
    CustomLevelContainer* dunes = entry_named("DUNES");
    ASSERT_NE(dunes, nullptr);
    EXPECT_EQ(dunes->level_theme, "Desert");
    EXPECT_EQ(dunes->level_time, 1);
    EXPECT_EQ(dunes->game_style, "KTRNOX");
    EXPECT_EQ(dunes->difficulty, 4);
    EXPECT_EQ(dunes->shown_author(), "BY ORLA");
    EXPECT_EQ(CustomLevelContainer::campaign_badge_y(dunes->game_style), 0);
    // Five stars in the look of entry 24.
    auto* stars = dunes->find_child("DifficultyStars", true, false);
    ASSERT_NE(stars, nullptr);
    for (eng::Node* star : stars->get_children()) EXPECT_EQ(star->get_meta("star_x").as_int(), 24);
    // The theme icon, the badge and the stars are cells of their sheets, drawn.
    auto cell_of = [&](eng::Node* n) -> std::pair<eng::Rect2i, uint32_t> {
        auto* rect = dynamic_cast<eng::TextureRect*>(n);
        // A missing texture gives an empty rect and pixel 0, so the checks below fail with a
        // message instead of crashing on null.
        if (!rect || !rect->get_texture()) return {};
        const auto& t = rect->get_texture();
        const eng::Rect2i r = t->get_region();
        // Takes the pixel in the middle of the cell: the icon's region (64, 0, 32, 32) is sampled
        // at (80, 16).
        return {r, t->get_image().get(r.position.x + r.size.x / 2, r.position.y + r.size.y / 2)};
    };
    const auto icon = cell_of(dunes->find_child("LevelIcon", true, false));
    const auto badge = cell_of(dunes->find_child("CampaignIcon", true, false));
    const auto star = cell_of(stars->get_child(0));
    EXPECT_EQ(icon.first, eng::Rect2i(64, 0, 32, 32));
    EXPECT_EQ(badge.first, eng::Rect2i(0, 0, 42, 16));
    EXPECT_EQ(star.first, eng::Rect2i(24, 0, 8, 8));
    // A right region on a blank sheet would pass the rect checks, so the top byte of the pixel,
    // taken as its opacity, must not be zero.
    for (uint32_t middle : {icon.second, badge.second, star.second}) EXPECT_NE(middle >> 24, 0u) << "an empty cell";

    // The stored name stays empty and only the label shows the substitute text, hence the lookup
    // with "".
    CustomLevelContainer* nameless = entry_named("");
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(nameless->find_child("LevelName", true, false)->get("text").as_string(), "(Unnamed Level)");
    EXPECT_EQ(nameless->find_child("LevelAuthor", true, false)->get("text").as_string(), "BY PLAYER");

    for (const char* bad : {"Broken.lvl", "Array.lvl"}) {
        CustomLevelContainer* e = entry_named(bad);
        ASSERT_NE(e, nullptr) << bad;
        EXPECT_NE(e->load_error.find(bad), std::string::npos) << e->load_error;
        // The view shows the error and offers no Play or Edit for it.
        menu->view()->open(e);
        EXPECT_TRUE(menu->view()->find_child("Play", true, false)->get("disabled").as_bool());
        EXPECT_EQ(menu->view()->find_child("Description", true, false)->get("text").as_string(), e->load_error);
        // level_selected() must refuse by itself, not just through the disabled button.
        EXPECT_FALSE(menu->view()->level_selected());
    }
}

TEST(CustomLevelDisplay, StarsAndBadgesFollowTheTables) {
    struct Case {
        int star, difficulty, x;
    } cases[] = {{0, 0, 0}, {1, 0, 32}, {0, 1, 8}, {1, 1, 8}, {2, 1, 32}, {3, 3, 16}, {4, 4, 24}, {4, 3, 32}};
    // A star whose index is above the difficulty takes the cell at x 32; the others share the
    // difficulty's cell. At difficulty 3, star 3 gets 16 and star 4 gets 32.
    for (const Case& c : cases)
        EXPECT_EQ(CustomLevelContainer::star_region_x(c.star, c.difficulty), c.x) << c.star << " " << c.difficulty;
    EXPECT_EQ(CustomLevelContainer::campaign_badge_y("KTRVX"), 16);
    EXPECT_EQ(CustomLevelContainer::campaign_badge_y("KTRQ"), 32);
    EXPECT_EQ(CustomLevelContainer::theme_cell("Volcano"), eng::Vector2i(96, 64));
    // An unknown theme falls back to a cell of its own, (96, 96), so a level with an odd theme
    // still has an icon.
    EXPECT_EQ(CustomLevelContainer::theme_cell("Mystery"), eng::Vector2i(96, 96));
    EXPECT_EQ(CustomLevelContainer::theme_cell("Bonus"), eng::Vector2i(0, 128));
}

TEST_F(CustomLevels, ChoosingALevelThenPlayOrEditHandsItToTheEditor) {
    write_level("Dunes.lvl", R"({"Name":"DUNES","Author":"ORLA","Description":"HOT","Difficulty":2})",
                "C=B=A=D=A=N=GQ=");
    open_menu();
    CustomLevelContainer* dunes = entry_named("DUNES");
    ASSERT_NE(dunes, nullptr);
    // Goes through the entry's signal instead of calling the menu, so the connection between them
    // is tested too.
    dunes->selected.emit(dunes);
    EXPECT_FALSE(menu->list()->is_visible());
    EXPECT_TRUE(menu->view()->is_visible());
    EXPECT_EQ(LevelEditor::level_name, "DUNES");
    EXPECT_EQ(LevelEditor::difficulty, 2);
    EXPECT_EQ(CustomLevelMenu::current_level_file, folder + "/Dunes.lvl");
    h.step(2);
    EXPECT_TRUE(menu->view()->active);

    // Editing and playing differ in two values: editing sets LEVEL_EDITOR with load_play false,
    // playing sets CUSTOM_LEVEL with load_play true.
    ASSERT_TRUE(menu->view()->level_edited());
    EXPECT_EQ(global->current_game_mode, Global::LEVEL_EDITOR);
    EXPECT_FALSE(LevelEditor::load_play);
    EXPECT_EQ(read_level_info(LevelEditor::level_file).name, "DUNES");

    // Drops the document that editing left, so playing does not start from it.
    LevelEditor::level_file = eng::Variant();
    menu->play_level();
    EXPECT_EQ(global->current_game_mode, Global::CUSTOM_LEVEL);
    EXPECT_TRUE(LevelEditor::load_play);
    auto* select = menu->find_child("CharacterSelect", true, true);
    ASSERT_NE(select, nullptr);
    // Stands for the player's choice of a character, after which the editor scene must be the
    // transition's target.
    select->emit_signal("selected");
    EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Levels/LevelEditor");

    // Must replace what the chosen level left in the statics; otherwise a new level would start as
    // DUNES.
    menu->new_level();
    EXPECT_EQ(LevelEditor::level_name, "");
    EXPECT_EQ(level_file_text(LevelEditor::level_file), level_file_text(new_level_document()));
}

TEST_F(CustomLevels, DeletingMovesTheFileToTheTrashAndOnlyInsideTheFolder) {
    write_level("Dunes.lvl", R"({"Name":"DUNES","Author":"","Description":""})", "A=A=A=A=A=N=GQ=");
    ASSERT_TRUE(eng::fs::write_file_atomic(h.user_dir() + "/settings.cfg", "keep me"));
    open_menu();
    ASSERT_EQ(menu->list()->containers.size(), 1u);

    // A path outside the level folders is refused.
    for (std::string outside : {h.user_dir() + "/settings.cfg", folder + "/../settings.cfg", std::string()}) {
        CustomLevelMenu::current_level_file = outside;
        EXPECT_FALSE(menu->delete_level()) << outside;
    }
    EXPECT_TRUE(eng::fs::file_exists(h.user_dir() + "/settings.cfg"));

    CustomLevelContainer* dunes = entry_named("DUNES");
    ASSERT_NE(dunes, nullptr);
    // Opening the entry points current_level_file at Dunes.lvl again, after the refused paths
    // written to it above.
    menu->view()->open(dunes);
    ASSERT_TRUE(menu->delete_level());
    EXPECT_FALSE(eng::fs::exists(folder + "/Dunes.lvl"));
    EXPECT_TRUE(eng::fs::file_exists(h.user_dir() + "/xdg/Trash/files/Dunes.lvl"));
    // The list must drop the entry without the menu being reopened, and with nothing left to focus
    // the top button gets the focus.
    EXPECT_TRUE(menu->list()->containers.empty());
    EXPECT_TRUE(menu->list()->is_visible());
    EXPECT_FALSE(menu->view()->is_visible());
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->get_name(), "TopButton");
}

TEST_F(CustomLevels, ALevelSavedByTheEditorIsListed) {
    eng::Variant doc = new_level_document();
    SubLevel sub;
    sub.data.theme = 3;
    save_level(doc, 0, sub, LevelInfo{"MY LEVEL", "ORLA", "", 1}, "1", EntityIDMap{});
    // The file name is made from the level name: "MY LEVEL" is expected to become MyLevel.lvl in
    // the custom level folder.
    ASSERT_TRUE(write_level_file(doc, LevelEditor::level_file_name("MY LEVEL")));
    open_menu();
    CustomLevelContainer* mine = entry_named("MY LEVEL");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->file_path, folder + "/MyLevel.lvl");
    EXPECT_EQ(mine->level_theme, "Snow");
    EXPECT_EQ(mine->difficulty, 1);
}

TEST_F(CustomLevels, AfterPlayingAnOnlineLevelTheMenuComesBackToItsViewAndTheListAsItWas) {
    eng::fs::make_dirs(folder + "/downloaded");
    // The file bears the id of the played entry, and the view must report that entry as
    // downloaded. Its name is SKY where the entry has Sky, which shows below that the editor takes
    // the name from the file.
    ASSERT_TRUE(eng::fs::write_file_atomic(folder + "/downloaded/lvl42.lvl",
                                           R"({"Info":{"Name":"SKY","Author":"ORLA"},"Levels":[{},{},{},{},{}]})"));
    OnlineLevelEntry played;
    played.id = "lvl42";
    played.name = "Sky";
    CustomLevelMenu::last_played_container = played;
    // In order: page 3, filter 2, order -1.
    CustomLevelMenu::saved_search_values = {3, 2, -1};
    LssBrowser::number_of_pages = 4;
    LssLevelInfo::saved_stuff = LssLevelInfo::SavedStuff{played, {}, std::string("HIGH UP")};
    open_menu();
    h.step(2);
    LssBrowser* browser = menu->browser();
    LssLevelInfo* view = menu->online_view();
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(menu->list()->is_visible());
    EXPECT_TRUE(view->is_visible());
    EXPECT_FALSE(browser->is_visible());
    EXPECT_TRUE(view->has_downloaded);
    EXPECT_EQ(view->find_child("LSSDescription", true, false)->get("text").as_string(), "HIGH UP");
    EXPECT_EQ(browser->page_number, 3);
    EXPECT_EQ(browser->filter, 2);
    EXPECT_EQ(browser->order, -1);
    auto* page = dynamic_cast<eng::OptionButton*>(browser->find_child("Page", true, false));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->get_item_count(), 4);
    // Items count from 0, so page 3 is item 2 of the four.
    EXPECT_EQ(page->get_selected(), 2);
    EXPECT_EQ(dynamic_cast<eng::OptionButton*>(browser->find_child("Sort", true, false))->get_selected(), 2);
    // The order is stored as a sign, not an item index: -1 is item 0.
    EXPECT_EQ(dynamic_cast<eng::OptionButton*>(browser->find_child("Order", true, false))->get_selected(), 0);

    // Play again: the browse state is taken anew and the level goes to the editor in
    // custom-level mode; the title screen forgets all of it.
    browser->page_number = 2;
    view->find_child("OnlinePlay", true, false)->call("press");
    EXPECT_EQ(global->current_game_mode, Global::CUSTOM_LEVEL);
    EXPECT_TRUE(LevelEditor::load_play);
    EXPECT_EQ(LevelEditor::level_name, "SKY");
    // Only the page was changed, from 3 to 2; filter and order must be carried over as they were.
    EXPECT_EQ(CustomLevelMenu::saved_search_values, (std::array<int, 3>{2, 2, -1}));
    ASSERT_TRUE(CustomLevelMenu::last_played_container);
    EXPECT_EQ(CustomLevelMenu::last_played_container->id, "lvl42");
    menu->back_to_title_screen();
    EXPECT_FALSE(CustomLevelMenu::last_played_container);
    EXPECT_FALSE(LssLevelInfo::saved_stuff);
    // -1 is the value for no known page count, so a later visit does not build its page list from
    // the old 4.
    EXPECT_EQ(LssBrowser::number_of_pages, -1);
}

}  // namespace
}  // namespace kestrin::testing
