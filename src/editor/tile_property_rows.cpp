/*
 * Connects the controls inside a row scene to the property value the row holds. Going in,
 * set_starting_value() fills the controls and emits only start_value_changed; going out, a user's
 * edit leads to set_value(), which stores the value and emits value_changed for the menu. The flag
 * showing_start_ keeps the first path from setting off the second. A row's name and choices must
 * be set before _ready(), and its starting value after it. The scene and track rows do not edit in
 * place but hand over to the menu, the track or the level editor.
 */
#include "editor/tile_property_rows.h"

#include <cctype>
#include <cmath>

#include "core/global.h"
#include "editor/editor_tile_selector.h"
#include "editor/entity_id_map.h"
#include "editor/level_editor.h"
#include "editor/tile_modifier_menu.h"
#include "engine/scene/packed_scene.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/spin_box.h"

namespace kestrin {

ENG_REGISTER(TilePropertyContainer)
ENG_REGISTER(TilePropertyNumber)
ENG_REGISTER(TilePropertyChoice)
ENG_REGISTER(TilePropertyCheck)
ENG_REGISTER(TilePropertyColour)
ENG_REGISTER(TilePropertyString)
ENG_REGISTER(TilePropertySceneRef)
ENG_REGISTER(TilePropertyTrackPath)

namespace {

// Gives null both when nothing stands at the path and when the node there is of another type;
// callers test for it and skip that control.
template <class T>
T* child(const eng::Node* n, const char* path) {
    return dynamic_cast<T*>(n->get_node_or_null(eng::NodePath(path)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The base row

void TilePropertyContainer::bind(eng::ClassBuilder<TilePropertyContainer>& b) {
    b.property("tile_property_name", &TilePropertyContainer::tile_property_name);
    b.signal("value_changed", &TilePropertyContainer::value_changed);
    b.signal("exit_changed", &TilePropertyContainer::exit_changed);
    b.signal("start_value_changed", &TilePropertyContainer::start_value_changed);
}

std::string TilePropertyContainer::label_text(const std::string& property) {
    std::string out = property;
    for (char& c : out)
        if (c == '_') c = ' ';
    return out + ":";
}

void TilePropertyContainer::_ready() {
    if (eng::Node* label = get_node_or_null(eng::NodePath("Label")))
        label->set("text", label_text(tile_property_name));
}

void TilePropertyContainer::set_value(const eng::Variant& v) {
    value = v;
    value_changed.emit(this, v);
}

// Does not go through set_value(), since value_changed would report the entity's own value as an
// edit. Overrides fill their controls first and then call this.
void TilePropertyContainer::set_starting_value(const eng::Variant& v) {
    value = v;
    start_value_changed.emit(v);
}

// ---------------------------------------------------------------------------------------------
// Number, choice, check

void TilePropertyNumber::_ready() {
    TilePropertyContainer::_ready();
    if (auto* box = child<eng::SpinBox>(this, "SpinBox"))
        box->value_changed.connect(this, [this](double v) {
            if (showing_start_) return;
            // A SpinBox reports a double, so a whole-number property is rounded back to an
            // integer, halves away from zero: 2.5 becomes 3. Without this the entity's integer
            // property would be handed a float.
            set_value(integer_ ? eng::Variant(int64_t(std::llround(v))) : eng::Variant(v));
        });
}

void TilePropertyNumber::set_starting_value(const eng::Variant& v) {
    // The kind follows the entity's current value, not the hint: 3.0 keeps decimals, 3 makes the
    // row whole-number. A value that is not a float, nil included, counts as whole.
    integer_ = v.type() != eng::VariantType::FLOAT;
    if (auto* box = child<eng::SpinBox>(this, "SpinBox")) {
        // Range and step go in before the value, so the box already has its real limits when the
        // value is shown. A nil bound leaves the limit the box had.
        if (min_value.is_num()) box->min_value = min_value.as_float();
        if (max_value.is_num()) box->max_value = max_value.as_float();
        box->step = property_step;
        showing_start_ = true;
        box->set_value_no_signal(v.as_float());
        showing_start_ = false;
    }
    TilePropertyContainer::set_starting_value(v);
}

void TilePropertyChoice::_ready() {
    TilePropertyContainer::_ready();
    auto* option = child<eng::OptionButton>(this, "Option");
    if (!option) return;
    option->clear();
    for (size_t i = 0; i < values.size(); ++i)
        option->add_item(values.value_at(i).as_string(), int(values.key_at(i).as_int()));
    option->item_selected.connect(this, [this, option](int index) {
        // The signal carries the position in the list, while the property stores the id. With
        // values 10 -> "A" and 20 -> "B", picking the second entry gives index 1 and stores 20.
        if (!showing_start_) set_value(int64_t(option->get_item_id(index)));
    });
}

void TilePropertyChoice::set_starting_value(const eng::Variant& v) {
    showing_start_ = true;
    if (auto* option = child<eng::OptionButton>(this, "Option"))
        for (int i = 0; i < option->get_item_count(); ++i)
            if (option->get_item_id(i) == v.as_int()) option->select(i);
    showing_start_ = false;
    TilePropertyContainer::set_starting_value(v);
}

void TilePropertyCheck::_ready() {
    TilePropertyContainer::_ready();
    if (auto* check = child<eng::Button>(this, "Check")) {
        check->toggle_mode = true;
        check->toggled.connect(this, [this](bool on) {
            if (!showing_start_) set_value(on);
        });
    }
}

void TilePropertyCheck::set_starting_value(const eng::Variant& v) {
    showing_start_ = true;
    // Unlike the SpinBox rows, this uses no call that suppresses the signal, so showing_start_
    // alone keeps a toggled raised here from reaching set_value().
    if (auto* check = child<eng::Button>(this, "Check")) check->set_pressed(v.as_bool());
    showing_start_ = false;
    TilePropertyContainer::set_starting_value(v);
}

void TilePropertyColour::_ready() {
    TilePropertyContainer::_ready();
    const char* names[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        auto* box = child<eng::SpinBox>(this, names[i]);
        if (!box) continue;
        box->min_value = 0;
        box->max_value = 255;
        box->step = 1;
        box->value_changed.connect(this, [this, i](double v) {
            if (showing_start_) return;
            // The index i picks the channel this box edits; the other two and the alpha keep what
            // colour_ holds. A box at 51 stores 51 / 255 = 0.2.
            float* part[3] = {&colour_.r, &colour_.g, &colour_.b};
            *part[i] = float(v / 255.0);
            show_swatch();
            set_value(colour_);
        });
    }
}

void TilePropertyColour::set_starting_value(const eng::Variant& v) {
    colour_ = v.type() == eng::VariantType::COLOR ? v.as_color() : eng::Color();
    showing_start_ = true;
    const float parts[3] = {colour_.r, colour_.g, colour_.b};
    const char* names[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i)
        if (auto* box = child<eng::SpinBox>(this, names[i]))
            box->set_value_no_signal(std::round(parts[i] * 255.0));
    showing_start_ = false;
    show_swatch();
    TilePropertyContainer::set_starting_value(v);
}

void TilePropertyColour::show_swatch() {
    if (eng::Node* swatch = get_node_or_null(eng::NodePath("Swatch"))) swatch->set("color", colour_);
}

// ---------------------------------------------------------------------------------------------
// Text

void TilePropertyString::bind(eng::ClassBuilder<TilePropertyString>& b) {
    b.signal("editing_start", &TilePropertyString::editing_start);
    b.signal("editing_finished", &TilePropertyString::editing_finished);
    b.method("open_menu", &TilePropertyString::open_menu);
    b.method("on_pressed", &TilePropertyString::on_pressed);
}

void TilePropertyString::_ready() {
    TilePropertyContainer::_ready();
    if (auto* b = child<eng::Button>(this, "Button")) b->pressed.connect(this, [this]() { open_menu(); });
    if (auto* b = child<eng::Button>(this, "TextPanel/Confirm"))
        b->pressed.connect(this, [this]() { on_pressed(); });
    if (eng::Node* panel = get_node_or_null(eng::NodePath("TextPanel"))) panel->set("visible", false);
}

void TilePropertyString::set_starting_value(const eng::Variant& v) {
    if (auto* edit = child<eng::LineEdit>(this, "TextPanel/TextEdit")) edit->set_text(v.as_string());
    if (eng::Node* shown = get_node_or_null(eng::NodePath("Value"))) shown->set("text", v.as_string());
    TilePropertyContainer::set_starting_value(v);
}

void TilePropertyString::open_menu() {
    editing_start.emit();
    if (eng::Node* panel = get_node_or_null(eng::NodePath("TextPanel"))) panel->set("visible", true);
}

void TilePropertyString::on_pressed() {
    std::string text;
    if (auto* edit = child<eng::LineEdit>(this, "TextPanel/TextEdit")) text = edit->get_text();
    Global* g = Global::get();
    const std::string clean = g ? g->sanitize_string(text) : text;
    if (eng::Node* shown = get_node_or_null(eng::NodePath("Value"))) shown->set("text", clean);
    // The value goes first, then editing_finished: whoever hears that editing is over finds the
    // new text already stored in the row and sent out.
    set_value(clean);
    editing_finished.emit();
    if (eng::Node* panel = get_node_or_null(eng::NodePath("TextPanel"))) panel->set("visible", false);
}

// ---------------------------------------------------------------------------------------------
// Scene reference

void TilePropertySceneRef::bind(eng::ClassBuilder<TilePropertySceneRef>& b) {
    b.signal("open_tile_menu", &TilePropertySceneRef::open_tile_menu);
    b.method("open_tile_selection_menu", &TilePropertySceneRef::open_tile_selection_menu);
}

const eng::Dictionary& TilePropertySceneRef::replace_scenes() {
    static const eng::Dictionary d{
        {"Scenes/Prefabs/Entities/Items/Coin", "Scenes/Prefabs/Entities/Items/SpinningCoin"}};
    return d;
}

std::string TilePropertySceneRef::scene_words(const std::string& path) {
    const std::string name = packaged_scene_name(path);
    if (name.empty()) return "EMPTY";
    // Without a slash find_last_of() gives npos, and npos + 1 wraps to 0, so the whole name is
    // used.
    const std::string base = name.substr(name.find_last_of('/') + 1);
    // CamelCase to snake case, then the underscores as spaces.
    std::string out;
    for (size_t i = 0; i < base.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(base[i]);
        if (std::isupper(c)) {
            // An underscore already gave a space, so "Coin_Red" becomes "coin red" with just one.
            // Each other capital after the first letter starts a word, so "HPBar" becomes "h p
            // bar".
            if (i > 0 && base[i - 1] != '_') out += ' ';
            out += char(std::tolower(c));
        } else {
            out += c == '_' ? ' ' : char(c);
        }
    }
    return out;
}

void TilePropertySceneRef::_ready() {
    TilePropertyContainer::_ready();
    if (auto* b = child<eng::Button>(this, "Button"))
        b->pressed.connect(this, [this]() { open_tile_selection_menu(); });
}

void TilePropertySceneRef::set_starting_value(const eng::Variant& v) {
    // Cleared first, so a value without a resource leaves scene empty and the label shows the
    // "EMPTY" key instead of an earlier scene.
    scene.clear();
    if (auto res = v.as_resource()) scene = packaged_scene_name(res->get_path());
    if (eng::Node* label = get_node_or_null(eng::NodePath("SceneName")))
        label->set("text", scene_words(scene));
    TilePropertyContainer::set_starting_value(v);
}

void TilePropertySceneRef::open_tile_selection_menu() {
    open_tile_menu.emit(this);
}

void TilePropertySceneRef::set_scene(EditorTileSelector* entry) {
    if (!entry) return;
    std::string path = packaged_scene_name(entry->entity_scene);
    const eng::Dictionary& swaps = replace_scenes();
    if (swaps.has(path)) path = swaps.get(path).as_string();
    scene = path;
    if (eng::Node* label = get_node_or_null(eng::NodePath("SceneName")))
        label->set("text", scene_words(scene));
    // The property receives the loaded scene, not its path. Reporting it also lets the menu close
    // again, through on_value_changed().
    set_value(eng::Variant(eng::PackedScene::load(path)));
}

// ---------------------------------------------------------------------------------------------
// Track path

void TilePropertyTrackPath::_ready() {
    TilePropertyContainer::_ready();
    if (auto* b = child<eng::Button>(this, "Button")) b->pressed.connect(this, [this]() { on_pressed(); });
}

void TilePropertyTrackPath::on_pressed() {
    eng::Node* track = editing_node.get();
    if (track) {
        if (track->has_property("editing")) track->set("editing", true);
        if (track->has_method("update_pieces")) track->call("update_pieces");
    }
    TileModifierMenu* menu = nullptr;
    for (eng::Node* n = get_parent(); n && !menu; n = n->get_parent())
        menu = dynamic_cast<TileModifierMenu*>(n);
    if (!menu) return;
    Global* g = Global::get();
    // The editor is held as an ObjectRef, since closed comes only 0.1 s after close() and the
    // editor may be gone by then. The handler is tied to the menu and captures nothing of this
    // row, which a quick reopening would already have freed.
    eng::ObjectRef<eng::Node> editor = g ? g->level_editor : eng::ObjectRef<eng::Node>();
    // After the menu's own closing (which sets IDLE), the editor waits for the track.
    menu->closed.connect(
        menu,
        [editor]() {
            // A null editor fails the cast and nothing happens. The connection is one-shot, so a
            // later ordinary close does not put the editor into TRACK_EDITING.
            if (auto* e = dynamic_cast<LevelEditor*>(editor.get()))
                e->current_state = LevelEditor::TRACK_EDITING;
        },
        eng::CONNECT_ONE_SHOT);
    menu->close();
}

}  // namespace kestrin
