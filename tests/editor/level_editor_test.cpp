// The editor's tools on the packaged editor scene: the cursor's cell, boundary tiles, placing
// and removing, the clipboards, the rectangle, the palette wheel, the layers and the camera.
#include "editor/editor_tile_selector.h"
#include "core/settings_appliers.h"
#include "editor/tile_modifier_menu.h"
#include "engine/io/resource_loader.h"
#include "engine/platform/window_sdl.h"
#include "editor_fixture.h"
#include "engine/render/camera2d.h"
#include "entities/block.h"

namespace kestrin::testing {
namespace {

using eng::Vector2;
using eng::Vector2i;

using LevelEditorTools = EditorWorld;

// A cell is the mouse position divided by 16 and rounded down, so the pixel left of the origin
// belongs to column -1 and not 0. Clamping is a separate step: mouse y = 83 gives row 5, which is
// then held at row 1.
TEST(LevelEditorCells, CursorCellsAndTheirClamp) {
    struct Case {
        Vector2 mouse;
        Vector2i cell;     // floor(mouse / 16)
        Vector2i clamped;  // held inside rows -30..1, columns from -16
    };
    const Case cases[] = {
        {{8, 8}, {0, 0}, {0, 0}},
        {{-1, -1}, {-1, -1}, {-1, -1}},
        {{40, 5 * 16 + 3}, {2, 5}, {2, 1}},
        {{-20 * 16, 0}, {-20, 0}, {-16, 0}},
        {{0, -40 * 16}, {0, -40}, {0, -30}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LevelEditor::cell_at(c.mouse), c.cell) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(LevelEditor::clamp_to_editing_area(c.cell), c.clamped);
    }
    // The position helper cuts toward zero, unlike the cursor.
    EXPECT_EQ(LevelEditor::global_position_to_tile_position({-1, -17}), Vector2i(0, -1));
}

// A tile on row 1 brings a boundary tile on row 2, one in column -16 brings one in column -17, and
// the corner brings both and the diagonal cell. The count of used cells shows that nothing else is
// set: 2 after the first tile, 2 + 4 = 6 after the corner, 7 after the last.
TEST_F(LevelEditorTools, BoundaryTilesOnTheBottomRowAndTheLeftColumn) {
    put_tile(0, {5, 1});
    EXPECT_EQ(tiles(0).get_cell_source_id({5, 2}), LevelEditor::BOUNDARY_SOURCE);
    EXPECT_EQ(tiles(0).get_used_cells().size(), 2u);
    put_tile(0, {-16, 1});
    for (Vector2i c : {Vector2i(-17, 1), Vector2i(-16, 2), Vector2i(-17, 2)})
        EXPECT_EQ(tiles(0).get_cell_source_id(c), LevelEditor::BOUNDARY_SOURCE) << c.x << "," << c.y;
    put_tile(0, {3, 0});
    EXPECT_EQ(tiles(0).get_used_cells().size(), 7u) << "a cell above the bottom row sets none";
}

// A layer holds one entity per cell. Placing the same scene again returns the existing node and
// another scene replaces it, but the player withstands both replacing and removing.
TEST_F(LevelEditorTools, PlacingAndRemovingEntities) {
    eng::Node* brick = put(0, {2, -3}, kBrick);
    ASSERT_NE(brick, nullptr);
    // The position is the centre of the cell plus the offset: 2 * 16 + 8 = 40 and -3 * 16 + 8 =
    // -40, with an offset of (0, 0).
    EXPECT_EQ(dynamic_cast<eng::Node2D*>(brick)->get_position(), Vector2(40, -40));
    EXPECT_EQ(brick->get_meta("tile_offset").as_vector2i(), Vector2i(0, 0));
    EXPECT_EQ(put(0, {2, -3}, kBrick), brick) << "the same entity again changes nothing";
    eng::Node* note = put(0, {2, -3}, kNoteBlock);
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note, brick);
    tick();
    EXPECT_EQ(live(0).size(), 2u) << "the player and the note block";

