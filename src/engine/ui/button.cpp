/*
 * Clicks and "ui_accept" both end in Button::press(), which updates the toggle state, runs the
 * _pressed() hook and emits pressed. OptionButton builds on that hook to step through its items,
 * and copies the shown item's text into the button's label so that the base class can measure and
 * draw it. Sizes are measured on translated text, as drawing does. Changes to labels, items or
 * icons therefore have to call update_minimum_size().
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/io/translation.h"
#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(Button)
ENG_REGISTER(OptionButton)

void Button::bind(ClassBuilder<Button>& b) {
    b.property("text", &Button::get_text, &Button::set_text);
    b.property("disabled", &Button::disabled);
    b.property("flat", &Button::flat);
    b.property("toggle_mode", &Button::toggle_mode);
    b.property("button_pressed", &Button::is_pressed, &Button::set_pressed);
    b.signal("pressed", &Button::pressed);
    b.signal("toggled", &Button::toggled, {"toggled_on"});
    b.method("press", &Button::press);
}

Button::Button() { focus_mode = FocusMode::ALL; }

void Button::set_text(const std::string& t) {
    text_ = t;
    update_minimum_size();
}

// Ignored while toggle_mode is off, so toggle_mode has to be set before button_pressed. The early
// return on an equal value also stops a toggled handler that sets the same state again from
// recursing.
void Button::set_pressed(bool p) {
    if (!toggle_mode || p == pressed_state_) return;
    pressed_state_ = p;
    toggled.emit(p);
}

// The order is toggled, then _pressed(), then pressed, so handlers of pressed see what the
// subclass has done. For an OptionButton, item_selected thus comes before pressed.
void Button::press() {
    if (disabled) return;
    if (toggle_mode) {
        pressed_state_ = !pressed_state_;
        toggled.emit(pressed_state_);
    }
    _pressed();
    pressed.emit();
}

// The action counts as handled even when the button is disabled and press() does nothing.
bool Button::_ui_action(const std::string& action) {
    if (action != "ui_accept") return false;
    press();
    return true;
}

void Button::_click(const Vector2&) { press(); }

// With the default padding, a text 40 wide and 10 high gives 48 x 14. Without a font the padding
// alone remains.
Vector2 Button::get_minimum_size() const {
    auto f = get_theme_font();
    double w = f ? f->get_string_width(tr(text_)) : 0, h = f ? f->get_height() : 0;
    return Vector2(w + 2 * get_theme_constant("h_padding", 4), h + 2 * get_theme_constant("v_padding", 2));
}

void Button::_draw(Canvas& canvas) {
    Rect2 r(Vector2(), get_size());
    if (!flat) {
        // Disabled takes precedence over pressed. A flat button skips this background but still
        // gets its focus outline.
        Color bg = disabled         ? get_theme_color("bg_disabled", Color(0.2f, 0.2f, 0.2f, 1))
                   : pressed_state_ ? get_theme_color("bg_pressed", Color(0.15f, 0.15f, 0.3f, 1))
                                    : get_theme_color("bg_normal", Color(0.25f, 0.25f, 0.35f, 1));
        canvas.draw_rect(r, bg);
    }
    if (has_focus()) canvas.draw_rect(r, get_theme_color("focus_color", Color(1, 1, 1, 1)), false, 1.0);
    auto f = get_theme_font();
    if (!f || text_.empty()) return;
    const std::string text = tr(text_);
    double w = f->get_string_width(text);
    // The pen sits on the baseline, hence the added ascent. Flooring keeps the text on whole
    // pixels: a text 33 wide in a button 50 wide starts at 8, not 8.5.
    Vector2 pen(std::floor((r.size.x - w) / 2), std::floor((r.size.y - f->get_height()) / 2) + f->get_ascent());
    Color c = disabled ? get_theme_color("font_disabled_color", Color(0.5f, 0.5f, 0.5f, 1))
                       : get_theme_color("font_color", Color(1, 1, 1, 1));
    f->draw_string(canvas, pen, text, c);
}

// ---------------------------------------------------------------------------------------------

void OptionButton::bind(ClassBuilder<OptionButton>& b) {
    b.method("add_item", &OptionButton::add_item, {-1});
    b.method("clear", &OptionButton::clear);
    b.method("get_item_count", &OptionButton::get_item_count);
    b.method("get_item_text", &OptionButton::get_item_text);
    b.method("get_item_id", &OptionButton::get_item_id);
    b.method("select", &OptionButton::select);
    b.property("selected", &OptionButton::get_selected, &OptionButton::select);
    b.signal("item_selected", &OptionButton::item_selected, {"index"});
}

void OptionButton::add_item(const std::string& label, int id) {
    // The size is read before the item is added, so a negative id becomes the new item's own
    // index: the third item gets 2. Given ids are not checked for duplicates.
    items_.push_back(Item{label, id < 0 ? int(items_.size()) : id, {}});
    // The first item added to an empty list is shown at once, without item_selected.
    if (selected_ < 0) select(0);
    update_minimum_size();
}

void OptionButton::clear() {
    items_.clear();
    // Also empties the label, since the text of item -1 is "".
    select(-1);
}

void OptionButton::add_icon_item(const Ref<Texture2D>& icon, const std::string& label, int id) {
    add_item(label, id);
    items_.back().icon = icon;
    // add_item() measured before the icon was set, so the size has to be updated again.
    update_minimum_size();
}

Ref<Texture2D> OptionButton::get_item_icon(int idx) const {
    return idx >= 0 && idx < int(items_.size()) ? items_[size_t(idx)].icon : Ref<Texture2D>();
}

void OptionButton::set_item_icon(int idx, const Ref<Texture2D>& icon) {
    if (idx < 0 || idx >= int(items_.size())) return;
    items_[size_t(idx)].icon = icon;
    update_minimum_size();
}

std::string OptionButton::get_item_text(int idx) const {
    return idx >= 0 && idx < int(items_.size()) ? items_[size_t(idx)].text : std::string();
}

int OptionButton::get_item_id(int idx) const {
    return idx >= 0 && idx < int(items_.size()) ? items_[size_t(idx)].id : -1;
}

// An index out of range becomes -1, which keeps selected_ either valid or -1 for the other
// methods.
void OptionButton::select(int idx) {
    selected_ = idx >= 0 && idx < int(items_.size()) ? idx : -1;
    set_text(get_item_text(selected_));
}

// Adds the longest text to the widest icon, even when they belong to different items, so stepping
// through the items needs no more room. Texts of 30 and 50 with one icon 16 wide give 50 + 18 + 8
// = 76 at the default padding.
Vector2 OptionButton::get_minimum_size() const {
    // Wide enough for the longest item.
    auto f = get_theme_font();
    double w = 0;
    for (auto& it : items_) w = std::max(w, f ? f->get_string_width(tr(it.text)) : 0.0);
    // Room for the widest picture beside the text, and for the tallest one.
    double icon_w = 0, icon_h = 0;
    for (auto& it : items_)
        if (it.icon) {
            icon_w = std::max(icon_w, double(it.icon->get_width()) + 2);
            icon_h = std::max(icon_h, double(it.icon->get_height()));
        }
    Vector2 m = Button::get_minimum_size();
    return Vector2(std::max(m.x, w + icon_w + 2 * get_theme_constant("h_padding", 4)),
                   std::max(m.y, icon_h + 2 * get_theme_constant("v_padding", 2)));
}

void OptionButton::_draw(Canvas& canvas) {
    // The base draws the background first, or it would cover the icon. The text stays centred on
    // the whole button.
    Button::_draw(canvas);
    Ref<Texture2D> icon = get_item_icon(selected_);
    if (!icon) return;
    const double x = get_theme_constant("h_padding", 4);
    const double y = std::floor((get_size().y - icon->get_height()) / 2);
    canvas.draw_texture(*icon, Vector2(x, y));
}

void OptionButton::_pressed() {
    if (items_.empty()) return;
    // Wraps from the last item to the first, and goes from -1 to 0. The check above keeps the
    // modulo from dividing by zero.
    select((selected_ + 1) % int(items_.size()));
    item_selected.emit(selected_);
}

}  // namespace eng
