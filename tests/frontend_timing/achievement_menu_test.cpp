/*
 * Checks the achievement screen, its rows and progress counts, and the popup that announces
 * unlocks. The tests set the global unlock string, one character per achievement with '1' for
 * unlocked, and write the campaign saves before they open the screen, because its rows are read
 * straight after it enters the tree, with no frame in between. The screen leaves the string it has
 * shown in a static member that outlives it, and new unlocks are found by comparing with that
 * member. A test that depends on it therefore sets it first.
 */
#include "assets/resource_setter.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/translation.h"
#include "engine/render/animation_player.h"
#include "engine/scene/packed_scene.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"
#include "frontend/achievement_menu.h"
#include "timing_fixture.h"

using namespace eng;
using kestrin::AchievementContainer;
using kestrin::AchievementMenu;
using kestrin::AchievementPopup;
using kestrin::Global;

// Opens the real screen scene and looks things up in it. The rows come back in tree order, which
// follows the achievement ids, so a test can index them by id. The lookup helpers answer with a
// marker text or false when a node is missing, so a wrong path shows up as a failed comparison and
// not as a crash.
class AchievementTest : public TimingFixture {
protected:
    // The rows are checked by their translation keys; another test of this program may have
    // loaded the tables, which live for the whole process.
    void SetUp() override {
        TimingFixture::SetUp();
        eng::translations().clear();
    }
    // The screen, with `extra` added under it before it enters the tree.
    AchievementMenu* open_menu(Node* calculator = nullptr) {
        // Null means that the scene did not load or could not be made as an AchievementMenu, so
        // callers assert on the result. On success release() hands the screen over to the tree,
        // and the returned pointer is a plain view of it that ends when the screen is freed.
        auto scene = PackedScene::load("Scenes/Levels/AchievementMenu");
        if (!scene) return nullptr;
        auto menu = scene->instantiate_as<AchievementMenu>();
        if (!menu) return nullptr;
        if (calculator) menu->get_node(NodePath("ProgressCalculators"))->add_child(calculator);
        return h.tree().get_root()->add_child(menu.release());
    }
    static std::vector<AchievementContainer*> rows_of(AchievementMenu* menu) {
        std::vector<AchievementContainer*> rows;
        for (Node* n : menu->get_node(NodePath("%Rows"))->get_children())
            if (auto* r = dynamic_cast<AchievementContainer*>(n)) rows.push_back(r);
        return rows;
    }
    static std::string text_of(Node* owner, const char* path) {
        auto* l = dynamic_cast<Label*>(owner->get_node_or_null(NodePath(path)));
        return l ? l->get_text() : "<no label " + std::string(path) + ">";
    }
    static bool shown(Node* owner, const char* path) {
        // Reads the node's own flag, so a hidden parent makes no difference. A missing node counts
        // as hidden.
        Node* n = owner->get_node_or_null(NodePath(path));
        return n && n->get("visible").as_bool();
    }
};

// `progress` is the label's exact text, trailing space included. `rows` is 27 while the hidden
// achievement is locked and 28 once it is unlocked, and `gold` is the label's colour when nothing
// is left to unlock.
struct ShareCase {
    const char* name;
    std::string achievements;
    bool debug;
    const char* progress;
    bool gold;
    size_t rows;
};

TEST_F(AchievementTest, TheScreenListsRowsAndTheShareUnlocked) {
    const std::string none(28, '0');
    // The share is rounded down: 1 of 28 is 3.57 percent and shows as 3, while 14 of 28 gives
    // exactly 50. Debug mode opens the 27 listed rows without counting them and without revealing
    // the hidden one.
    const ShareCase cases[] = {
        {"none", none, false, "0% ", false, 27},
        {"one", "1" + none.substr(1), false, "3% ", false, 27},
        {"half", std::string(14, '1') + std::string(14, '0'), false, "50% ", false, 27},
        {"all", std::string(28, '1'), false, "100% ", true, 28},
        {"debug shows all, counts none", none, true, "0% ", false, 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        global->achievements = c.achievements;
        global->debug_mode = c.debug;
        // Set back to nothing seen in each round, because the previous screen left its own string
        // here and the check below must see the update made by this one.
        AchievementMenu::unlocked_achievements = none;
        AchievementMenu* menu = open_menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(AchievementMenu::unlocked_achievements, c.achievements);  // everything is seen now
        EXPECT_EQ(text_of(menu, "%Progress"), c.progress);
        auto* progress = dynamic_cast<Label*>(menu->get_node(NodePath("%Progress")));
        // The comparison itself is compared with `gold`, so the colour has to match when
        // everything is unlocked and has to differ otherwise.
        EXPECT_EQ(progress->get_font_color() == Color(0xFF / 255.0, 0xB2 / 255.0, 0x59 / 255.0, 1), c.gold);
        auto rows = rows_of(menu);
        ASSERT_EQ(rows.size(), c.rows);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->achievement_id, int(i));
            EXPECT_EQ(rows[i]->unlocked, c.debug || c.achievements[i] == '1');
        }
        // The hidden one appears only once unlocked, and then last.
        EXPECT_EQ(rows.back()->achievement_id == Global::COMPLETIONIST, c.achievements[Global::COMPLETIONIST] == '1');
        EXPECT_TRUE(rows.front()->has_focus());
        menu->free();
    }
}

