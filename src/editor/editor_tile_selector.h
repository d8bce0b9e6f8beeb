// EditorTileSelector: one palette entry of the level editor (a tile, an entity or a terrain).
// It belongs to the group "Selectors"; pressing its child "Button" chooses it, which it reports
// with tile_selected. Entries may carry metadata keys that a property's scene filter asks for.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/control.h"

namespace kestrin {

class EditorTileSelector : public eng::Control {
    ENG_CLASS(EditorTileSelector, eng::Control)
public:
    static void bind(eng::ClassBuilder<EditorTileSelector>& b);
    EditorTileSelector();

    enum Type { TILE = 0, ENTITY = 1, TERRAIN = 2 };

    // ----- Settings (scene data) -----
    std::string tile_name;
    int type = TILE;
    eng::Ref<eng::Resource> icon_texture;
    eng::Rect2 icon_region_override;
    eng::Ref<eng::Resource> secondary_icon_texture;
    eng::Rect2 secondary_icon_region_override;
    std::string entity_scene;  // Entity: packaged path of the entity scene
    eng::Vector2i tile_offset{0, 8};
    int source_id = 0;
    int terrain_id = 0;
    eng::Vector2i tile_coords;
    bool flip_h = false;
    bool flip_v = false;

    bool mouse_hovered = false;

    // A disabled entry is drawn dim grey and its button does not react.
    bool is_disabled() const { return disabled_; }
    void set_disabled(bool d);

    // Emitted with the entry whenever it is chosen.
    eng::Signal<EditorTileSelector*> tile_selected;

    // Chooses the entry (what its button does); nothing while disabled.
    void select();
    // Applies the region overrides to "Icon" and "SecondaryIcon" and the dim look.
    void update_visuals();
    // The mouse came over the entry or left it: the name panel shows while it is over an
    // entry with a name, and follows the mouse.
    void set_mouse_hovered(bool hovered);
    // Watches the mouse over the shown entry; while it is over, the name panel follows it,
    // held inside the view.
    void _process(double delta) override;

    // Joins "Selectors" and connects the child "Button".
    void _enter_tree() override;
    void _ready() override;

private:
    bool disabled_ = false;
};

}  // namespace kestrin
