#include "engine/input/input_map.h"
#include "engine/platform/os.h"
#include "engine/scene/packed_scene.h"
#include "frontend/selectable_input_option.h"
#include "frontend/settings_category.h"
#include "frontend/settings_menu.h"
#include "menu_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

Ref<InputEvent> key(Key k) {
    auto e = std::make_shared<InputEventKey>();
    e->keycode = k;
    e->physical_keycode = k;
    e->device = InputEvent::DEVICE_ALL;
    return e;
}
Ref<InputEvent> button(JoyButton b) {
    auto e = std::make_shared<InputEventJoypadButton>();
    e->button_index = b;
    e->device = InputEvent::DEVICE_ALL;
    return e;
}
Ref<InputEvent> axis(JoyAxis a, float v) {
    auto e = std::make_shared<InputEventJoypadMotion>();
    e->axis = a;
    e->axis_value = v;
    e->device = InputEvent::DEVICE_ALL;
    return e;
}
// The action's bindings as short texts, in order.
std::string bindings(const std::string& action) {
    std::string out;
    for (const Ref<InputEvent>& e : InputMap::get().action_get_events(action)) out += (out.empty() ? "" : " ") + e->as_text();
    return out;
}

class InputRows : public MenuWorld {
protected:
    void SetUp() override {
        MenuWorld::SetUp();
        auto scene = PackedScene::load("Scenes/Prefabs/UI/SettingsMenu");
        ASSERT_NE(scene, nullptr);
        menu = h.tree().get_root()->add_child(scene->instantiate_as<SettingsMenu>().release());
        h.step(2);
        menu->open();
        h.step(2);
        SelectableInputOption::rebinding_input = false;
    }
    // Goes to a page from the header and puts the cursor on its row `index`.
    SelectableInputOption* row_on(const std::string& page, int index) {
        while (menu->current_container()->get_name() != page) tap("ui_right");
        for (int i = 0; i <= index; ++i) tap("ui_down");
        return dynamic_cast<SelectableInputOption*>(menu->current_container()->row_at(index));
    }
    // A physical press of a device (down, then up a frame later), as the backend sends it.
    void press(const Ref<InputEvent>& e) {
        Ref<InputEvent> down = e->clone(), up = e->clone();
        if (auto* k = dynamic_cast<InputEventKey*>(down.get())) k->pressed = true;
        if (auto* b = dynamic_cast<InputEventJoypadButton*>(down.get())) b->pressed = true;
        if (auto* m = dynamic_cast<InputEventJoypadMotion*>(up.get())) m->axis_value = 0;
        Input::get().parse_input_event(*down);
        h.step(1);
        Input::get().parse_input_event(*up);
        h.step(1);
    }
    // Confirm on the row, wait out the settle time, send the press, wait for the release.
    void rebind(const Ref<InputEvent>& e) {
        tap("ui_accept");
        h.step(8);
        press(e);
        h.step(8);
    }
    // True when a visible message of the game's message column holds this text.
    bool warned(const std::string& text) const {
        for (Node* n : global->find_children("*", "Label", true, false))
            if (auto* l = dynamic_cast<Label*>(n); l->is_visible() && l->get_text().find(text) != std::string::npos)
                return true;
        return false;
    }
    SettingsMenu* menu = nullptr;
};

TEST_F(InputRows, RowsRebindThePlayersOwnActionsOrTheSharedOnes) {
    SelectableInputOption row;
    struct Case {
        const char* name;
        int player;
        const char* want;
    };
    for (const Case c : {Case{"jump", 0, "jump_0"}, Case{"move_left", 1, "move_left_1"}, Case{"ui_accept", 0, "ui_accept"},
                         Case{"pause", 2, "pause"}}) {
        row.player_idx = c.player;
        EXPECT_EQ(row.action_for(c.name), c.want);
    }
}

// Slot 1 of a single key is added after it; slot 0 replaces the first key in place and leaves
// the joypad bindings alone; a key already in the other slot changes places instead of being
// listed twice.
TEST_F(InputRows, KeyRebindingsAddReplaceAndSwap) {
    InputMap::get().action_set_events("jump_0", {key(Key::Z), button(JoyButton::A)});
    SelectableInputOption* jump = row_on("KeyboardControls", 0);
    ASSERT_NE(jump, nullptr);
    jump->update_starting_values();
    EXPECT_EQ(jump->get_node_as<Label>(NodePath("Value"))->get_text(), "(Z), --- ");

    tap("ui_right");
    rebind(key(Key::C));
    EXPECT_EQ(bindings("jump_0"), "Z Joypad Button 0 C");
    EXPECT_EQ(jump->get_node_as<Label>(NodePath("Value"))->get_text(), " Z ,(C)");

    tap("ui_left");
    rebind(key(Key::S));
    EXPECT_EQ(bindings("jump_0"), "S Joypad Button 0 C");

    rebind(key(Key::C));  // into slot 0, while slot 1 holds C already
    EXPECT_EQ(bindings("jump_0"), "C Joypad Button 0 S");
    EXPECT_TRUE(jump->can_remap);
    EXPECT_FALSE(SelectableInputOption::rebinding_input);
}

// Escape empties the chosen slot, unless the row may bind it (the pause row may).
TEST_F(InputRows, EscapeClearsASlotUnlessTheRowBindsIt) {
    InputMap::get().action_set_events("run_0", {key(Key::X), key(Key::V)});
    SelectableInputOption* run = row_on("KeyboardControls", 1);
    ASSERT_NE(run, nullptr);
    rebind(key(Key::ESCAPE));
    EXPECT_EQ(bindings("run_0"), "V");

    InputMap::get().action_set_events("pause", {key(Key::P)});
    SelectableInputOption* pause = dynamic_cast<SelectableInputOption*>(menu->current_container()->row_at(9));
    for (int i = 0; i < 8; ++i) tap("ui_down");
    ASSERT_TRUE(pause->selected);
    ASSERT_TRUE(pause->can_bind_escape);
    rebind(key(Key::ESCAPE));
    EXPECT_EQ(bindings("pause"), "Escape");
}

