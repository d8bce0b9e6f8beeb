// The property menu: which row each property gets, the rows' values reaching the entity, the
// text row's panel, and choosing a scene for a property from the palette.
#include "editor/editor_tile_selector.h"
#include "editor/tile_modifier_menu.h"
#include "editor/tile_property_rows.h"
#include "editor_fixture.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/spin_box.h"
#include "entities/block.h"

namespace kestrin::testing {
namespace {

using eng::PropertyHint;
using eng::Variant;
using eng::VariantType;

// Builds a property description in the dictionary form plan_row reads, with type and hint stored
// as 64-bit integers.
eng::Dictionary describe(const std::string& name, VariantType type, PropertyHint hint = PropertyHint::NONE,
                         const std::string& hint_string = "") {
    eng::Dictionary d;
    d.set("name", name);
    d.set("type", int64_t(type));
    d.set("hint", int64_t(hint));
    d.set("hint_string", hint_string);
    d.set("class_name", "");
    return d;
}

TEST(TileModifierMenuRows, EachKindOfPropertyGetsItsRow) {
    TileModifierMenu menu;
    menu.override_scenes.set("path", "Scenes/Prefabs/Editor/TilePropertyTrackPath");
    // An override is found by property name and replaces the row's scene only; speed still gets
    // its 1 to 4 range from the hint.
    menu.override_scenes.set("speed", "Scenes/Test/SpeedRow");
    struct Case {
        eng::Dictionary d;
        Variant current;
        std::string scene;
        Variant min, max;
        double step;
    };
    // A range hint is min,max with an optional third number as the step: 0,100,5 steps by 5, while
    // 1,8 falls back to 1. An empty scene stands for no row.
    const Case cases[] = {
        {describe("width", VariantType::INT, PropertyHint::RANGE, "1,8"), int64_t(2),
         TileModifierMenu::NUMBER_ROW, 1.0, 8.0, 1.0},
        {describe("height", VariantType::FLOAT, PropertyHint::RANGE, "0,100,5"), 10.0,
         TileModifierMenu::NUMBER_ROW, 0.0, 100.0, 5.0},
        {describe("speed", VariantType::INT, PropertyHint::RANGE, "1,4"), int64_t(1), "Scenes/Test/SpeedRow",
         1.0, 4.0, 1.0},
        {describe("label", VariantType::STRING), "HI", TileModifierMenu::STRING_ROW, {}, {}, 1.0},
        {describe("item", VariantType::RESOURCE), Variant(), TileModifierMenu::SCENE_ROW, {}, {}, 1.0},
        {describe("open", VariantType::BOOL), true, TileModifierMenu::CHECK_ROW, {}, {}, 1.0},
        {describe("path", VariantType::ARRAY),
         eng::Array(),
         "Scenes/Prefabs/Editor/TilePropertyTrackPath",
         {},
         {},
         1.0},
        {describe("tint", VariantType::COLOR), eng::Color(), TileModifierMenu::COLOUR_ROW, {}, {}, 1.0},
        // A number without a range, and a position: no row.
        {describe("amount", VariantType::INT), int64_t(1), "", {}, {}, 1.0},
        {describe("where", VariantType::VECTOR2), eng::Vector2(), "", {}, {}, 1.0},
    };
    for (const auto& c : cases) {
        const auto plan = menu.plan_row(c.d, c.current);
        const std::string name = c.d.get("name").as_string();
        EXPECT_EQ(plan.scene, c.scene) << name;
        EXPECT_EQ(plan.min_value, c.min) << name;
        EXPECT_EQ(plan.max_value, c.max) << name;
        EXPECT_EQ(plan.step, c.step) << name;
    }
    const auto choice =
        menu.plan_row(describe("state", VariantType::INT, PropertyHint::ENUM, "Closed,Open"), int64_t(0));
    EXPECT_EQ(choice.scene, TileModifierMenu::CHOICE_ROW);
    // Enum names are numbered from 0 in the order of the hint, with 64-bit integer keys.
    EXPECT_EQ(choice.values, (eng::Dictionary{{int64_t(0), "Closed"}, {int64_t(1), "Open"}}));

    EXPECT_EQ(TilePropertyContainer::label_text("item_amount"), "item amount:");
    // The last part of the path is split at its capitals and put in lower case.
    EXPECT_EQ(TilePropertySceneRef::scene_words("Scenes/Prefabs/Entities/Items/SpinningCoin"),
              "spinning coin");
    EXPECT_EQ(TilePropertySceneRef::scene_words(""), "EMPTY");
}

// Adds the editor's property menu to the base world. The base SetUp has to run first, since the
// menu is looked up inside the editor.
class PropertyMenu : public EditorWorld {
public:
    void SetUp() override {
        EditorWorld::SetUp();
        menu = dynamic_cast<TileModifierMenu*>(editor->find_child("TileModifierMenu"));
        ASSERT_NE(menu, nullptr);
    }
    TileModifierMenu* menu = nullptr;
};

// The registry's description of a node's property, as the editor gathers it.
eng::Dictionary describe_of(const eng::Node* n, const std::string& name) {
    const eng::PropertyInfo* p = n->class_info().find_property(name);
    // ASSERT cannot be used in a function that returns a value, so a missing property is reported
    // here and an empty dictionary is returned.
    EXPECT_NE(p, nullptr) << name;
    if (!p) return {};
    eng::Dictionary d = describe(p->name, p->type, p->hint, p->hint_string);
    d.set("class_name", p->class_name);
    return d;
}

TEST_F(PropertyMenu, RowsWriteIntoTheEntityAndTheTextPanelHoldsTheMenuOpen) {
    auto* block = put(0, {3, -3}, "Scenes/Prefabs/Entities/Blocks/MusicNoteBlock");
    ASSERT_NE(block, nullptr);
    eng::Array props;
    // The order fixes the row numbers used below: 0 octave, 1 name, 2 play_on_load, 3 note, 4
    // modulate.
    for (const char* name : {"octave", "name", "play_on_load", "note", "modulate"})
        props.push_back(describe_of(block, name));
    block->set("octave", int64_t(2));
    // Properties and node must be in place before open, which builds the rows from them.
    menu->properties = props;
    menu->editing_node = block;
    menu->open();
    const auto rows = menu->rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NE(dynamic_cast<TilePropertyNumber*>(rows[0]), nullptr);
    EXPECT_NE(dynamic_cast<TilePropertyCheck*>(rows[2]), nullptr);
    EXPECT_NE(dynamic_cast<TilePropertyChoice*>(rows[3]), nullptr);
    EXPECT_EQ(rows[0]->tile_property_name, "octave");
    EXPECT_EQ(rows[0]->get_node_or_null(eng::NodePath("Label"))->get("text").as_string(), "octave:");
    EXPECT_EQ(rows[0]->value.as_int(), 2);
    EXPECT_EQ(rows[0]->min_value.as_float(), 1.0);
    EXPECT_EQ(rows[0]->max_value.as_float(), 5.0);
    rows[0]->set_value(int64_t(4));
    EXPECT_EQ(block->get("octave").as_int(), 4);
    rows[2]->set_value(true);
    EXPECT_TRUE(block->get("play_on_load").as_bool());
    EXPECT_EQ(rows[3]->values.get(int64_t(0)).as_string(), "A");
    rows[3]->set_value(int64_t(3));
    EXPECT_EQ(block->get("note").as_int(), 3);
    // The colour row's red box turns the block's tint.
    auto* red = dynamic_cast<eng::SpinBox*>(rows[4]->get_node_or_null(eng::NodePath("Red")));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->get_value(), 255.0);
    // The box counts to 255, so 51 becomes 51 / 255 = 0.2; the comparison leaves room for
    // rounding.
    red->set_value(51);
    EXPECT_NEAR(block->get("modulate").as_color().r, 0.2, 1e-6);
    EXPECT_EQ(block->get("modulate").as_color().g, 1.0f);

