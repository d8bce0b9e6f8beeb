/*
 * Implements the rows of the menus as nodes that redraw themselves from their state each frame.
 * SelectableRow::_process updates the cursor and the marquees and then calls row_step, where a
 * derived row polls the menu actions if it is selected, changes its state, emits its signal and
 * refreshes its child labels. The rows do not write settings themselves: they read stored values
 * at the start and report changes through signals. Child nodes are found by name, and a missing
 * one is skipped.
 */
#include "frontend/selectable_rows.h"

#include <algorithm>

#include "core/audio_manager.h"
#include "core/display_nodes.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/translation.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(SelectableRow)
ENG_REGISTER(SelectableOptionNode)
ENG_REGISTER(SelectableSliderNode)
ENG_REGISTER(SelectableOptionButton)
ENG_REGISTER(SelectableOptionLabel)
ENG_REGISTER(SelectableLabel)
ENG_REGISTER(DataDeletionNode)

void play_menu_move() {
    // Any stored value other than 1 keeps the menu quiet.
    if (Settings::get_int("audio", "extra_sfx") != 1) return;
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("menu_move");
}

// Text values are treated as translation keys, while other values are shown as they are, so a
// number such as 30 reads "30".
std::string menu_text(const Variant& v) { return v.is(VariantType::STRING) ? tr(v.as_string()) : v.to_string(); }

static bool just_pressed(const char* action) { return Input::get().is_action_just_pressed(action); }

// Left and right as a step of -1, 0 or +1 (left wins when both arrive in one frame).
static int horizontal_step() {
    if (just_pressed("ui_left")) return -1;
    if (just_pressed("ui_right")) return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------

void SelectableRow::bind(ClassBuilder<SelectableRow>& b) {
    b.property("selected", &SelectableRow::selected).storage = false;
    b.method("set_selected", &SelectableRow::set_selected);
}

// Processing is on from construction because a row does all its work in _process, whether or not
// it is selected.
SelectableRow::SelectableRow() { set_process(true); }

// Derived rows that override this have to call it, or their marquees keep following the focus.
// Containers added later are not picked up.
void SelectableRow::_ready() {
    // The row drives its marquees itself: they scroll with the selection, not with the focus.
    for (Node* n : find_children("*", "AutoScrollContainer", true, false)) {
        // The cast relies on the class filter given to find_children.
        static_cast<AutoScrollContainer*>(n)->auto_connect_focus = false;
        marquees_.emplace_back(n);
    }
}

// Looks up a named child once and remembers the outcome, since rows ask for their parts every
// frame. A hit is kept in parts_; a miss is kept in searched_, so a row without arrows does not
// search its subtree again and again. A part therefore has to exist before it is first asked for.
// A node of that name that is not a Control counts as a miss.
Control* SelectableRow::part(const std::string& name) const {
    if (Control* known = parts_[name].get()) return known;
    bool& searched = searched_[name];
    if (searched) return nullptr;
    searched = true;
    auto* found = dynamic_cast<Control*>(find_child(name, true, false));
    parts_[name] = found;
    // A part that is freed later is looked for again.
    if (found) searched = false;
    return found;
}

// An arrow shows just when a step that way is possible. With three values, index 0 shows the right
// arrow, index 1 both and index 2 the left one; with no values both stay hidden.
void SelectableRow::show_arrows(int index, int count) {
    if (Control* left = part("LeftArrow")) left->set_visible(selected && index > 0);
    if (Control* right = part("RightArrow")) right->set_visible(selected && index < count - 1);
}

// Called every frame by the rows, so the label is written to just when the text differs. A row
// without that label is left alone.
void SelectableRow::set_text(const std::string& part_name, const std::string& text) {
    if (Label* l = label_part(part_name); l && l->get_text() != text) l->set_text(text);
}

void SelectableRow::_process(double delta) {
    // Stored before row_step, which takes no argument, so that derived rows can still read the
    // frame time.
    frame_delta_ = delta;
    if (Control* cursor = part("Cursor")) cursor->set_visible(selected);
    for (const ObjectRef<Node>& ref : marquees_)
        if (auto* marquee = static_cast<AutoScrollContainer*>(ref.get())) marquee->is_focused = selected;
    row_step();
}

// ---------------------------------------------------------------------------------------------

void SelectableOptionNode::bind(ClassBuilder<SelectableOptionNode>& b) {
    b.property("option_key", &SelectableOptionNode::option_key);
    b.property("title", &SelectableOptionNode::title);
    b.property("value_descs", &SelectableOptionNode::value_descs);
    b.property("values", &SelectableOptionNode::values);
    b.property("settings_category", &SelectableOptionNode::settings_category);
    b.property("selected_index", &SelectableOptionNode::selected_index).storage = false;
    b.signal("value_changed", &SelectableOptionNode::value_changed, {"new_value"});
    b.method("update_starting_values", &SelectableOptionNode::update_starting_values);
}

void SelectableOptionNode::_ready() {
    SelectableRow::_ready();
    start(load_after_a_frame());
}

Task SelectableOptionNode::load_after_a_frame() {
    // Other nodes of the screen may still fill the settings during this frame.
    co_await next_frame();
    update_starting_values();
}

// Stored text is matched against the values, but a stored number is an index even if the values
// are numbers themselves: with values 30, 60 and 120, a stored 1 selects 60. No value_changed is
// emitted, so loading is not taken for a choice by the player.
void SelectableOptionNode::update_starting_values() {
    Variant stored = Settings::get_value(settings_category, option_key);
    // Without a stored value the current index stays. The test for empty values also protects the
    // clamp below, whose upper bound would be -1.
    if (stored.is_nil() || values.empty()) return;
    if (stored.is(VariantType::STRING)) {
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].is(VariantType::STRING) && values[i].as_string() == stored.as_string()) {
                selected_index = int(i);
                return;
            }
        // Text that matches none of the values leaves the index unchanged.
        return;
    }
    if (!stored.is_num() && !stored.is(VariantType::BOOL)) return;
    // An index from a newer or edited file still has to name one of the values.
    selected_index = int(std::clamp<int64_t>(stored.as_int(), 0, int64_t(values.size()) - 1));
}

