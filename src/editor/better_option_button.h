// BetterOptionButton: the option button of the editor's menus. Pressing it opens a drop-down
// list of its items below it, one row per item with the item's picture and text, instead of
// stepping to the next item; choosing a row shows that item and emits item_selected, while
// "ui_cancel" or a second press closes the list without a choice.
//
// The pictures are pixel art: the renderer samples them nearest-neighbour, and the list draws
// them at a whole-number scale (icon_scale), so every pixel stays a crisp square.
#pragma once

#include "engine/ui/button.h"
#include "engine/ui/containers.h"

namespace kestrin {

class BetterOptionButton : public eng::OptionButton {
    ENG_CLASS(BetterOptionButton, eng::OptionButton)
public:
    static void bind(eng::ClassBuilder<BetterOptionButton>& b);
    // The list's node name (a child of the button, drawn above the menu around it).
    static constexpr const char* LIST_NAME = "DropDown";
    static constexpr int MAX_ICON_SCALE = 4;

    // Whole-number scale of the pictures in the list, 1..MAX_ICON_SCALE.
    int icon_scale = 1;
    void set_icon_scale(int s);
    int get_icon_scale() const { return icon_scale; }

    // Builds the list below the button and gives the focus to the row of the shown item.
    void show_list();
    // Removes the list; the button takes the focus back.
    void hide_list();
    bool is_list_open() const { return list() != nullptr; }
    // The open list (null while closed).
    eng::VBoxContainer* list() const;
    // Shows item idx and emits item_selected (a bad index only closes the list).
    void choose(int idx);

    bool _ui_action(const std::string& action) override;

protected:
    void _pressed() override;

private:
    eng::ObjectRef<eng::VBoxContainer> list_;
};

}  // namespace kestrin
