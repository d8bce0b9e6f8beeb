// TileModifierMenu: the editor's property menu. Opened on an inspected entity, it builds one row
// per editable property (by the property's kind and hint, or the entity's forced row scene),
// writes every change into the entity at once, and cannot be closed while a row is busy (a text
// being typed, a scene being chosen).
#pragma once

#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/variant.h"
#include "engine/ui/control.h"

namespace kestrin {

class TilePropertyContainer;
class TilePropertySceneRef;

class TileModifierMenu : public eng::Control {
    ENG_CLASS(TileModifierMenu, eng::Control)
public:
    static void bind(eng::ClassBuilder<TileModifierMenu>& b);
    TileModifierMenu();

    // The packaged row scenes.
    static constexpr const char* STRING_ROW = "Scenes/Prefabs/Editor/TilePropertyString";
    static constexpr const char* SCENE_ROW = "Scenes/Prefabs/Editor/TilePropertySceneRef";
    static constexpr const char* CHOICE_ROW = "Scenes/Prefabs/Editor/TilePropertyChoice";
    static constexpr const char* NUMBER_ROW = "Scenes/Prefabs/Editor/TilePropertyNumber";
    static constexpr const char* CHECK_ROW = "Scenes/Prefabs/Editor/TilePropertyCheck";
    static constexpr const char* COLOUR_ROW = "Scenes/Prefabs/Editor/TilePropertyColour";

    eng::ObjectRef<eng::Node> editing_node;
    // Property descriptions {"name", "type", "hint", "hint_string", "class_name"}, in order.
    eng::Array properties;
    // Property name -> packaged row scene to use for it.
    eng::Dictionary override_scenes;
    bool active = false;
    bool can_exit = true;

    eng::Signal<> closed;
    eng::Signal<TilePropertySceneRef*> open_scene_ref_tile_menu;

    // The row scene a description gets ("" for none) and the range and choices it carries.
    struct RowPlan {
        std::string scene;
        eng::Variant min_value, max_value;
        double step = 1.0;
        eng::Dictionary values;
    };
    RowPlan plan_row(const eng::Dictionary& description, const eng::Variant& current) const;

    // Builds the rows, shows the menu; it closes when the entity leaves the tree.
    void open();
    // Hides; 0.1 s later (also while paused) emits closed and frees the rows.
    void close();
    // A row's new value: written into the entity; the menu may close again.
    void on_value_changed(TilePropertyContainer* row, const eng::Variant& value);
    void set_can_exit(bool b) { can_exit = b; }
    // A scene-reference row asks for a scene: reported, and the menu stays open until a value.
    void open_scene_ref(TilePropertySceneRef* row);
    // The rows now in the list.
    std::vector<TilePropertyContainer*> rows() const;
    // Sizes the menu to its list and moves it inside the picture, 2 pixels to spare at the
    // right and the bottom.
    void fit_on_screen();

    // While active: "ui_back" or "editor_open_menu" closes it when it may close.
    void _process(double delta) override;

private:
    eng::Node* list() const;
    eng::Task fit_after_layout();
    uint64_t exit_connection_ = 0;
};

}  // namespace kestrin