void SelectableOptionNode::row_step() {
    int count = int(values.size());
    if (selected && count > 0) {
        if (int step = horizontal_step()) {
            // The sound answers each press, also at the ends of the list, while the signal below
            // needs a real change of index.
            play_menu_move();
            int next = std::clamp(selected_index + step, 0, count - 1);
            if (next != selected_index) {
                selected_index = next;
                // Listeners receive the index, not the value behind it.
                value_changed.emit(selected_index);
            }
        }
    }
    set_text("Title", tr(title) + ":");
    // selected_index is an exposed property and may be set from outside, so it is clamped again
    // before it is used as an index.
    if (count > 0) set_text("Value", menu_text(values[size_t(std::clamp(selected_index, 0, count - 1))]));
    show_arrows(selected_index, count);
}

// ---------------------------------------------------------------------------------------------

void SelectableSliderNode::bind(ClassBuilder<SelectableSliderNode>& b) {
    b.property("option_key", &SelectableSliderNode::option_key);
    b.property("title", &SelectableSliderNode::title);
    b.property("selected_index", &SelectableSliderNode::selected_index).storage = false;
    b.signal("value_changed", &SelectableSliderNode::value_changed, {"new_value"});
    b.method("update_starting_values", &SelectableSliderNode::update_starting_values);
}

void SelectableSliderNode::_ready() {
    SelectableRow::_ready();
    update_starting_values();
}

void SelectableSliderNode::update_starting_values() {
    Variant stored = Settings::get_value("audio", option_key);
    // A stored value that is not a number leaves the slider where it is; a number outside the
    // track is moved to the nearest end.
    if (stored.is_num()) selected_index = int(std::clamp<int64_t>(stored.as_int(), 0, MAX));
}

// Draws the track as MAX + 1 cells with the knob at selected_index. A selected slider at 2 begins
// "◄├--┼". An arrow that does not apply is replaced by a space, so the number of characters stays
// the same.
std::string SelectableSliderNode::track_text() const {
    std::string s = selected && selected_index > 0 ? "◄" : " ";
    s += "├";
    for (int i = 0; i <= MAX; ++i) s += i == selected_index ? "┼" : "-";
    s += "┤";
    s += selected && selected_index < MAX ? "►" : " ";
    return s;
}

void SelectableSliderNode::row_step() {
    if (selected) {
        if (int step = horizontal_step()) {
            // The slider's own sound answers every press, also at the ends.
            if (Node* sfx = find_child("SFX", true, false); sfx && sfx->has_method("play")) sfx->call("play");
            int next = std::clamp(selected_index + step, 0, MAX);
            if (next != selected_index) {
                selected_index = next;
                // At either end the clamp gives the old index back, so the press is heard but no
                // change is reported.
                value_changed.emit(selected_index);
            }
        }
    }
    set_text("Title", tr(title) + ":");
    set_text("Value", track_text());
}

// ---------------------------------------------------------------------------------------------

void SelectableOptionButton::bind(ClassBuilder<SelectableOptionButton>& b) {
    b.property("title", &SelectableOptionButton::title);
    b.property("press_sfx", &SelectableOptionButton::press_sfx);
    b.property("selected_index", &SelectableOptionButton::selected_index).storage = false;
    b.signal("button_pressed", &SelectableOptionButton::button_pressed);
    b.method("set_title", &SelectableOptionButton::set_title);
}

void SelectableOptionButton::row_step() {
    if (selected && just_pressed("ui_accept")) {
        // The signal goes out first and the sound follows a frame later, after the handlers have
        // run.
        button_pressed.emit();
        if (!press_sfx.empty()) start(sound_next_frame(press_sfx));
    }
    set_text("Title", tr(title));
}