TEST_F(AchievementTest, RowsShowNameIconAndProgressByLockState) {
    global->achievements = std::string(28, '0');
    global->achievements[Global::KTR1_CLEAR] = '1';
    auto* calc = new kestrin::AchievementProgressCalculator();
    // A calculator is tied to its row by its node name, which is the achievement id written as a
    // number. It must be named before open_menu adds it, or the row would find no calculator and
    // show no progress.
    calc->set_name(std::to_string(int(Global::KTR1_BRONZE)));
    calc->target_number = 5;
    AchievementMenu* menu = open_menu(calc);
    ASSERT_NE(menu, nullptr);
    auto rows = rows_of(menu);
    AchievementContainer* open = rows[Global::KTR1_CLEAR];
    AchievementContainer* counted = rows[Global::KTR1_BRONZE];
    AchievementContainer* locked = rows[Global::KTRQ_RUN];
    EXPECT_EQ(text_of(open, "%Title"), "TITLE_KTR1_CLEAR");
    EXPECT_EQ(open->icon_cell, Vector2i(0, 0));
    EXPECT_EQ(open->get_node(NodePath("%Panel"))->get("self_modulate").as_color(), Color(1, 1, 1, 1));
    EXPECT_FALSE(shown(open, "%ProgressGroup"));
    // A locked row hides its name behind a common title but keeps its own description, so the
    // player can read what to do. Its icon is the shared locked cell (3, 3).
    EXPECT_EQ(text_of(locked, "%Title"), "TITLE_LOCKED_ACHIEVEMENT");
    EXPECT_EQ(text_of(locked, "%Description"), "DESC_KTRQ_RUN");
    EXPECT_EQ(locked->icon_cell, Vector2i(3, 3));
    EXPECT_NE(locked->get_node(NodePath("%Panel"))->get("self_modulate").as_color(), Color(1, 1, 1, 1));
    EXPECT_FALSE(shown(locked, "%ProgressGroup"));
    EXPECT_EQ(counted->total_needed, 5);
    EXPECT_EQ(counted->progress, 0);
    EXPECT_TRUE(shown(counted, "%ProgressGroup"));
    EXPECT_EQ(text_of(counted, "%ProgressTotal"), "/5");
    // Only the row under the cursor shows the cursor and scrolls.
    EXPECT_TRUE(shown(open, "%Cursor"));
    EXPECT_FALSE(shown(locked, "%Cursor"));
    // Moving the focus takes effect at once, so both rows are checked without running a frame. The
    // old row has to lose its cursor and its scrolling as the new one gains them.
    locked->grab_focus();
    EXPECT_TRUE(shown(locked, "%Cursor"));
    EXPECT_TRUE(locked->get_node(NodePath("%TitleScroll"))->get("is_focused").as_bool());
    EXPECT_FALSE(shown(open, "%Cursor"));
    EXPECT_FALSE(open->get_node(NodePath("%TitleScroll"))->get("is_focused").as_bool());
}