    // Removing the player's cell empties its tile but leaves the player.
    put_tile(0, {-15, -1});
    // The player stands on this cell, so a tile and an entity share it and the removal has to
    // treat them separately.
    editor->remove_tile({-15, -1});
    tick();
    EXPECT_FALSE(tiles(0).has_cell({-15, -1}));
    EXPECT_EQ(player_count(), 1);
    EXPECT_EQ(editor->entity_at(0, {-15, -1}), player());
    // Placing an entity there keeps the player too.
    EXPECT_EQ(put(0, {-15, -1}, kBrick), player());
    EXPECT_EQ(live(0).size(), 2u);
}

// Tiles and entities are remembered separately, and a copied entity takes precedence when pasting.
// Copying a plain tile changes the mode, copying an entity does not.
TEST_F(LevelEditorTools, Clipboards) {
    // Paste before anything was copied empties the cell, boundary tiles and all.
    put_tile(0, {1, 1});
    // Cell (1, 1) is on the bottom row, so put_tile also set (1, 2). The paste clears the first,
    // and the second stays.
    editor->paste_node({1, 1});
    EXPECT_FALSE(tiles(0).has_cell({1, 1}));
    EXPECT_TRUE(tiles(0).has_cell({1, 2}));

    // Copying a plain tile switches left clicks to tiles; cutting one leaves it.
    put_tile(0, {4, -2}, {2, 1});
    editor->mode = LevelEditor::MODE_ENTITY;
    editor->cut_node({4, -2});
    EXPECT_EQ(editor->mode, LevelEditor::MODE_TILE);
    EXPECT_TRUE(tiles(0).has_cell({4, -2}));
    editor->paste_node({6, -2});
    EXPECT_EQ(tiles(0).get_cell_atlas_coords({6, -2}), Vector2i(2, 1));

    // Copying an entity keeps the mode; cutting it removes it; a later tile copy does not
    // take the paste back from the entity.
    auto* q = dynamic_cast<Block*>(put(1, {8, -4}, kExposedBlock));
    ASSERT_NE(q, nullptr);
    // The amount is set by hand so that a true copy can be told from a block built afresh from its
    // scene.
    q->set_item_amount(5);
    editor->current_layer = 1;
    editor->mode = LevelEditor::MODE_TILE;
    editor->cut_node({8, -4});
    EXPECT_EQ(editor->mode, LevelEditor::MODE_TILE);
    EXPECT_EQ(editor->entity_at(1, {8, -4}), nullptr);
    // Copy, cut and paste act on the current layer. The tile lies on layer 0 and the entity was on
    // layer 1, so the layer is switched between the calls.
    editor->current_layer = 0;
    editor->copy_node({4, -2});
    editor->current_layer = 1;
    editor->paste_node({9, -4});
    auto* pasted = dynamic_cast<Block*>(editor->entity_at(1, {9, -4}));
    // Had the later tile copy won, this cell would hold no entity and the cast would give null.
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->get_item_amount(), 5) << "the copy keeps its property values";
    EXPECT_EQ(pasted->get_meta("tile_position").as_vector2i(), Vector2i(9, -4));
    EXPECT_EQ(pasted->get_position(), Vector2(9 * 16 + 8, -4 * 16 + 8)) << "offset of the map's id (0, 0)";
    // Pasting again on the same cell changes nothing.
    editor->paste_node({9, -4});
    EXPECT_EQ(editor->entity_at(1, {9, -4}), pasted);
}

// Picking makes what lies in the cell the editor's current choice, mode included. A tile hands
// over its atlas coordinates, an entity its scene and the spawn offset it was placed with, here
// (0, 4). The player and an empty cell leave the choice as it was.
TEST_F(LevelEditorTools, PickTile) {
    put_tile(0, {3, -3}, {1, 1});
    put(0, {5, -3}, kNoteBlock, {0, 4});
    editor->mode = LevelEditor::MODE_ENTITY;
    editor->pick_tile({3, -3});
    EXPECT_EQ(editor->mode, LevelEditor::MODE_TILE);
    EXPECT_EQ(editor->current_tile_coords, Vector2i(1, 1));
    editor->pick_tile({5, -3});
    EXPECT_EQ(editor->mode, LevelEditor::MODE_ENTITY);
    EXPECT_EQ(editor->current_entity_scene, kNoteBlock);
    EXPECT_EQ(editor->current_spawn_offset, Vector2i(0, 4));
    editor->pick_tile({-15, -1});  // the player: nothing changes
    EXPECT_EQ(editor->current_entity_scene, kNoteBlock);
    editor->pick_tile({40, -20});  // empty
    EXPECT_EQ(editor->mode, LevelEditor::MODE_ENTITY);
}

