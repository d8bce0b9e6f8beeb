/*
 * Runs one palette entry of the level editor: draws its icons, shows its name while the mouse is
 * over it and reports when it is chosen. _ready connects the child button to select and has
 * update_visuals bring the icons and the dim look in line with the settings. From then on _process
 * compares the mouse with the entry's rectangle, calls set_mouse_hovered on a change and moves the
 * name panel along. Child nodes are looked up by name and may be absent, in which case their part
 * of the work is skipped.
 */
#include "editor/editor_tile_selector.h"

#include <algorithm>

#include "editor/level_editor.h"
#include "engine/input/input.h"
#include "engine/io/texture.h"
#include "engine/render/font.h"
#include "engine/render/viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

namespace kestrin {

ENG_REGISTER(EditorTileSelector)

void EditorTileSelector::bind(eng::ClassBuilder<EditorTileSelector>& b) {
    b.property("tile_name", &EditorTileSelector::tile_name);
    // The names stand in the order of the Type enum, so 0 is Tile, 1 is Entity and 2 is Terrain.
    // Reordering one side alone would change what stored scene data means.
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
    b.method("update_visuals", &EditorTileSelector::update_visuals);
    b.method("set_mouse_hovered", &EditorTileSelector::set_mouse_hovered);
}

EditorTileSelector::EditorTileSelector() = default;

void EditorTileSelector::set_disabled(bool d) {
    disabled_ = d;
    update_visuals();
}

void EditorTileSelector::update_visuals() {
    auto apply = [this](const char* name, const eng::Ref<eng::Resource>& res, const eng::Rect2& region) {
        eng::Node* icon = get_node_or_null(eng::NodePath(name));
        if (!icon) return;
        // A plain picture is shown as it is; documents and themed resources are resolved by
        // the entry's resolver components, which write the picture into the icon themselves.
        if (auto tex = std::dynamic_pointer_cast<eng::Texture2D>(res); tex && icon->has_property("texture"))
            icon->set("texture", eng::Variant(tex));
        // A rectangle of four zeros means that no override is set, and the icon then keeps
        // whatever region it already has. One nonzero number is enough to count as an override.
        const bool overridden =
            region.size.x != 0 || region.size.y != 0 || region.position.x != 0 || region.position.y != 0;
        if (overridden && icon->has_property("region_rect")) {
            if (icon->has_property("region_enabled")) icon->set("region_enabled", true);
            icon->set("region_rect", region);
        }
    };
    apply("Icon", icon_texture, icon_region_override);
    apply("SecondaryIcon", secondary_icon_texture, secondary_icon_region_override);
    // Dim grey so the entries a property filter rules out read as unavailable.
    modulate = disabled_ ? eng::Color(0.4f, 0.4f, 0.4f, 1.0f) : eng::Color(1, 1, 1, 1);
    if (auto* button = dynamic_cast<eng::Button*>(get_node_or_null(eng::NodePath("Button"))))
        button->disabled = disabled_;
}

void EditorTileSelector::set_mouse_hovered(bool hovered) {
    mouse_hovered = hovered;
    if (auto* panel = dynamic_cast<eng::Control*>(get_node_or_null(eng::NodePath("NamePanel")))) {
        // An entry without a name never opens its panel, even while the mouse is over it.
        panel->set("visible", hovered && !tile_name.empty());
        // Names run longer in some languages: the panel takes the width of the name as shown.
        auto* label = dynamic_cast<eng::Label*>(panel->find_child("NameLabel", true, false));
        if (hovered && label)
            if (eng::Ref<eng::Font> font = label->get_theme_font()) {
                // The label's left offset serves as the margin on both sides. With a margin of 4
                // and a text 50 wide, the label ends at 54 and the panel becomes 58 wide.
                const double left = label->get_offset(eng::Side::LEFT);
                const double width = font->get_string_width(label->get_shown_text());
                label->set_offset(eng::Side::RIGHT, left + width);
                panel->set_offset(eng::Side::RIGHT, panel->get_offset(eng::Side::LEFT) + width + 2 * left);
            }
    }
    if (auto* button = dynamic_cast<eng::Button*>(get_node_or_null(eng::NodePath("Button"))))
        button->disabled = disabled_;
}

void EditorTileSelector::_process(double) {
    // The entry watches the mouse itself: over its rectangle while it is shown.
    const eng::Vector2 mouse = eng::Input::get().get_mouse_position();
    const bool over = is_visible_in_tree() && get_global_rect().has_point(mouse);
    // Called only when the state changes, so the text is measured once per visit of the mouse and
    // not in each frame.
    if (over != mouse_hovered) set_mouse_hovered(over);
    auto* panel = dynamic_cast<eng::Control*>(get_node_or_null(eng::NodePath("NamePanel")));
    if (!mouse_hovered || !panel) return;
    double view_w = 256;
    if (auto* vp = dynamic_cast<eng::Viewport*>(get_viewport_node())) view_w = vp->get_visible_rect().size.x;
    const double half = panel->get_size().x / 2.0;
    // Keeps the whole panel in view: 60 wide in a view of 256, its centre stays between 30 and
    // 226. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a panel wider than the view then starts at the left edge.
    const double x = std::clamp(mouse.x, half, std::max(half, view_w - half));
    panel->set_global_position({x - half, panel->get_global_position().y});
}

void EditorTileSelector::select() {
    // Tested here as well as on the button, because select is also bound as a method and can be
    // called without a press.
    if (disabled_) return;
    tile_selected.emit(this);
}

void EditorTileSelector::_enter_tree() {
    eng::Control::_enter_tree();
    add_to_group("Selectors");
}

void EditorTileSelector::_ready() {
    if (auto* button = dynamic_cast<eng::Button*>(get_node_or_null(eng::NodePath("Button"))))
        button->pressed.connect(this, [this]() { select(); });
    if (eng::Node* label = find_child("NameLabel", true, false)) label->set("text", tile_name);
    // Hidden by hand at the start: mouse_hovered begins as false, so _process would not report a
    // change until the mouse first comes over the entry.
    if (eng::Node* panel = get_node_or_null(eng::NodePath("NamePanel"))) panel->set("visible", false);
    update_visuals();
    set_process(true);
    // An entry added to a running editor joins its palette; at the scene's start the editor
    // takes every entry itself once it is ready.
    for (eng::Node* n = get_parent(); n; n = n->get_parent())
        if (auto* editor = dynamic_cast<LevelEditor*>(n)) {
            // The nearest LevelEditor above the entry is the one that counts, so the walk stops
            // there whether or not it is ready. Without such an ancestor the loop ends at the root
            // and nothing is collected.
            if (editor->is_node_ready()) editor->collect_tile_list();
            break;
        }
}

}  // namespace kestrin
