/*
 * Moves a cursor over a page's rows and tells them which one is selected. The per-frame step does
 * it all in order: visibility, the cursor move with its sound and scrolling, the rows' `selected`
 * flags, and last the description, looked up with the index the selected row holds. The owner
 * steers the page through `active` and `can_input`.
 */
#include "frontend/settings_category.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/io/translation.h"
#include "engine/ui/label.h"
#include "frontend/selectable_rows.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(SettingsCategory)

void SettingsCategory::bind(ClassBuilder<SettingsCategory>& b) {
    b.property("category_name", &SettingsCategory::category_name);
    b.property("options", &SettingsCategory::options);
    b.property("minimum_idx", &SettingsCategory::minimum_idx);
    b.property("active", &SettingsCategory::active);
    b.property("description_node", &SettingsCategory::description_node);
    b.property("scroll_container", &SettingsCategory::scroll_container);
    b.property("selected_index", &SettingsCategory::selected_index).storage = false;
    b.property("can_input", &SettingsCategory::can_input).storage = false;
    b.method("auto_get_options", &SettingsCategory::auto_get_options);
}

SettingsCategory::SettingsCategory() { set_process(true); }

void SettingsCategory::auto_get_options() {
    options.clear();
    for (Node* c : get_children())
        if (dynamic_cast<HBoxContainer*>(c)) options.push_back(Variant(NodePath(c->get_name())));
    selected_index = 0;
}

Node* SettingsCategory::row_at(int index) const {
    if (index < 0 || index >= row_count()) return nullptr;
    return get_node_or_null(options[size_t(index)].as_node_path());
}

void SettingsCategory::follow_with_scroll() {
    if (scroll_container.is_empty()) return;
    auto* box = dynamic_cast<ScrollContainer*>(get_node_or_null(scroll_container));
    if (!box) return;
    double range = box->get_scroll_range().y;
    // The view trails the cursor by two rows: with 11 rows, row 7 scrolls to (7 - 2) / 10, half
    // the range, while the header and rows 0 to 2 stay at the top.
    double fraction = row_count() > 1 ? double(selected_index - 2) / double(row_count() - 1) : 0.0;
    box->set_scroll_vertical(int(std::clamp(fraction * range, 0.0, range)));
}

void SettingsCategory::_process(double) {
    set_visible(active);
    // Without the max, an empty page whose minimum_idx is 0 would get -1 here, and the clamp below
    // needs its upper bound not to lie under the lower one.
    int last = std::max(minimum_idx, row_count() - 1);
    if (active && can_input) {
        Input& in = Input::get();
        int step = in.is_action_just_pressed("ui_down") ? 1 : in.is_action_just_pressed("ui_up") ? -1 : 0;
        if (step != 0) {
            // The move sound answers every press, also against the ends of the list.
            play_menu_move();
            selected_index = std::clamp(selected_index + step, minimum_idx, last);
            follow_with_scroll();
        }
    }
    // A page that is left loses its cursor position and starts at minimum_idx when it is shown
    // again.
    if (!active) selected_index = minimum_idx;
    for (int i = 0; i < row_count(); ++i)
        if (Node* row = row_at(i); row && row->has_property("selected"))
            row->set("selected", Variant(i == selected_index && active && can_input));
    if (description_node.is_empty()) return;
    auto* desc = dynamic_cast<Label*>(get_node_or_null(description_node));
    Node* row = row_at(selected_index);
    // On the header there is no row, so the label keeps its last text.
    if (!desc || !row || !row->has_property("value_descs") || !row->has_property("selected_index")) return;
    Array descs = row->get("value_descs").as_array();
    int64_t value = row->get("selected_index").as_int();
    std::string text = value >= 0 && value < int64_t(descs.size()) ? menu_text(descs[size_t(value)]) : "";
    if (desc->get_text() != text) desc->set_text(text);
}

}  // namespace kestrin