// The window's cursor is the tool's picture: the pencil while placing, the eraser while removing,
// the ruler while drawing a rectangle, the arrow again once the menu is open.
TEST_F(LevelEditorTools, TheWindowShowsTheToolsCursor) {
    eng::HeadlessDisplay window;
    // This static pointer refers to a local object, so it has to be cleared at the end of the
    // test, before window is destroyed.
    WindowChanger::display = &window;
    // Names the cursor by comparing its pixels with those of the tool pictures. An image of width
    // 0 means that no picture is set, which is the plain arrow.
    auto picture = [&]() -> std::string {
        for (const char* name : {"pencil", "eraser", "ruler", "inspect"}) {
            auto t = eng::ResourceLoader::load_as<eng::Texture2D>(LevelEditor::cursor_picture(name));
            if (t && window.cursor_image().width > 0 && window.cursor_image().pixels == t->get_image().pixels)
                return name;
        }
        return window.cursor_image().width == 0 ? "arrow" : "other";
    };
    editor->mode = LevelEditor::MODE_ENTITY;
    editor->current_entity_scene = kBrick;
    editor->current_layer = 2;
    mouse_at({3 * 16 + 4, 5 * 16 + 4});
    tick();
    EXPECT_EQ(picture(), "arrow");
    press("mb_left");
    tick();
    EXPECT_EQ(picture(), "pencil");
    EXPECT_EQ(window.cursor_hotspot(), LevelEditor::cursor_hotspot("pencil"));
    release("mb_left");
    press("mb_right");
    tick();
    EXPECT_EQ(picture(), "eraser");
    // Select is pressed while the right button is still down: the rectangle takes over, and its
    // ruler replaces the eraser.
    press("editor_select");
    tick();
    EXPECT_EQ(picture(), "ruler");
    release("editor_select");
    release("mb_right");
    tick();
    press("editor_inspect");
    tick();
    EXPECT_EQ(picture(), "inspect");
    release("editor_inspect");
    press("editor_open_menu");
    tick();
    release("editor_open_menu");
    tick();
    EXPECT_EQ(picture(), "arrow");
    WindowChanger::display = nullptr;
}

// The rectangle is drawn up and to the left, from (3, 1) to (1, -1), and must still fill from its
// smallest column and row, whatever the direction of the drag.
TEST_F(LevelEditorTools, RectangleFillsColumnByColumnFromTheTopLeft) {
    editor->mode = LevelEditor::MODE_ENTITY;
    editor->current_entity_scene = kBrick;
    editor->current_spawn_offset = {0, 0};
    editor->current_layer = 2;
    mouse_at({3 * 16 + 4, 5 * 16 + 4});  // row 5 acts on row 1
    press("editor_select");
    press("mb_left");
    tick();
    EXPECT_TRUE(editor->multi_selecting);
    EXPECT_EQ(editor->select_start, Vector2i(3, 1));
    mouse_at({1 * 16 + 4, -1 * 16 + 4});
    tick();
    EXPECT_EQ(editor->cursor_image, "ruler");
    EXPECT_TRUE(live(2).empty()) << "nothing is placed while drawing";
    // Letting go of the mouse button with select still held carries the rectangle out: 3 columns
    // times 3 rows, nine entities.
    release("mb_left");
    tick();
    EXPECT_FALSE(editor->multi_selecting);
    std::vector<Vector2i> order;
    for (eng::Node* n : live(2)) order.push_back(n->get_meta("tile_position").as_vector2i());
    const std::vector<Vector2i> want = {{1, -1}, {1, 0},  {1, 1}, {2, -1}, {2, 0},
                                        {2, 1},  {3, -1}, {3, 0}, {3, 1}};
    EXPECT_EQ(order, want);

    // Releasing the select key first drops the rectangle and goes back to single removing.
    mouse_at({5 * 16 + 4, 4});
    // The select key is still held from the first drag, so the right button starts a second
    // rectangle at (5, 0), this time for removing.
    press("mb_right");
    tick();
    EXPECT_TRUE(editor->multi_selecting);
    mouse_at({1 * 16 + 4, -16 + 4});
    release("editor_select");
    tick();
    EXPECT_FALSE(editor->multi_selecting);
    EXPECT_EQ(editor->entity_at(2, {1, -1}), nullptr) << "the cell under the mouse is removed";
    // Cell (1, 0) lies inside the rectangle from (5, 0) to (1, -1). That it survives shows the
    // rectangle was dropped and not carried out.
    EXPECT_NE(editor->entity_at(2, {1, 0}), nullptr);
    EXPECT_EQ(editor->cursor_image, "eraser");
}

