// The tile menu's pieces in the editor scene: the menu key, the tabs, the key-binding popup,
// the stacked entries of a scroller, the text validator, the drop-down option button and the
// theme picker.
#include <set>

#include "editor/better_option_button.h"
#include "editor/editor_panels.h"
#include "editor/editor_tile_selector.h"
#include "editor_fixture.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/packed_scene.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/picture_rects.h"

namespace kestrin::testing {
namespace {

using EditorPanels = EditorWorld;

void tap(EditorWorld& w, const std::string& action) {
    w.press(action);
    w.tick();
    w.release(action);
    w.tick();
}

TEST_F(EditorPanels, MenuKeyTabsAndTheKeyBindingView) {
    eng::Node* menu = editor->find_child("TileMenu");
    ASSERT_NE(menu, nullptr);
    tap(*this, "editor_open_menu");
    EXPECT_EQ(editor->current_state, LevelEditor::TILE_MENU);
    EXPECT_TRUE(menu->get("visible").as_bool());

    // The first-pick tab shows the palette; choosing the other shows its panel instead.
    auto* tiles_tab = dynamic_cast<EditorTab*>(editor->find_child("TilesTab"));
    auto* level_tab = dynamic_cast<EditorTab*>(editor->find_child("LevelTab"));
    ASSERT_NE(tiles_tab, nullptr);
    ASSERT_NE(level_tab, nullptr);
    eng::Node* palette = editor->find_child("Palette");
    eng::Node* settings = editor->find_child("Settings");
    EXPECT_EQ(EditorTab::current_tab.get(), tiles_tab);
    EXPECT_TRUE(palette->get("visible").as_bool());
    EXPECT_FALSE(settings->get("visible").as_bool());
    level_tab->tab_clicked();
    EXPECT_FALSE(palette->get("visible").as_bool());
    EXPECT_TRUE(settings->get("visible").as_bool());
    EXPECT_FALSE(tiles_tab->get_node_or_null(eng::NodePath("Selected"))->get("visible").as_bool());
    EXPECT_TRUE(level_tab->get_node_or_null(eng::NodePath("Selected"))->get("visible").as_bool());
    // Every control of the level panel lies on the menu's backing.
    tick();
    const eng::Rect2 backing = dynamic_cast<eng::Control*>(menu)->get_global_rect();
    std::function<void(eng::Node*)> inside = [&](eng::Node* n) {
        auto* c = dynamic_cast<eng::Control*>(n);
        if (c && !c->is_visible()) return;
        if (c) {
            EXPECT_TRUE(backing.encloses(c->get_global_rect())) << c->get_name() << " leaves the menu";
        }
        for (eng::Node* child : n->get_children()) inside(child);
    };
    inside(settings);

    // The keys button opens the binding view; the menu key closes it, 0.1 s later the tile
    // menu is back, and the menu key then closes that.
    auto* keys = dynamic_cast<EditorPopupPanel*>(editor->find_child("KeyBindings"));
    ASSERT_NE(keys, nullptr);
    editor->find_child("Keys")->call("press");
    EXPECT_EQ(editor->current_state, LevelEditor::SAVE_MENU);
    EXPECT_TRUE(keys->active);
    press("editor_open_menu");
    tick();
    release("editor_open_menu");
    EXPECT_FALSE(keys->active);
    EXPECT_EQ(editor->current_state, LevelEditor::SAVE_MENU);
    tick(8);
    EXPECT_EQ(editor->current_state, LevelEditor::TILE_MENU);
    tap(*this, "editor_open_menu");
    EXPECT_EQ(editor->current_state, LevelEditor::IDLE);
    EXPECT_FALSE(menu->get("visible").as_bool());
}

// The menu's quit button shows the quit dialog; the editor stays in the menu, leaving the way on
// to the dialog's own buttons.
TEST_F(EditorPanels, TheQuitButtonShowsTheQuitDialogAndKeepsTheMenu) {
    tap(*this, "editor_open_menu");
    ASSERT_EQ(editor->current_state, LevelEditor::TILE_MENU);
    eng::Node* dialog = editor->find_child("QuitDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->get("visible").as_bool());
    editor->find_child("Quit")->call("press");
    EXPECT_TRUE(dialog->get("visible").as_bool());
    EXPECT_EQ(editor->current_state, LevelEditor::TILE_MENU);
}

TEST_F(EditorPanels, AnEntryShowsItsNameWhileTheMouseIsOverIt) {
    auto* brick = dynamic_cast<EditorTileSelector*>(editor->find_child("Brick"));
    ASSERT_NE(brick, nullptr);
    eng::Node* panel = brick->get_node_or_null(eng::NodePath("NamePanel"));
    ASSERT_NE(panel, nullptr);
    auto over = [&](const eng::Vector2& at) {
        eng::InputEventMouseMotion motion;
        motion.position = at;
        eng::Input::get().parse_input_event(motion);
        tick();
    };
    tap(*this, "editor_open_menu");
    over(brick->get_global_rect().position + eng::Vector2(3, 3));
    EXPECT_TRUE(brick->mouse_hovered);
    EXPECT_TRUE(panel->get("visible").as_bool());
    EXPECT_EQ(dynamic_cast<eng::Label*>(brick->find_child("NameLabel", true, false))->get_shown_text(), "BRICK");
    over({1, 230});
    EXPECT_FALSE(brick->mouse_hovered);
    EXPECT_FALSE(panel->get("visible").as_bool());
}

TEST_F(EditorPanels, ScrollerShowsOneEntryAndStopsAtItsEnds) {
    auto* scroller = dynamic_cast<EditorSelectorScroller*>(editor->find_child("NoteBlocks"));
    ASSERT_NE(scroller, nullptr);
    const auto entries = scroller->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0]->is_visible());
    EXPECT_FALSE(entries[1]->is_visible());
    scroller->scroll(1);
    EXPECT_EQ(scroller->selected_index, 1);
    EXPECT_TRUE(entries[1]->is_visible());
    EXPECT_TRUE(entries[1]->mouse_hovered);
    scroller->scroll(1);
    EXPECT_EQ(scroller->selected_index, 1) << "the last entry stays";
    scroller->scroll(-1);
    scroller->scroll(-1);
    EXPECT_EQ(scroller->selected_index, 0);
}

TEST_F(EditorPanels, TextValidatorKeepsWhatTheFontCanDraw) {
    auto* field = new eng::LineEdit();
    editor->add_child(field);
    auto* validator = new TextValidator();
    validator->node_to_validate = field;
    editor->add_child(validator);
    field->insert_text_at_caret("go, go!");
    EXPECT_EQ(field->get_text(), "GO, GO!");
    field->set_text("");
    field->insert_text_at_caret(
        "a\xE2\x98\x83"
        "b");  // a snowman between two letters
    EXPECT_EQ(field->get_text(), "A B");
}

TEST_F(EditorPanels, TheThemeChoiceOpensADropDownWithCrispPicturesAndChoosesFromIt) {
    auto* theme = dynamic_cast<BetterOptionButton*>(editor->find_child("LevelTheme"));
    ASSERT_NE(theme, nullptr);
    ASSERT_GT(theme->get_item_count(), 3);
    theme->set_item_icon(2, eng::Texture2D::create_from_image(eng::Image(8, 6)));
    theme->set("icon_scale", 9);
    EXPECT_EQ(theme->icon_scale, BetterOptionButton::MAX_ICON_SCALE);
    theme->set_icon_scale(2);
    std::vector<int> picked;
    theme->item_selected.connect([&](int i) { picked.push_back(i); });
    tap(*this, "editor_open_menu");

    // A press opens the list instead of stepping on; the shown item's row has the focus.
    theme->press();
    ASSERT_TRUE(theme->is_list_open());
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(theme->get_selected(), 0);
    eng::Node* rows = theme->list();
    ASSERT_EQ(rows->get_child_count(), theme->get_item_count());
    auto* pic = dynamic_cast<eng::Control*>(rows->get_child(2)->get_node_or_null(eng::NodePath("Icon")));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->get_custom_minimum_size(), eng::Vector2(16, 12));  // whole pixels
    EXPECT_EQ(rows->get_child(1)->get_node_or_null(eng::NodePath("Icon")), nullptr);
    EXPECT_TRUE(dynamic_cast<eng::Control*>(rows->get_child(0)->get_node_or_null(eng::NodePath("Item")))->has_focus());