// While a row waits for its key, back neither closes the screen nor moves the cursor; a wait
// nobody answers ends with the row's timer and changes nothing.
TEST_F(InputRows, WaitingForAKeyHoldsTheScreenUntilItEnds) {
    std::string before = bindings("action_0");
    SelectableInputOption* row = row_on("KeyboardControls", 2);
    tap("ui_accept");
    h.step(8);
    ASSERT_TRUE(row->awaiting_input);
    EXPECT_EQ(row->get_node_as<Label>(NodePath("Value"))->get_text(), "PRESS ANY...");
    for (const char* action : {"ui_down", "ui_back"}) {
        Input::get().action_press(action);
        h.step(1);
        Input::get().action_release(action);
        h.step(1);
    }
    EXPECT_EQ(menu->current_container()->selected_index, 2);
    EXPECT_TRUE(menu->is_visible());
    row->cancel_remap();  // what the row's timer does when it runs out
    h.step(8);
    EXPECT_FALSE(row->awaiting_input);
    EXPECT_TRUE(menu->current_container()->can_input);
    EXPECT_EQ(bindings("action_0"), before);
    tap("ui_back");
    EXPECT_FALSE(menu->is_visible());
}

// Controller rows take buttons and sticks (a stick by its direction), name them in the style
// of the pad that spoke last, and go back to the shipped bindings on the reset action.
TEST_F(InputRows, ControllerRowsBindButtonsAndSticksAndNameThemByPad) {
    InputMap::get().action_set_events("move_left_0", {key(Key::LEFT), button(JoyButton::DPAD_LEFT)});
    SelectableInputOption* left = row_on("Controller", 3);
    ASSERT_NE(left, nullptr);
    left->update_starting_values();
    tap("ui_right");
    rebind(key(Key::A));  // a key is not for a controller row: still waiting
    EXPECT_TRUE(left->awaiting_input);
    press(axis(JoyAxis::LEFT_X, -0.9f));
    h.step(8);
    EXPECT_EQ(bindings("move_left_0"), "Left Joypad Button 13 Joypad Axis 0 -");
    EXPECT_EQ(left->get_event_name(left->input_events[1]), "LS Left");

    struct Case {
        const char* pad;
        const char* button_0;
        const char* trigger;
    };
    for (const Case c : {Case{"Sony PLAYSTATION(R)3 Controller", "✕", "L2"}, Case{"Nintendo Switch Pro", "B", "ZL"},
                         Case{"Xbox Wireless", "A", "LT"}}) {
        SCOPED_TRACE(c.pad);
        Input::get().joy_connected(0, c.pad);
        auto e = button(JoyButton::GUIDE);
        e->device = 0;
        press(e);
        EXPECT_EQ(left->get_event_name(button(JoyButton::A)), c.button_0);
        EXPECT_EQ(left->get_event_name(axis(JoyAxis::TRIGGER_LEFT, 1)), c.trigger);
        Input::get().joy_disconnected(0);
    }

    // Holding the page's reset area to the end puts the shipped pad bindings back.
    InputMap::get().action_set_events("move_left_0", {key(Key::LEFT), button(JoyButton::Y)});
    uint64_t now = 50000;
    os::set_ticks_source([&now] { return now; });
    menu->on_controller_reset_button_down();
    now += 3000;
    h.step(1);
    menu->on_controller_reset_button_up();
    os::set_ticks_source(nullptr);
    EXPECT_EQ(text_of(menu->current_container(), "ResetLabel"), "SUCCESSFULLY RESET BINDINGS!");
    EXPECT_EQ(bindings("move_left_0"), "Left Joypad Button 13 Joypad Axis 0 -");
}

// The reset's own controls (Delete, pad button 4) reset nothing outside the hold area: on any
// page they are ordinary presses, and button 4 can be bound like any other.
TEST_F(InputRows, OnlyTheHoldAreaResetsThePadBindings) {
    InputMap::get().action_set_events("move_left_0", {key(Key::LEFT), button(JoyButton::Y)});
    SelectableInputOption* left = row_on("Controller", 3);
    ASSERT_NE(left, nullptr);
    press(key(Key::DELETE));
    press(button(JoyButton::BACK));
    EXPECT_EQ(bindings("move_left_0"), "Left Joypad Button 3");
    rebind(button(JoyButton::BACK));
    EXPECT_EQ(bindings("move_left_0"), "Left Joypad Button 4");
}

// A key that another action of the same player has already is bound, with a warning naming that
// action; a menu row sharing a key with a game action says nothing.
TEST_F(InputRows, AKeyOnTwoActionsOfOnePlayerWarns) {
    InputMap::get().action_set_events("jump_0", {key(Key::Z)});
    InputMap::get().action_set_events("run_0", {key(Key::X)});
    SelectableInputOption* run = row_on("KeyboardControls", 1);
    ASSERT_NE(run, nullptr);
    rebind(key(Key::Z));
    EXPECT_EQ(bindings("run_0"), "Z");
    EXPECT_TRUE(warned("Z is also bound to jump_0"));
    rebind(key(Key::C));
    EXPECT_FALSE(warned("C is also bound"));
}

}  // namespace
}  // namespace kestrin::test
