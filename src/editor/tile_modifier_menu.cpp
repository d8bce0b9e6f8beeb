/*
 * Turns a list of property descriptions into edit rows for one entity and carries edits back to
 * it. open() frees the old rows, lets plan_row() choose a scene and range per description, and
 * wires the row's signals to this menu. A row's value_changed then ends in on_value_changed(),
 * which sets the property on editing_node. The flag can_exit is false while a row is busy, and
 * _process() reads it before closing. editing_node, properties and override_scenes must be set
 * before open(). close() hides at once, but the rows outlive it until a timer has emitted closed.
 */
#include "editor/tile_modifier_menu.h"

#include "editor/tile_property_rows.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/render/viewport.h"
#include "engine/scene/packed_scene.h"

#include <algorithm>

namespace kestrin {

ENG_REGISTER(TileModifierMenu)

namespace {

// Empty parts are kept, so positions stay meaningful: "0,,5" gives "0", "" and "5", and an empty
// text gives one empty part. The result therefore has at least one element, which lets plan_row()
// read parts[0] without a check.
std::vector<std::string> split_commas(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t end = s.find(',', start);
        out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// A number of a hint's text, or nil when the part is not one.
eng::Variant hint_number(const std::string& part) {
    try {
        size_t used = 0;
        // std::stod stops at the first character that does not fit, so "10px" gives 10. Text with
        // no number at the front, or one out of range, makes it throw, and the catch turns that
        // into nil.
        const double v = std::stod(part, &used);
        if (used == 0) return {};
        return v;
    } catch (...) {
        return {};
    }
}

}  // namespace

void TileModifierMenu::bind(eng::ClassBuilder<TileModifierMenu>& b) {
    b.property("properties", &TileModifierMenu::properties).storage = false;
    b.property("override_scenes", &TileModifierMenu::override_scenes).storage = false;
    b.property("editing_node", &TileModifierMenu::editing_node).storage = false;
    b.property("active", &TileModifierMenu::active).storage = false;
    b.property("can_exit", &TileModifierMenu::can_exit).storage = false;
    b.signal("closed", &TileModifierMenu::closed);
    b.signal("open_scene_ref_tile_menu", &TileModifierMenu::open_scene_ref_tile_menu);
    b.method("open", &TileModifierMenu::open);
    b.method("close", &TileModifierMenu::close);
    b.method("set_can_exit", &TileModifierMenu::set_can_exit);
}

TileModifierMenu::TileModifierMenu() = default;

eng::Node* TileModifierMenu::list() const {
    eng::Node* c = find_child("Container", true, false);
    return c ? c : const_cast<TileModifierMenu*>(this);
}

std::vector<TilePropertyContainer*> TileModifierMenu::rows() const {
    std::vector<TilePropertyContainer*> out;
    // Other children of the list are passed over, and so are rows that close() has already queued
    // for deletion. The result is a separate vector, so open() can free rows while walking it.
    for (eng::Node* n : list()->get_children())
        if (auto* r = dynamic_cast<TilePropertyContainer*>(n); r && !n->is_queued_for_deletion())
            out.push_back(r);
    return out;
}

TileModifierMenu::RowPlan TileModifierMenu::plan_row(const eng::Dictionary& d,
                                                     const eng::Variant& current) const {
    RowPlan plan;
    const std::string name = d.get("name").as_string();
    const auto type = eng::VariantType(d.get("type").as_int());
    const auto hint = eng::PropertyHint(d.get("hint").as_int());
    const std::string hint_string = d.get("hint_string").as_string();
    const std::string override_scene = override_scenes.has(name) ? override_scenes.get(name).as_string() : "";
    // Each check in turn; one that matches replaces what an earlier one chose.
    if (!override_scene.empty()) plan.scene = override_scene;
    if (type == eng::VariantType::STRING) plan.scene = STRING_ROW;
    const bool scene_value = std::dynamic_pointer_cast<eng::PackedScene>(current.as_resource()) != nullptr;
    if (d.get("class_name").as_string() == "PackedScene" ||
        (type == eng::VariantType::RESOURCE && (scene_value || !current.as_resource())))
        plan.scene = SCENE_ROW;
    const bool number = type == eng::VariantType::INT || type == eng::VariantType::FLOAT;
    if (hint == eng::PropertyHint::ENUM) {
        plan.scene = CHOICE_ROW;
        const auto names = split_commas(hint_string);
        // The position in the list becomes the stored value: "Low,Mid,High" gives 0 -> Low, 1 ->
        // Mid, 2 -> High.
        for (size_t i = 0; i < names.size(); ++i) plan.values.set(int64_t(i), names[i]);
    } else if (number && hint_string.find(',') != std::string::npos) {
        // Here a forced row scene wins over the number row, yet still receives the range.
        // "0,10,0.5" gives minimum 0, maximum 10 and step 0.5; with "0,10" the step stays 1.
        plan.scene = override_scene.empty() ? NUMBER_ROW : override_scene;
        const auto parts = split_commas(hint_string);
        plan.min_value = hint_number(parts[0]);
        if (parts.size() > 1) plan.max_value = hint_number(parts[1]);
        if (parts.size() > 2)
            if (eng::Variant s = hint_number(parts[2]); s.is_num()) plan.step = s.as_float();
    } else if (type == eng::VariantType::BOOL) {
        plan.scene = CHECK_ROW;
    } else if (type == eng::VariantType::COLOR) {
        plan.scene = COLOUR_ROW;
    }
    return plan;
}

void TileModifierMenu::open() {
    eng::Node* entity = editing_node.get();
    if (!entity) return;
    active = true;
    can_exit = true;
    // Rows can still be here if the menu is reopened before the timer of close() fires. Freeing
    // them at once keeps old and new rows from standing side by side.
    for (TilePropertyContainer* r : rows()) r->free();
    for (const eng::Variant& v : properties) {
        const eng::Dictionary& d = v.as_dictionary();
        const std::string name = d.get("name").as_string();
        const eng::Variant current = entity->get(name);
        const RowPlan plan = plan_row(d, current);
        if (plan.scene.empty()) continue;
        std::string error;
        auto packed = eng::PackedScene::load(plan.scene, &error);
        auto made = packed ? packed->instantiate_as<TilePropertyContainer>() : nullptr;
        if (!made) {
            eng::push_error("TileModifierMenu: row scene \"" + plan.scene + "\" for \"" + name +
                            "\" cannot be made" + (error.empty() ? "" : ": " + error));
            continue;
        }
        TilePropertyContainer* row = made.get();
        // The row's _ready() builds from what is set here: the choice row reads values and the
        // base row reads tile_property_name. Both have to be in place before add_child() below.
        row->min_value = plan.min_value;
        row->max_value = plan.max_value;
        row->property_step = plan.step;
        row->values = plan.values;
        row->exit_changed.connect(this, &TileModifierMenu::set_can_exit);
        row->tile_property_name = name;
        list()->add_child(made.release());
        // This comes after add_child(), because the choice row needs its entries before one can be
        // selected, and before value_changed is connected, so showing the current value does not
        // write it back into the entity.
        row->set_starting_value(current);
        row->value_changed.connect(
            this, [this](TilePropertyContainer* r, eng::Variant v) { on_value_changed(r, v); });
        row->editing_node = entity;
        if (auto* text = dynamic_cast<TilePropertyString*>(row)) {
            text->editing_start.connect(this, [this]() { can_exit = false; });
            text->editing_finished.connect(this, [this]() { can_exit = true; });
        }
        if (auto* ref = dynamic_cast<TilePropertySceneRef*>(row))
            ref->open_tile_menu.connect(this, &TileModifierMenu::open_scene_ref);
    }
    fit_on_screen();
    set_visible(true);
    set_process(true);
    // The new rows know their own sizes only once laid out.
    start(fit_after_layout());
    if (exit_connection_) entity->tree_exited.disconnect(exit_connection_);
    exit_connection_ = entity->tree_exited.connect(this, [this]() {
        if (active) close();
    });
}

void TileModifierMenu::fit_on_screen() {
    eng::Vector2 size = get_combined_minimum_size();
    if (auto* box = dynamic_cast<eng::Control*>(list()); box && box != this) {
        box->set_size(box->get_combined_minimum_size());
        // The list's own offset is the margin on every side.
        const eng::Vector2 margin = box->get_position();
        size.x = std::max(size.x, box->get_size().x + 2 * margin.x);
        size.y = std::max(size.y, box->get_size().y + 2 * margin.y);
    }
    set_size(size);
    auto* vp = dynamic_cast<eng::Viewport*>(get_viewport_node());
    if (!vp) return;
    const eng::Vector2 view = vp->get_visible_rect().size;
    eng::Vector2 at = get_position();
    // A menu wider than the view would make the upper bound negative; std::max lifts it to 0,
    // since std::clamp needs low <= high, and the menu then starts at the left edge. A width of
    // 216 in a view of 1280 limits x to 1062.
    at.x = std::clamp(at.x, 0.0, std::max(0.0, view.x - size.x - 2));
    at.y = std::clamp(at.y, 0.0, std::max(0.0, view.y - size.y - 2));
    set_position(at);
}

eng::Task TileModifierMenu::fit_after_layout() {
    co_await eng::next_tick();
    if (active) fit_on_screen();
}

void TileModifierMenu::close() {
    set_visible(false);
    active = false;
    set_process(false);
    if (eng::Node* entity = editing_node.get(); entity && exit_connection_)
        entity->tree_exited.disconnect(exit_connection_);
    exit_connection_ = 0;
    // Outside a tree there is no timer, so closed is not emitted and the rows stay until the next
    // open() frees them.
    if (!get_tree()) return;
    auto timer = get_tree()->create_timer(0.1, true);
    timer->timeout.connect(this, [this]() {
        closed.emit();
        if (active) return;  // opened again meanwhile: its rows are the new ones
        for (TilePropertyContainer* r : rows()) r->queue_free();
    });
}

void TileModifierMenu::on_value_changed(TilePropertyContainer* row, const eng::Variant& value) {
    // A new value ends the busy state, including the one open_scene_ref() began, even when the
    // entity is gone and nothing can be written.
    can_exit = true;
    if (eng::Node* entity = editing_node.get(); entity && row) entity->set(row->tile_property_name, value);
}

void TileModifierMenu::open_scene_ref(TilePropertySceneRef* row) {
    open_scene_ref_tile_menu.emit(row);
    can_exit = false;
}

void TileModifierMenu::_process(double) {
    if (!active) return;
    auto& in = eng::Input::get();
    if ((in.is_action_just_pressed("ui_back") || in.is_action_just_pressed("editor_open_menu")) && can_exit)
        close();
}

}  // namespace kestrin