    // Cancel on a row closes without a choice; choosing a row picks its item and reaches the
    // editor through the scene's wiring.
    EXPECT_TRUE(eng::Control::ui_action(theme, "ui_cancel"));
    tick();
    EXPECT_FALSE(theme->is_list_open());
    EXPECT_TRUE(picked.empty());
    EXPECT_TRUE(theme->has_focus());
    theme->press();
    dynamic_cast<eng::Button*>(theme->list()->get_child(3)->get_node_or_null(eng::NodePath("Item")))->press();
    tick();
    EXPECT_FALSE(theme->is_list_open());
    EXPECT_EQ(picked, std::vector<int>{3});
    EXPECT_EQ(theme->get_selected(), 3);
    EXPECT_EQ(level->theme, Level::THEME_IDXS()[3]);
}

TEST_F(EditorPanels, TheThemePickerMarksTheThemeShowsTheSheetOfTheTimeAndChoosesTheLevelsTheme) {
    auto* picker = new ThemePickerPanel();
    auto day = eng::Texture2D::create_from_image(eng::Image(4, 4));
    auto night = eng::Texture2D::create_from_image(eng::Image(4, 4));
    picker->day_icons = day;
    picker->night_icons = night;
    auto* box = new eng::VBoxContainer();
    box->set_name("ThemeContainer");
    picker->add_child(box);
    for (const char* name : {"Overworld", "Snow"}) {
        auto* theme = new eng::Control();
        theme->set_name(name);
        for (const char* part : {"Button", "Checkbox", "Icon"}) {
            eng::Control* c = std::string(part) == "Button"   ? new eng::Button()
                              : std::string(part) == "Icon"   ? new eng::TextureRect()
                                                              : new eng::Control();
            c->set_name(part);
            theme->add_child(c);
        }
        box->add_child(theme);
    }
    global->set_theme_time("Night");
    editor->add_child(picker);
    auto mark = [&](const char* theme) { return box->get_node_or_null(eng::NodePath(std::string(theme) + "/Checkbox"))->get("visible").as_bool(); };
    auto icon = [&](const char* theme) {
        return dynamic_cast<eng::TextureRect*>(box->get_node_or_null(eng::NodePath(std::string(theme) + "/Icon")))->get_texture();
    };
    EXPECT_TRUE(mark("Overworld"));
    EXPECT_FALSE(mark("Snow"));
    EXPECT_EQ(icon("Snow"), night);
    int changed = 0, global_changed = 0;
    picker->level_theme_changed.connect([&]() { ++changed; });
    global->level_theme_changed.connect([&]() { ++global_changed; });
    picker->open();
    dynamic_cast<eng::Button*>(box->get_node_or_null(eng::NodePath("Snow/Button")))->press();
    EXPECT_EQ(picker->current_theme, "Snow");
    EXPECT_EQ(level->theme, "Snow");
    EXPECT_EQ(global->get_level_theme(), "Snow");
    EXPECT_EQ(changed, 1);
    EXPECT_GE(global_changed, 1);
    EXPECT_FALSE(picker->is_visible());
    EXPECT_TRUE(mark("Snow"));
    EXPECT_FALSE(mark("Overworld"));
    global->set_theme_time("Day");
    picker->open();
    EXPECT_EQ(icon("Overworld"), day);
}

