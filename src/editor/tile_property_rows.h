// The rows of the editor's property menu: one row edits one property of the inspected entity.
// Every row shows the entity's value when the menu opens (set_starting_value) and reports each
// change through value_changed; the menu writes it into the entity at once. Each kind of row is
// a packaged scene under Scenes/Prefabs/Editor.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/core/variant.h"
#include "engine/ui/containers.h"

namespace kestrin {

class EditorTileSelector;

class TilePropertyContainer : public eng::HBoxContainer {
    ENG_CLASS(TilePropertyContainer, eng::HBoxContainer)
public:
    static void bind(eng::ClassBuilder<TilePropertyContainer>& b);

    std::string tile_property_name;
    eng::Variant value;
    eng::Variant min_value, max_value;  // a number row's range, or nil
    double property_step = 1.0;
    eng::Dictionary values;  // a choice row's entry index -> entry text
    eng::ObjectRef<eng::Node> editing_node;

    eng::Signal<TilePropertyContainer*, eng::Variant> value_changed;
    eng::Signal<bool> exit_changed;  // whether the menu may close
    eng::Signal<eng::Variant> start_value_changed;

    // The child "Label" reads the property name with '_' as spaces, then ':'.
    void _ready() override;
    // Stores the value and emits value_changed.
    virtual void set_value(const eng::Variant& v);
    // Shows the entity's current value (emits start_value_changed).
    virtual void set_starting_value(const eng::Variant& v);
    // The label text of a property name ("item_amount" -> "item amount:").
    static std::string label_text(const std::string& property);

protected:
    // True while the controls are being set to the starting value: their signals are not
    // the user's changes.
    bool showing_start_ = false;
};

// A whole or decimal number in a range: the child "SpinBox".
class TilePropertyNumber : public TilePropertyContainer {
    ENG_CLASS(TilePropertyNumber, TilePropertyContainer)
public:
    void _ready() override;
    void set_starting_value(const eng::Variant& v) override;

private:
    bool integer_ = true;
};

// One of a list of named values: the child "Option".
class TilePropertyChoice : public TilePropertyContainer {
    ENG_CLASS(TilePropertyChoice, TilePropertyContainer)
public:
    void _ready() override;
    void set_starting_value(const eng::Variant& v) override;
};

// A truth value: the child toggle button "Check".
class TilePropertyCheck : public TilePropertyContainer {
    ENG_CLASS(TilePropertyCheck, TilePropertyContainer)
public:
    void _ready() override;
    void set_starting_value(const eng::Variant& v) override;
};

// A colour: the children "Red", "Green" and "Blue" (SpinBoxes 0..255) and the swatch "Swatch".
class TilePropertyColour : public TilePropertyContainer {
    ENG_CLASS(TilePropertyColour, TilePropertyContainer)
public:
    void _ready() override;
    void set_starting_value(const eng::Variant& v) override;

private:
    eng::Color colour_;
    void show_swatch();
};

// Text, edited in a panel over the menu: the button "Button" opens the child "TextPanel"
// (with the field "TextEdit" and the button "Confirm").
class TilePropertyString : public TilePropertyContainer {
    ENG_CLASS(TilePropertyString, TilePropertyContainer)
public:
    static void bind(eng::ClassBuilder<TilePropertyString>& b);
    eng::Signal<> editing_start;
    eng::Signal<> editing_finished;

    void _ready() override;
    void set_starting_value(const eng::Variant& v) override;
    // Emits editing_start and shows the text panel.
    void open_menu();
    // Takes the field's text through Global's sanitize_string, emits editing_finished, hides
    // the panel.
    void on_pressed();
};

// A scene chosen from the palette: the button "Button" asks the editor for an entity, the
// label "SceneName" names the chosen scene.
class TilePropertySceneRef : public TilePropertyContainer {
    ENG_CLASS(TilePropertySceneRef, TilePropertyContainer)
public:
    static void bind(eng::ClassBuilder<TilePropertySceneRef>& b);
    // Scenes chosen in the palette that are stored as another: the plain coin as the spinning
    // one.
    static const eng::Dictionary& replace_scenes();

    std::string scene;  // packaged path of the chosen scene ("" for none)
    eng::Signal<TilePropertySceneRef*> open_tile_menu;

    void _ready() override;
    void set_starting_value(const eng::Variant& v) override;
    // Emits open_tile_menu (what the button does).
    void open_tile_selection_menu();
    // The palette entry's entity scene (after replace_scenes) becomes the value.
    void set_scene(EditorTileSelector* entry);
    // A scene's name in words: "Scenes/.../SpinningCoin" -> "spinning coin"; the key "EMPTY" for "".
    static std::string scene_words(const std::string& path);
};

// A track's path: the button "Button" starts the track's path editing and closes the menu; the
// editor then waits in TRACK_EDITING until the track ends it.
class TilePropertyTrackPath : public TilePropertyContainer {
    ENG_CLASS(TilePropertyTrackPath, TilePropertyContainer)
public:
    void _ready() override;
    void on_pressed();
};

}  // namespace kestrin