// Row icons are cells of the icon sheet, and a pack's sheet replaces the packaged one.
TEST_F(AchievementTest, RowIconsAreCellsOfTheSheetThroughThePacks) {
    global->achievements = std::string(28, '0');
    global->achievements[Global::KTRVX_WISPEL] = '1';
    auto icon_of = [](AchievementContainer* row) {
        auto* rect = dynamic_cast<TextureRect*>(row->get_node(NodePath("%Icon")));
        return rect ? rect->get_texture() : nullptr;
    };
    AchievementMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    auto rows = rows_of(menu);
    auto open = icon_of(rows[Global::KTRVX_WISPEL]), locked = icon_of(rows[Global::KTR1_CLEAR]);
    ASSERT_TRUE(open && locked);
    // A region is the cell times 32: cell (1, 2) gives (32, 64) and the locked cell (3, 3) gives
    // (96, 96). Four columns by eight rows of such cells need a sheet of at least 128 by 256.
    EXPECT_EQ(open->get_region(), Rect2i(32, 64, 32, 32));
    EXPECT_EQ(locked->get_region(), Rect2i(96, 96, 32, 32));
    EXPECT_GE(open->get_image().width, 128);
    EXPECT_GE(open->get_image().height, 256);
    // Each cell is drawn: something opaque in its middle, and the two cells differ there.
    auto middle = [](const Ref<Texture2D>& t) {
        // Adding 16 to the corner gives the centre of a 32 pixel cell. The top byte of the packed
        // pixel is its alpha, which is why the check below shifts by 24.
        return t->get_image().get(t->get_region().position.x + 16, t->get_region().position.y + 16);
    };
    EXPECT_NE(middle(open) >> 24, 0u);
    EXPECT_NE(middle(open), middle(locked));
    menu->free();

    const uint32_t red = Image::rgba(0xFF, 0, 0);
    ASSERT_TRUE(fs::make_dirs(h.user_dir() + "/resource_packs/BaseAssets/Sprites/UI"));
    // The replacement has the full sheet size, so the region at (32, 64) still lies inside it, and
    // being one plain colour it gives red whichever pixel is read.
    ASSERT_TRUE(fs::write_file_atomic(h.user_dir() + "/resource_packs/BaseAssets/Sprites/UI/AchievementIcons.png",
                                      encode_png(Image(128, 256, red))));
    // The first screen has already resolved the sheet. Without clearing the cache the second one
    // could be given that earlier result and never look at the new file.
    kestrin::ResourceSetter::cache.clear();
    menu = open_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(middle(icon_of(rows_of(menu)[Global::KTRVX_WISPEL])), red);
    menu->free();
}

// The screen's own calculators count the races beaten, the P ranks and the levels done in
// challenge mode from the campaigns' saves.
TEST_F(AchievementTest, TheScreensCalculatorsCountRacesRanksAndAchievements) {
    global->achievements = std::string(28, '0');
    global->achievements[Global::KTR1_CLEAR] = '1';
    // Of the eight digits four are not 0, which gives the 4 of 8 expected for races beaten, and
    // two are 5, which gives the 2 of 8 for gold. The ranks below hold three P among 32 letters.
    ASSERT_TRUE(fs::write_user_file("saves/KTRVX.sav", R"({"ClearedWispelLevels": "15052000"})"));
    ASSERT_TRUE(fs::write_user_file("saves/KTRNOX.sav", R"({"Ranks": "PPSAZPZZZZZZZZZZZZZZZZZZZZZZZZZZ"})"));
    fs::remove_file(fs::user_path("saves/KTRQ.sav"));
    // Challenge levels: 1-1 and 8-4 done; 1-2 holds every item below its target, 1-3 its
    // target without the egg; a broken row counts as nothing done.
    ASSERT_TRUE(fs::write_user_file("saves/KTR1.sav", R"({
        "RedCoins": [[63, 63, 31, 0], 5, [], [], [], [], [], [0, 0, 0, 63.0]],
        "ChallengeScores": [[32000, 37999, 99999, 0], [], [], [], [], [], [], [0, 0, 0, 20000]]})"));
    AchievementMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    auto rows = rows_of(menu);
    struct Case {
        Global::AchievementID id;
        int progress, needed;
    };
    // The challenge count of 2 comes from the first level, with 63 and 32000, and the last, with
    // 63.0 and 20000. The latter is stored as a real number, so 63.0 must count just as 63 does.
    // KTRQ has no save and gives 0 for both of its counts.
    const Case cases[] = {{Global::KTRVX_WISPEL, 4, 8}, {Global::KTRVX_GOLD_WISPEL, 2, 8}, {Global::KTRQ_WISPEL, 0, 8},
                          {Global::NOX_PRANK, 3, 32}, {Global::KTR1_CHALLENGE, 2, 32}, {Global::KTRQ_CHALLENGE, 0, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.id));
        // Looked up by id and not by position, and asserted before use because the end iterator
        // must not be dereferenced.
        auto row = std::find_if(rows.begin(), rows.end(), [&](auto* r) { return r->achievement_id == int(c.id); });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ((*row)->progress, c.progress);
        EXPECT_EQ((*row)->total_needed, c.needed);
        EXPECT_TRUE(shown(*row, "%ProgressGroup"));
    }
    EXPECT_FALSE(fs::file_exists(fs::user_path("saves/KTRQ.sav"))) << "counting writes no save";
}