    // The text row (the node's name): while its panel is open the menu cannot close.
    auto* text = dynamic_cast<TilePropertyString*>(rows[1]);
    ASSERT_NE(text, nullptr);
    text->open_menu();
    EXPECT_FALSE(menu->can_exit);
    // The key goes down and up around one tick, so the later press of ui_back counts as a new one.
    press("ui_back");
    tick();
    release("ui_back");
    EXPECT_TRUE(menu->active);
    dynamic_cast<eng::LineEdit*>(text->get_node_or_null(eng::NodePath("TextPanel/TextEdit")))
        ->set_text("hi there");
    // Confirming puts the text in capitals, writes it to the block and allows the menu to exit
    // again.
    text->on_pressed();
    EXPECT_TRUE(menu->can_exit);
    EXPECT_EQ(text->value.as_string(), "HI THERE");
    EXPECT_EQ(block->get_name(), "HI THERE");

    bool closed = false;
    menu->closed.connect([&]() { closed = true; });
    press("ui_back");
    tick();
    EXPECT_FALSE(menu->active);
    EXPECT_FALSE(closed) << "closed comes 0.1 s later";
    // Ten more ticks carry the clock past the delay; the rows are gone by then too.
    tick(10);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(menu->rows().empty());
}

TEST_F(PropertyMenu, ChoosingASceneFromThePaletteFillsTheRowAndTheCoinBecomesTheSpinningCoin) {
    // A palette entry for the coin, carrying the key the block's filter asks for.
    auto* palette = editor->find_child("Palette");
    ASSERT_NE(palette, nullptr);
    // The selector is created after the editor was set up, so it must be picked up by tile_list to
    // take part in filtering.
    auto* coin = new EditorTileSelector();
    coin->type = EditorTileSelector::ENTITY;
    coin->entity_scene = "Scenes/Prefabs/Entities/Items/Coin";
    // The key matches the exposer's filter set for item further down; entries without it are
    // disabled while choosing.
    coin->set_meta("is_item", true);
    palette->add_child(coin);
    bool joined = false;
    for (auto& entry : editor->tile_list) joined = joined || entry.get() == coin;
    ASSERT_TRUE(joined) << "an entry added later joins the palette";

    auto* q = dynamic_cast<Block*>(put(0, {4, -2}, kExposedBlock));
    ASSERT_NE(q, nullptr);
    auto* exposer =
        dynamic_cast<PropertyExposer*>(q->get_node_or_null(eng::NodePath(PropertyExposer::NODE_NAME)));
    // Set before the properties are opened, so the filter is known by the time the item row is
    // used.
    exposer->filters.set("item", "is_item");
    editor->open_tile_properties(q);
    ASSERT_TRUE(menu->active);
    ASSERT_EQ(editor->current_state, LevelEditor::MODIFYING_TILE);
    auto rows = menu->rows();
    ASSERT_EQ(rows.size(), 1u) << "the amount has no range hint: no row";
    auto* ref = dynamic_cast<TilePropertySceneRef*>(rows[0]);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->get_node_or_null(eng::NodePath("SceneName"))->get("text").as_string(), "EMPTY");