TEST_F(LevelEditorTools, WheelWrapsAroundThePalette) {
    // With two entries the last index would be 1, the same as a plain step forward, so it takes
    // three to tell wrapping from stepping.
    ASSERT_GE(editor->tile_list.size(), 3u);
    const int last = int(editor->tile_list.size()) - 1;
    std::vector<EditorTileSelector*> told;
    editor->tile_selected.connect([&](EditorTileSelector* e) { told.push_back(e); });
    // One notch up lands on the last entry and one notch down comes back to 0, and tile_selected
    // fires once for each.
    press("scroll_up");
    tick();
    EXPECT_EQ(editor->selected_tile_index, last);
    release("scroll_up");
    press("scroll_down");
    tick();
    EXPECT_EQ(editor->selected_tile_index, 0);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], editor->tile_list[size_t(last)].get());
    // However often the preview shows, the modifier menu's request reaches the editor once.
    auto* modifier = dynamic_cast<TileModifierMenu*>(editor->find_child("TileModifierMenu"));
    ASSERT_NE(modifier, nullptr);
    // The count is taken before the loop: a new connection made whenever the preview shows would
    // raise it, and one request would then run several times.
    const size_t wired = modifier->open_scene_ref_tile_menu.connection_count();
    for (int i = 0; i < 3; ++i) {
        press("scroll_down");
        tick();
        release("scroll_down");
        tick();
    }
    EXPECT_EQ(modifier->open_scene_ref_tile_menu.connection_count(), wired);
    // Choosing an entity entry sets what a click places.
    for (auto& ref : editor->tile_list)
        if (ref->type == EditorTileSelector::ENTITY) {
            ref->select();
            EXPECT_EQ(editor->mode, LevelEditor::MODE_ENTITY);
            EXPECT_EQ(editor->current_entity_scene, ref->entity_scene);
            EXPECT_EQ(editor->current_spawn_offset, ref->tile_offset);
            break;
        }
}

// Six presses from layer 0 would reach 6, but the index is held at 4; six presses down stop at 0
// in the same way.
TEST_F(LevelEditorTools, LayerKeysClampAndTheCurrentLayerIsInFront) {
    for (int i = 0; i < 6; ++i) {
        // The key is released with a tick in between so that the next one counts as a new press.
        press("layer_up");
        tick();
        release("layer_up");
        tick();
    }
    EXPECT_EQ(editor->current_layer, 4);
    // The current layer draws its entities at 0 and its tiles one below. Layer 0, no longer
    // current, sits one lower still at -1 and -2, with its entities half transparent.
    EXPECT_EQ(entities(4).z_index, 0);
    EXPECT_EQ(entities(0).z_index, -1);
    EXPECT_FLOAT_EQ(entities(0).modulate.a, 0.5f);
    EXPECT_EQ(tiles(4).z_index, -1);
    EXPECT_EQ(tiles(0).z_index, -2);
    for (int i = 0; i < 6; ++i) {
        press("layer_down");
        tick();
        release("layer_down");
        tick();
    }
    EXPECT_EQ(editor->current_layer, 0);
    // Layers count from 0 in the code and from 1 on the label.
    eng::Node* label = editor->find_child("LayerLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get("text").as_string(), "LAYER 1");
}

// The camera's position is the centre of a view 256 by 240 pixels, so its limits lie 128 and 120
// pixels inside the edges of the level.
TEST_F(LevelEditorTools, CameraStaysInsideTheLevel) {
    auto* cam = dynamic_cast<eng::Camera2D*>(editor->find_child("Camera"));
    ASSERT_NE(cam, nullptr);
    // Puts the top edge at pixel -480, so the last check expects the camera to stop at -480 + 120
    // = -360.
    level->vertical_height = -480;
    press("editor_cam_left");
    press("editor_cam_down");
    tick(600);
    // Nothing left of pixel -256, nothing below pixel 32.
    EXPECT_DOUBLE_EQ(cam->get_position().x, -256.0 + 128.0);
    EXPECT_DOUBLE_EQ(cam->get_position().y, 32.0 - 120.0);
    release("editor_cam_down");
    press("editor_cam_up");
    press("editor_cam_fast");
    const double x0 = cam->get_position().x;
    release("editor_cam_left");
    press("editor_cam_right");
    tick(60);
    // Up and right are held together, so the speed is shared between the axes: 256 pixels per
    // second for 60 ticks of 1/60 second is 256 / sqrt(2), about 181 pixels sideways.
    EXPECT_NEAR(cam->get_position().x - x0, 256.0 * 60 / 60 / std::sqrt(2.0), 1e-6);
    tick(600);
    EXPECT_DOUBLE_EQ(cam->get_position().y, level->vertical_height + 120.0);
}

}  // namespace
}  // namespace kestrin::testing