TEST(AchievementAnnouncement, OnlyUnlocksSinceLastSeenAreNew) {
    AchievementMenu::unlocked_achievements = "1" + std::string(27, '0');
    // Positions 0, 1 and 27 are unlocked and 0 was seen before, so 1 and 27 are new. The result
    // holds ids in rising order.
    std::string now = "11" + std::string(25, '0') + "1";
    EXPECT_EQ(AchievementMenu::new_achievements(now), (std::vector<int>{1, 27}));
    AchievementMenu::unlocked_achievements = now;
    EXPECT_TRUE(AchievementMenu::new_achievements(now).empty());
}

// The name is shown for a single achievement only. Four ids fill the four icons, while a fifth
// gives up one icon for the count: three icons and 5 - 3 = 2 more.
struct PopupCase {
    std::vector<int> ids;
    const char* headline;
    int icons;
    const char* extra;  // null: hidden
    bool name;
    const char* animation;
};

TEST_F(AchievementTest, ThePopupShowsUpToFourIconsThenACount) {
    const PopupCase cases[] = {
        {{Global::KTR1_RUN}, "NEW ACHIEVEMENT!", 1, nullptr, true, "Appear"},
        {{Global::KTRVX_GOLD_WISPEL}, "NEW ACHIEVEMENT!", 1, nullptr, true, "AppearLong"},  // a name of 22 characters
        {{0, 1, 2, 3}, "NEW ACHIEVEMENTS!", 4, nullptr, false, "Appear"},
        {{0, 1, 2, 3, 4}, "NEW ACHIEVEMENTS!", 3, "+2", false, "Appear"},
    };
    Node* popup_node = h.load_scene("Scenes/Prefabs/AchievementPopup");
    auto* popup = dynamic_cast<AchievementPopup*>(popup_node);
    ASSERT_NE(popup, nullptr);
    int finished = 0;
    popup->finished.connect([&] { ++finished; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation + std::to_string(c.ids.size()));
        Array ids;
        for (int id : c.ids) ids.push_back(int64_t(id));
        // One popup serves all the cases, so each call must also undo what the last one left: the
        // name shown for a single id has to be gone when four are announced.
        popup->show_popup(ids);
        EXPECT_EQ(text_of(popup, "%Headline"), c.headline);
        // The icon nodes are numbered from 1 and k from 0, so with three icons k = 3 checks that
        // %Icon4 is hidden.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(shown(popup, ("%Icon" + std::to_string(k + 1)).c_str()), k < c.icons) << k;
        EXPECT_EQ(shown(popup, "%Extra"), c.extra != nullptr);
        if (c.extra) {
            EXPECT_EQ(text_of(popup, "%Extra"), c.extra);
        }
        EXPECT_EQ(shown(popup, "%Name"), c.name);
        if (c.name) {
            EXPECT_EQ(text_of(popup, "%Name"), AchievementMenu::ACHIEVEMENT_NAMES()[size_t(c.ids[0])]);
        }
        auto* player = dynamic_cast<AnimationPlayer*>(popup->get_node(NodePath("AnimationPlayer")));
        EXPECT_EQ(player->get_current_animation(), c.animation);
        int before = finished;
        // Waits for the finished signal for at most 300 frames, so a popup that never ends fails
        // the check below and does not hang the test. Waiting also lets the popup finish before it
        // is shown again.
        for (int i = 0; i < 60 * 5 && finished == before; ++i) h.step(1);
        EXPECT_EQ(finished, before + 1);
    }
}

TEST_F(AchievementTest, TheScreenHidesTheHudAndGoesBackToTheTitle) {
    auto* hud = global->add_child(new Control());
    // The screen finds the HUD by this name under the global node, so it has to be in place before
    // the screen opens.
    hud->set_name("GameHUD");
    AchievementMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(hud->is_visible());
    InputMap::get().add_action("ui_back");
    Input::get().action_press("ui_back");
    h.step(1);
    // Input is shared by the whole process, so the key is let go here and does not stay down for
    // later tests. Only the start of the scene change is checked, through the global flag.
    Input::get().action_release("ui_back");
    EXPECT_TRUE(global->transitioning_scene);
    // Freeing the screen is what brings the HUD back, so its visibility is read after this and not
    // after the key press.
    menu->free();
    EXPECT_TRUE(hud->is_visible());
}