// Every entity entry of the palette must place a scene the level file can store, at the map's
// offset, and show a picture of it: a wrong path or a stale offset would place nothing or save
// an entity that reloads somewhere else.
TEST_F(EditorPanels, EveryEntityEntryPlacesAMappedSceneAndShowsItsPicture) {
    const EntityIDMap map = EntityIDMap::load_packaged();
    ASSERT_FALSE(map.empty());
    std::set<std::string> offered;
    for (auto& entry : editor->tile_list) {
        if (entry->type != EditorTileSelector::ENTITY) continue;
        SCOPED_TRACE(entry->get_name() + " -> " + entry->entity_scene);
        offered.insert(entry->entity_scene);
        const EntityIDEntry* mapped = map.find(map.get_map_id(entry->entity_scene));
        ASSERT_NE(mapped, nullptr) << "not in the id map";
        EXPECT_EQ(entry->tile_offset, mapped->offset);
        std::string error;
        auto packed = eng::PackedScene::load(entry->entity_scene, &error);
        ASSERT_NE(packed, nullptr) << error;
        EXPECT_NE(dynamic_cast<eng::Node2D*>(packed->instantiate().get()), nullptr);
        EXPECT_FALSE(entry->tile_name.empty());

        // The icon's region lies inside its picture and is not blank.
        auto* icon = dynamic_cast<eng::Sprite2D*>(entry->get_node_or_null(eng::NodePath("Icon")));
        ASSERT_NE(icon, nullptr);
        auto texture = icon->get_texture();
        ASSERT_NE(texture, nullptr);
        const eng::Image& image = texture->get_image();
        const eng::Rect2 r = icon->region_enabled ? icon->region_rect
                                                  : eng::Rect2(0, 0, image.width, image.height);
        ASSERT_GT(r.size.x, 0);
        ASSERT_LE(r.position.x + r.size.x, image.width);
        ASSERT_LE(r.position.y + r.size.y, image.height);
        bool inked = false;
        for (int y = int(r.position.y); y < int(r.position.y + r.size.y) && !inked; ++y)
            for (int x = int(r.position.x); x < int(r.position.x + r.size.x) && !inked; ++x)
                inked = image.get_pixel(x, y).a > 0;
        EXPECT_TRUE(inked) << "blank icon";
    }
    // And every scene of the map is offered, but the player, who stands in every level already.
    for (const EntityIDEntry& e : map.entries()) {
        if (e.scene == "Scenes/Prefabs/Entities/Player") continue;
        EXPECT_TRUE(offered.count(e.scene)) << e.scene;
    }
}

}  // namespace
}  // namespace kestrin::testing
