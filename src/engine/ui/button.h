// Buttons: Button (pressed on "ui_accept" while focused, or on a click; toggle buttons flip
// button_pressed) and OptionButton (a button showing one of its items; "ui_accept" or a click
// moves to the next item — there is no pop-up list). An item may carry a picture, drawn left of
// the text while that item is shown; a subclass that builds a list of the items reads it back.
#pragma once

#include <string>
#include <vector>

#include "engine/io/texture.h"
#include "engine/ui/control.h"

namespace eng {

class Button : public Control {
    ENG_CLASS(Button, Control)
public:
    static void bind(ClassBuilder<Button>& b);
    Button();

    Signal<> pressed;
    Signal<bool> toggled;

    // The label of the button.
    const std::string& get_text() const { return text_; }
    // Changes the label.
    void set_text(const std::string& t);
    bool disabled = false;
    bool flat = false;
    bool toggle_mode = false;
    // Whether a toggle button is down.
    bool is_pressed() const { return pressed_state_; }
    // Puts a toggle button down or up; emits toggled on a change.
    void set_pressed(bool p);

    // Presses the button as a click or the confirm key would.
    void press();
    Vector2 get_minimum_size() const override;
    bool _ui_action(const std::string& action) override;
    void _click(const Vector2& local) override;
    void _draw(Canvas& canvas) override;

protected:
    // What a subclass does when pressed (before the pressed signal).
    virtual void _pressed() {}
    std::string text_;

private:
    bool pressed_state_ = false;
};

class OptionButton : public Button {
    ENG_CLASS(OptionButton, Button)
public:
    static void bind(ClassBuilder<OptionButton>& b);
    Signal<int> item_selected;

    // Appends an item (id: its index when negative).
    void add_item(const std::string& label, int id = -1);
    // Appends an item with a picture.
    void add_icon_item(const Ref<Texture2D>& icon, const std::string& label, int id = -1);
    // The picture of an item (none for a bad index or an item without one).
    Ref<Texture2D> get_item_icon(int idx) const;
    // Changes the picture of an item (a bad index is ignored).
    void set_item_icon(int idx, const Ref<Texture2D>& icon);
    // Removes every item.
    void clear();
    // Number of items.
    int get_item_count() const { return int(items_.size()); }
    // Text of an item ("" for a bad index).
    std::string get_item_text(int idx) const;
    // Id of an item (-1 for a bad index).
    int get_item_id(int idx) const;
    // Index of the item shown (-1: none).
    int get_selected() const { return selected_; }
    // Id of the item shown.
    int get_selected_id() const { return get_item_id(selected_); }
    // Shows item idx (-1 for none) without emitting item_selected.
    void select(int idx);
    Vector2 get_minimum_size() const override;
    void _draw(Canvas& canvas) override;

protected:
    void _pressed() override;

private:
    struct Item {
        std::string text;
        int id;
        Ref<Texture2D> icon;
    };
    std::vector<Item> items_;
    int selected_ = -1;
};

}  // namespace eng