// The name is taken by value because the coroutine outlives the call; a reference to the row's
// press_sfx could dangle if a handler frees the row during the wait.
Task SelectableOptionButton::sound_next_frame(std::string sfx) {
    // A frame later, so a handler that changes screens has put its own camera in place.
    co_await next_frame();
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx(sfx);
}

// ---------------------------------------------------------------------------------------------

void SelectableOptionLabel::bind(ClassBuilder<SelectableOptionLabel>& b) {
    b.property("title", &SelectableOptionLabel::title);
    b.property("values", &SelectableOptionLabel::values);
    b.property("add_colon", &SelectableOptionLabel::add_colon);
    b.property("selected_index", &SelectableOptionLabel::selected_index).storage = false;
    b.signal("value_changed", &SelectableOptionLabel::value_changed, {"new_value"});
}

void SelectableOptionLabel::row_step() {
    int count = int(values.size());
    if (selected && count > 0) {
        // A step of 0 still passes through the clamp, so a selected row whose index was set too
        // high corrects it without a key press: index 5 with three values becomes 2 and is
        // reported through value_changed.
        int next = std::clamp(selected_index + horizontal_step(), 0, count - 1);
        if (next != selected_index) {
            selected_index = next;
            value_changed.emit(selected_index);
        }
    }
    set_text("Title", tr(title) + (add_colon ? ":" : ""));
    if (count > 0) set_text("Value", menu_text(values[size_t(std::clamp(selected_index, 0, count - 1))]));
    show_arrows(selected_index, count);
}

// ---------------------------------------------------------------------------------------------

void SelectableLabel::bind(ClassBuilder<SelectableLabel>& b) {
    b.signal("pressed", &SelectableLabel::pressed);
    b.method("toggle_process", &SelectableLabel::toggle_process);
}

// Whether the label reacts at all is decided by processing being on, and this sets the starting
// state from the focus at this moment.
void SelectableLabel::_ready() { set_process(has_focus()); }

void SelectableLabel::_process(double) {
    // No focus or selection is checked here, so while processing is on each confirm press emits
    // the signal.
    if (just_pressed("ui_accept")) pressed.emit();
}

// ---------------------------------------------------------------------------------------------

void DataDeletionNode::bind(ClassBuilder<DataDeletionNode>& b) {
    b.property("title", &DataDeletionNode::title);
    b.property("campaigns", &DataDeletionNode::campaigns);
    b.property("extra_confirm", &DataDeletionNode::extra_confirm);
    b.property("selected_index", &DataDeletionNode::selected_index).storage = false;
    b.property("confirming", &DataDeletionNode::confirming).storage = false;
    b.property("confirm_2", &DataDeletionNode::confirm_2).storage = false;
    b.signal("deleted", &DataDeletionNode::deleted, {"campaign"});
}

// Asks for confirmation before reporting a deletion. Without extra_confirm the first confirm sets
// confirming and the second emits deleted; with it the second sets confirm_2 and the third emits.
// The row itself removes no data: it names the chosen campaign in the signal and leaves the rest
// to the listener.
void DataDeletionNode::row_step() {
    int count = int(campaigns.size());
    if (!selected) {
        // Leaving the row withdraws a half-given confirmation, so coming back starts again from
        // the first question.
        confirming = false;
        confirm_2 = false;
    } else {
        if (int step = horizontal_step()) {
            // Any left or right press also starts over, even at the end of the list, so a
            // confirmation given for one campaign cannot carry over to another. This runs before
            // the confirm check, so a confirm in the same frame counts as the first one for the
            // new campaign.
            confirming = false;
            confirm_2 = false;
            play_menu_move();
            if (count > 0) selected_index = std::clamp(selected_index + step, 0, count - 1);
        }
        if (just_pressed("ui_accept") && count > 0) {
            if (!confirming && !confirm_2) {
                confirming = true;
            } else if (extra_confirm && !confirm_2) {
                confirm_2 = true;
            } else {
                if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("cannon");
                // Both flags are cleared before the signal, so a handler finds the row at rest and
                // the next confirm press begins a new round.
                confirming = false;
                confirm_2 = false;
                deleted.emit(campaigns[size_t(std::clamp(selected_index, 0, count - 1))].to_string());
            }
        }
    }
    set_text("Title", tr(title) + ":");
    if (Label* value = label_part("Value")) {
        std::string text;
        Color colour(1, 1, 1, 1);
        // Tested first because confirming is still true while the second question is shown.
        if (confirm_2) {
            text = tr("DELETION_CONFIRM_2");
            colour = Color(1, 0, 0, 1);
        } else if (confirming) {
            text = tr("DELETION_CONFIRM");
            colour = Color(1, 0, 0, 1);
        } else if (count > 0) {
            text = menu_text(campaigns[size_t(std::clamp(selected_index, 0, count - 1))]);
        }
        if (value->get_text() != text) value->set_text(text);
        // Set on every frame, so the text returns to white as soon as the questions are over.
        value->add_theme_color_override("font_color", colour);
    }
    show_arrows(selected_index, count);
}

}  // namespace kestrin
