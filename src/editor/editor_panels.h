// The small interface pieces of the editor's tile menu: the scroller that stacks several
// palette entries in one slot, the tabs that switch the menu's panels, the popup panel (the
// key-binding view has its interface), and the validator of the editor's text fields.
#pragma once

#include <string>

#include "engine/core/variant.h"
#include "engine/io/texture.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"

namespace eng {
class LineEdit;
}

namespace kestrin {

class EditorTileSelector;

// Its child palette entries share one slot; only the one at selected_index shows. The wheel
// over the shown entry steps through them, clamped at both ends.
class EditorSelectorScroller : public eng::Control {
    ENG_CLASS(EditorSelectorScroller, eng::Control)
public:
    static void bind(eng::ClassBuilder<EditorSelectorScroller>& b);
    EditorSelectorScroller();

    int selected_index = 0;

    // The child entries, in child order.
    std::vector<EditorTileSelector*> entries() const;
    // One wheel step while the mouse is over the shown entry: +1 shows the next entry ("scroll_up"),
    // -1 the previous ("scroll_down"); clamped.
    void scroll(int step);
    // Only the entry at selected_index is visible, and it keeps its hovered look.
    void update_entries(bool hovered);
    // The wheel, while the mouse is over the shown entry's button.
    void _process(double delta) override;
    void _ready() override;
};

// A tab of the tile menu (group "EditorTabs"); choosing one shows its linked panel and hides
// the other tabs' panels.
class EditorTab : public eng::HBoxContainer {
    ENG_CLASS(EditorTab, eng::HBoxContainer)
public:
    static void bind(eng::ClassBuilder<EditorTab>& b);

    eng::Ref<eng::Texture2D> icon;
    std::string title;
    eng::NodePath linked_control;
    bool first_pick = false;
    // The tab chosen last.
    static inline eng::ObjectRef<EditorTab> current_tab;

    // Makes this the current tab and updates every tab.
    void tab_clicked();
    // Label, "Selected" marker and linked panel show only on the current tab.
    void update();

    void _enter_tree() override;
    void _ready() override;
};

// A panel that opens over the menu and closes on "ui_cancel" or "editor_open_menu"; it reports
// closed 0.1 s after closing (also while paused).
class EditorPopupPanel : public eng::Control {
    ENG_CLASS(EditorPopupPanel, eng::Control)
public:
    static void bind(eng::ClassBuilder<EditorPopupPanel>& b);
    EditorPopupPanel();

    bool active = false;
    eng::Signal<> closed;

    void open();
    void close();
    void _process(double delta) override;
};

// Keeps a text field to what the game's font can draw: upper case, and every other character
// a space unless it is one of valid_chars.
class TextValidator : public eng::Node {
    ENG_CLASS(TextValidator, eng::Node)
public:
    static void bind(eng::ClassBuilder<TextValidator>& b);

    static constexpr const char* VALID_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-*!.^/+:,'()?_;<> \n";

    eng::ObjectRef<eng::LineEdit> node_to_validate;
    std::string valid_chars = VALID_CHARS;

    // The text as the field keeps it.
    std::string validated(const std::string& text) const;
    // Empties the field and inserts the validated text at its caret.
    void validate_text();
    void _ready() override;

private:
    bool validating_ = false;
};

// The theme picker: one child of ThemeContainer per theme, named after it, each with a button
// "Button" and a check mark "Checkbox", and an icon ("Icon", else the child itself) that shows
// the day or night sheet by the time of day. Pressing a theme's button makes it the level's
// theme and closes the panel.
class ThemePickerPanel : public eng::Control {
    ENG_CLASS(ThemePickerPanel, eng::Control)
public:
    static void bind(eng::ClassBuilder<ThemePickerPanel>& b);

    std::string current_theme = "Overworld";
    eng::Ref<eng::Resource> day_icons, night_icons;  // the two icon sheets (pictures)
    eng::Signal<> level_theme_changed;

    void _ready() override;
    // The check mark on current_theme's child, every icon on the sheet of the time of day.
    void update();
    void open();
    void close();
    // The child's theme becomes the level's; the looks resolve again for it.
    void theme_chosen(const std::string& theme);
};

}  // namespace kestrin