    ref->open_tile_selection_menu();
    EXPECT_EQ(editor->current_state, LevelEditor::SELECTING_TILE_SCENE);
    EXPECT_FALSE(menu->can_exit);
    EXPECT_FALSE(coin->is_disabled());
    for (auto& entry : editor->tile_list) {
        if (entry.get() == coin) continue;
        EXPECT_TRUE(entry->is_disabled()) << entry->tile_name;
    }
    // The menu key neither closes the property menu nor the palette meanwhile.
    press("editor_open_menu");
    // Ticks follow both the press and the release, so a reaction to either would show.
    tick();
    release("editor_open_menu");
    tick();
    EXPECT_TRUE(menu->active);
    EXPECT_EQ(editor->current_state, LevelEditor::SELECTING_TILE_SCENE);

    // Selecting ends the choice in one call: the state goes back, the block's item is set and the
    // row's words are renewed. The stored scene is SpinningCoin although the entry holds Coin.
    coin->select();
    EXPECT_EQ(editor->current_state, LevelEditor::MODIFYING_TILE);
    ASSERT_NE(q->get_item(), nullptr);
    EXPECT_EQ(packaged_scene_name(q->get_item()->get_path()), "Scenes/Prefabs/Entities/Items/SpinningCoin");
    EXPECT_EQ(ref->get_node_or_null(eng::NodePath("SceneName"))->get("text").as_string(), "spinning coin");
    EXPECT_TRUE(menu->can_exit);

    press("ui_back");
    tick(10);
    EXPECT_EQ(editor->current_state, LevelEditor::IDLE);
}

// Inspected at the right edge of the view, the block's menu opens whole inside the picture:
// the item row's PICK button can be clicked.
TEST_F(PropertyMenu, AMenuOpenedAtTheEdgeOfTheViewStaysInsideThePicture) {
    auto* vp = dynamic_cast<eng::Viewport*>(editor->get_viewport_node());
    ASSERT_NE(vp, nullptr);
    const eng::Vector2 view = vp->get_visible_rect().size;
    // The inverse of the canvas transform turns a point on the screen into a point in the level.
    const eng::Transform2D to_level = vp->get_canvas_transform().affine_inverse();
    // Four pixels in from the right edge, halfway down, so a menu opened there has little room to
    // its right.
    const eng::Vector2 corner = to_level.xform(eng::Vector2(view.x - 4, view.y / 2));
    // floor is needed for cells left of or above the origin: -20 / 16 is -1.25 and belongs to cell
    // -2, where a plain cast would give -1.
    const eng::Vector2i cell{int(std::floor(corner.x / 16)), int(std::floor(corner.y / 16))};
    ASSERT_NE(put(0, cell, kExposedBlock), nullptr);
    // Half a cell of 16 is added to point at the middle of the block.
    mouse_at(eng::Vector2(cell.x * 16 + 8, cell.y * 16 + 8));
    // editor_inspect is held down through the click, as the two together open the menu, and a tick
    // lets the held key register first.
    press("editor_inspect");
    tick();
    press("mb_left");
    tick();
    release("mb_left");
    release("editor_inspect");
    tick(2);
    ASSERT_TRUE(menu->active);
    const eng::Rect2 shown = menu->get_global_rect();
    // An empty rectangle would lie inside the view trivially, so the size is checked first.
    EXPECT_GT(shown.size.x, 0);
    EXPECT_TRUE(eng::Rect2({0, 0}, view).encloses(shown))
        << "menu at " << shown.position.x << "," << shown.position.y << " size " << shown.size.x << "x"
        << shown.size.y << " in a view of " << view.x << "x" << view.y;
}

}  // namespace
}  // namespace kestrin::testing
