/*
 * Shows the items as rows of buttons in a box that is built when the list opens and discarded when
 * it closes. A press toggles the list; a row calls back into choose(), which closes the list
 * before it selects and emits. list_ is the shared state: list() tests it to tell open from
 * closed, so show_list() and hide_list() keep it in step with the box.
 */
#include "editor/better_option_button.h"

#include <algorithm>

#include "engine/ui/picture_rects.h"

namespace kestrin {

namespace {

// One row of the list: confirm chooses its item, cancel closes the list (the focus sits on the
// rows while the list is open, so they answer for the button).
class DropDownRow : public eng::Button {
    ENG_CLASS(DropDownRow, eng::Button)
public:
    static void bind(eng::ClassBuilder<DropDownRow>&) {}
    eng::ObjectRef<BetterOptionButton> owner;
    int index = 0;
    // With the list open the focus is on a row, so the cancel key arrives here and not at the
    // button.
    bool _ui_action(const std::string& action) override {
        if (action == "ui_cancel") {
            if (BetterOptionButton* o = owner.get()) o->hide_list();
            return true;
        }
        return eng::Button::_ui_action(action);
    }

protected:
    void _pressed() override {
        // Choosing frees this row: the call goes last.
        if (BetterOptionButton* o = owner.get()) o->choose(index);
    }
};

}  // namespace

ENG_REGISTER(BetterOptionButton)
ENG_REGISTER(DropDownRow)

void BetterOptionButton::bind(eng::ClassBuilder<BetterOptionButton>& b) {
    b.property("icon_scale", &BetterOptionButton::get_icon_scale, &BetterOptionButton::set_icon_scale,
               eng::PropertyHint::RANGE, "1,4");
    b.method("show_list", &BetterOptionButton::show_list);
    b.method("hide_list", &BetterOptionButton::hide_list);
    b.method("choose", &BetterOptionButton::choose);
}

// Out-of-range values are pulled to the nearest bound: 0 becomes 1 and 9 becomes 4.
void BetterOptionButton::set_icon_scale(int s) { icon_scale = std::clamp(s, 1, MAX_ICON_SCALE); }

// A box already queued for deletion counts as closed, so a new list can be opened before the old
// one is gone.
eng::VBoxContainer* BetterOptionButton::list() const {
    eng::VBoxContainer* l = list_.get();
    return l && !l->is_queued_for_deletion() ? l : nullptr;
}

void BetterOptionButton::_pressed() {
    if (is_list_open())
        hide_list();
    else
        show_list();
}

void BetterOptionButton::show_list() {
    if (is_list_open() || get_item_count() == 0) return;
    auto* box = new eng::VBoxContainer();
    box->set_name(LIST_NAME);
    // Placed by hand under the button and drawn over whatever menu holds it.
    box->top_level = true;
    box->z_index = 100;
    add_child(box);
    list_ = box;
    DropDownRow* focus = nullptr;
    for (int i = 0; i < get_item_count(); ++i) {
        auto* row = new eng::HBoxContainer();
        row->set_name("Row" + std::to_string(i));
        box->add_child(row);
        if (eng::Ref<eng::Texture2D> icon = get_item_icon(i)) {
            auto* pic = new eng::TextureRect();
            pic->set_name("Icon");
            pic->set_texture(icon);
            // Whole pixels only: the picture is shown at an exact multiple of its size.
            pic->expand_mode = eng::TextureRect::ExpandMode::IGNORE_SIZE;
            pic->stretch_mode = eng::TextureRect::StretchMode::SCALE;
            // A 16x16 icon at scale 3 asks for 48x48.
            pic->set_custom_minimum_size(
                eng::Vector2(icon->get_width() * icon_scale, icon->get_height() * icon_scale));
            pic->mouse_filter = eng::Control::MouseFilter::IGNORE;
            row->add_child(pic);
        }
        auto* item = new DropDownRow();
        item->set_name("Item");
        item->set_text(get_item_text(i));
        item->owner = this;
        item->index = i;
        item->size_flags_horizontal = eng::Control::SIZE_EXPAND_FILL;
        row->add_child(item);
        // The first row is taken as a fallback and the selected row replaces it; with nothing
        // selected, row 0 keeps the focus.
        if (i == get_selected() || !focus) focus = item;
    }
    const eng::Vector2 min = box->get_combined_minimum_size();
    // At least as wide as the button: rows needing 90 under a button of 120 give 120.
    box->set_size(eng::Vector2(std::max(min.x, get_size().x), min.y));
    box->set_global_position(get_global_position() + eng::Vector2(0, get_size().y));
    if (focus) focus->grab_focus();
}

void BetterOptionButton::hide_list() {
    eng::VBoxContainer* l = list();
    if (!l) return;
    l->hide();
    l->queue_free();
    // Dropped before the focus moves, so code reacting to the focus change already sees a closed
    // list.
    list_.reset();
    if (focus_mode != FocusMode::NONE && is_inside_tree()) grab_focus();
}

void BetterOptionButton::choose(int idx) {
    const bool valid = idx >= 0 && idx < get_item_count();
    // Closing comes first, so item_selected handlers run with the list gone and the focus handed
    // back.
    hide_list();
    if (!valid) return;
    select(idx);
    item_selected.emit(idx);
}

bool BetterOptionButton::_ui_action(const std::string& action) {
    if (action == "ui_cancel" && is_list_open()) {
        hide_list();
        return true;
    }
    return eng::OptionButton::_ui_action(action);
}

}  // namespace kestrin
