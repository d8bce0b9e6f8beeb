#include "editor/editor_tile_selector.h"

#include "engine/ui/button.h"

namespace kestrin {

ENG_REGISTER(EditorTileSelector)

void EditorTileSelector::bind(eng::ClassBuilder<EditorTileSelector>& b) {
    b.property("tile_name", &EditorTileSelector::tile_name);
    b.property("type", &EditorTileSelector::type, eng::PropertyHint::ENUM, "Tile,Entity,Terrain");
    b.property("icon_texture", &EditorTileSelector::icon_texture);
    b.property("icon_region_override", &EditorTileSelector::icon_region_override);
    b.property("secondary_icon_texture", &EditorTileSelector::secondary_icon_texture);
    b.property("secondary_icon_region_override", &EditorTileSelector::secondary_icon_region_override);
    b.property("entity_scene", &EditorTileSelector::entity_scene);
    b.property("tile_offset", &EditorTileSelector::tile_offset);
    b.property("source_id", &EditorTileSelector::source_id);
    b.property("terrain_id", &EditorTileSelector::terrain_id);
    b.property("tile_coords", &EditorTileSelector::tile_coords);
    b.property("flip_h", &EditorTileSelector::flip_h);
    b.property("flip_v", &EditorTileSelector::flip_v);
    b.signal("tile_selected", &EditorTileSelector::tile_selected);
    b.method("select", &EditorTileSelector::select);
}

EditorTileSelector::EditorTileSelector() = default;

void EditorTileSelector::set_disabled(bool d) {
    disabled_ = d;
    // Dim grey so the entries a property filter rules out read as unavailable.
    modulate = d ? eng::Color(0.4f, 0.4f, 0.4f, 1.0f) : eng::Color(1, 1, 1, 1);
}

void EditorTileSelector::select() {
    if (disabled_) return;
    tile_selected.emit(this);
}

void EditorTileSelector::_enter_tree() { add_to_group("Selectors"); }

void EditorTileSelector::_ready() {
    if (auto* button = dynamic_cast<eng::Button*>(get_node_or_null(eng::NodePath("Button"))))
        button->pressed.connect(this, [this]() { select(); });
}

}  // namespace kestrin