namespace kestrin::testing {
namespace {

// What can be inspected depends on exposed properties: the exposed block has two, and a click on
// it opens the modifying state, while a click on the note block leaves the editor idle.
TEST_F(LevelEditorTools, InspectOpensThePropertiesOfAnExposedEntityOnly) {
    put(0, {2, -2}, kNoteBlock);
    put(0, {4, -2}, kExposedBlock);
    const eng::Array props = editor->get_tile_properties(editor->entity_at(0, {4, -2}));
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[0].as_dictionary().get("name").as_string(), "item");
    EXPECT_EQ(props[1].as_dictionary().get("name").as_string(), "item_amount");

    press("editor_inspect");
    mouse_at({2 * 16 + 8, -2 * 16 + 8});
    press("mb_left");
    tick();
    EXPECT_EQ(editor->current_state, LevelEditor::IDLE) << "a note block has nothing to edit";
    EXPECT_EQ(editor->cursor_image, "inspect");
    EXPECT_NE(editor->entity_at(0, {2, -2}), nullptr) << "inspecting places nothing";
    release("mb_left");
    // Without a tick with the button up, the second click could not be told from the first one
    // being held.
    tick();
    mouse_at({4 * 16 + 8, -2 * 16 + 8});
    press("mb_left");
    tick();
    EXPECT_EQ(editor->current_state, LevelEditor::MODIFYING_TILE);
    EXPECT_EQ(editor->current_inspect_tile.get(), editor->entity_at(0, {4, -2}));
}

}  // namespace
}  // namespace kestrin::testing

namespace kestrin::testing {
namespace {

// Painting a terrain on the bottom row sets the boundary tile as a plain tile does. Picking a
// terrain switches to terrain mode, while copying one leaves the mode alone, unlike copying a
// plain tile.
TEST_F(LevelEditorTools, TerrainsArePaintedPickedAndCopiedWithoutChangingTheMode) {
    editor->mode = LevelEditor::MODE_TERRAIN;
    editor->current_terrain_id = 0;
    editor->place_tile({2, 1});
    EXPECT_EQ(tiles(0).get_cell_terrain({2, 1}), 0);
    EXPECT_EQ(tiles(0).get_cell_source_id({2, 2}), LevelEditor::BOUNDARY_SOURCE);

    editor->mode = LevelEditor::MODE_ENTITY;
    editor->copy_node({2, 1});
    EXPECT_EQ(editor->copied_tile_terrain_id, 0);
    EXPECT_EQ(editor->mode, LevelEditor::MODE_ENTITY) << "copying a terrain keeps the mode";
    editor->paste_node({5, -4});
    EXPECT_EQ(tiles(0).get_cell_terrain({5, -4}), 0);

    editor->pick_tile({5, -4});
    EXPECT_EQ(editor->mode, LevelEditor::MODE_TERRAIN);
    // A plain tile copied after the terrain does not take the paste from it.
    put_tile(0, {7, -4}, {2, 1});
    // Precedence works as it does with entities: the terrain copied earlier is still what gets
    // pasted, although the plain tile was copied last.
    editor->copy_node({7, -4});
    editor->paste_node({8, -4});
    EXPECT_EQ(tiles(0).get_cell_terrain({8, -4}), 0);
}

}  // namespace
}  // namespace kestrin::testing
