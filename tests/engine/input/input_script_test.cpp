// Input scripts: the text format, its errors, and a headless run driven by one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/core/main_loop.h"
#include "engine/input/input_script.h"
#include "input_fixture.h"

namespace eng {
namespace {

class InputScriptTest : public test::InputFixture {};

// The sample mixes a full-line comment, a blank line, a trailing comment, a CRLF line end and
// frames out of order.
TEST_F(InputScriptTest, ParsesLinesCommentsAndStrengths) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.parse("# a run\n\n5: press jump_0   # hold\n2: press run_0 0.5\r\n5: release jump_0\n", "run.txt",
                        error))
        << error;
    ASSERT_EQ(s.commands().size(), 3u);
    // Sorted by frame, file order kept within a frame.
    EXPECT_EQ(s.commands()[0].action, "run_0");
    EXPECT_FLOAT_EQ(s.commands()[0].strength, 0.5f);
    // Frame 5 has a press and then a release. Were the sort to swap them, the action would stay
    // held after the run.
    EXPECT_TRUE(s.commands()[1].press);
    EXPECT_FALSE(s.commands()[2].press);
    // Comment and blank lines count too, so an error or command points at the line an editor
    // shows.
    EXPECT_EQ(s.commands()[2].line, 5);
    InputMap::get().add_action("run_0");
    // The check is against the input map as it is now: run_0 was added just above, jump_0 was not.
    EXPECT_EQ(s.unknown_actions(), (std::vector<std::string>{"jump_0"}));

    struct Case {
        const char* text;
        const char* message;
    };
    for (Case c : {Case{"x: press jump", "run.txt:1: bad frame number 'x'"},
                   Case{"1 press jump", "run.txt:1: expected 'FRAME:"},
                   Case{"\n\n3: hold jump", "run.txt:3: expected 'press ACTION'"},
                   Case{"3: press", "run.txt:1: expected"},
                   Case{"3: press jump 1.5", "strength '1.5'"},
                   Case{"3: release jump 1", "takes no strength"},
                   Case{"-3: press jump", "bad frame number '-3'"},
                   Case{"3: key press NoSuchKey", "run.txt:1: no key is named 'NoSuchKey'"},
                   Case{"3: key hold Z", "expected 'key press|release KEY'"},
                   Case{"3: pad press 21", "pad button '21' is not a number from 0 to 20"},
                   Case{"3: pad press 0 x", "pad device 'x'"},
                   Case{"3: mouse move 10", "expected 'mouse move X Y'"},
                   Case{"3: mouse move 10 nan", "is not two numbers"},
                   Case{"3: mouse press thumb", "no mouse button is named 'thumb'"}}) {
        InputScript bad;
        // Cleared so that the message of an earlier case cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(bad.parse(c.text, "run.txt", error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(InputScriptTest, DrivesAHeadlessRun) {
    // A node that jumps (counts) on every tick the action is just pressed, and runs while held.
    struct Player : Node {
        std::vector<uint64_t> jumps;
        int held_ticks = 0;
        // Switched on in the constructor, so the node takes part from the first tick after it is
        // added.
        Player() { set_physics_process(true); }
        void _physics_process(double) override {
            if (Input::get().is_action_just_pressed("jump_0")) jumps.push_back(get_tree()->get_physics_frames());
            if (Input::get().is_action_pressed("move_right_0")) ++held_ticks;
        }
    };
    InputMap::get().add_action("jump_0");
    InputMap::get().add_action("move_right_0");
    auto* p = new Player();
    tree->get_root()->add_child(p);

    // The process id keeps test runs going on at the same time from sharing one file.
    std::filesystem::path file = std::filesystem::temp_directory_path() / ("kestrin_script_" + std::to_string(::getpid()));
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the script loads it. Frame 12 releases and presses again, which has to count as a
    // second jump without a tick in between.
    std::ofstream(file) << "0: press move_right_0\n10: press jump_0\n12: release jump_0\n"
                           "12: press jump_0\n13: release jump_0\n20: release move_right_0\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.load_file(file.string(), error)) << error;
    std::filesystem::remove(file);
    // The file is gone now, so loading has to fail and name the path.
    EXPECT_FALSE(script.load_file(file.string(), error));
    EXPECT_NE(error.find(file.string()), std::string::npos);

    MainLoop loop(*tree);
    loop.poll = [&](uint64_t frame) {
        // The poll comes before the tick of its frame, so commands applied here are visible to
        // that same tick.
        script.apply(frame);
        return true;
    };
    loop.run_fixed(30);
    // Frame N runs tick N + 1: the press at frame 10 is seen by tick 11, the re-press at 12 by 13.
    EXPECT_EQ(p->jumps, (std::vector<uint64_t>{11, 13}));
    // Pressed at frame 0 and released at frame 20: ticks 1 to 20 see it held, and tick 21 already
    // sees it released.
    EXPECT_EQ(p->held_ticks, 20);
    EXPECT_TRUE(script.is_done());
    EXPECT_FALSE(Input::get().is_action_pressed("move_right_0"));
}

// Keys, pad buttons and the mouse arrive as a device's events: bindings press their actions,
// and the tree's nodes get the events with the mouse's point and held buttons.
TEST_F(InputScriptTest, SendsKeysPadButtonsAndTheMouseAsDeviceEvents) {
    struct Seen : Node {
        std::vector<std::string> events;
        Seen() { set_process_input(true); }
        std::vector<uint32_t> texts;
        void _input(const InputEvent& e) override {
            // Key events that carry a character are typed text. They are kept apart, and their
            // releases are dropped, so the events list holds just the keys, buttons and motion
            // sent as such.
            if (auto* k = dynamic_cast<const InputEventKey*>(&e); k && k->unicode) {
                if (k->pressed) texts.push_back(k->unicode);
                return;
            }
            std::string text = e.as_text() + (e.is_pressed() ? " down" : " up");
            // Motion replaces the generic text, while a mouse button below adds its position to
            // it.
            if (auto* m = dynamic_cast<const InputEventMouseMotion*>(&e))
                text = "motion " + std::to_string(int(m->position.x)) + "," + std::to_string(int(m->position.y)) +
                       " by " + std::to_string(int(m->relative.x)) + " mask " + std::to_string(m->button_mask);
            if (auto* b = dynamic_cast<const InputEventMouseButton*>(&e))
                text += " at " + std::to_string(int(b->position.x)) + "," + std::to_string(int(b->position.y));
            events.push_back(text);
        }
    };
    InputMap::get().add_action("pause");
    InputMap::get().action_add_event("pause", key(Key::ESCAPE));
    auto start = std::make_shared<InputEventJoypadButton>();
    start->button_index = JoyButton::START;
    // The script sends this button from pad 1, so the binding has to accept more than one
    // particular device.
    start->device = InputEvent::DEVICE_ALL;
    InputMap::get().add_action("ui_accept");
    InputMap::get().action_add_event("ui_accept", start);
    // Bound so that the typed Z further down would show up as a press of ui_accept if text were
    // treated like a key.
    InputMap::get().action_add_event("ui_accept", key(Key::Z));
    auto click = std::make_shared<InputEventMouseButton>();
    click->button_index = MouseButton::LEFT;
    InputMap::get().add_action("place");
    InputMap::get().action_add_event("place", click);
    auto* seen = new Seen();
    tree->get_root()->add_child(seen);

    InputScript script;
    std::string error;
    // Pad commands give the button first and then the device: button 6 on pad 1. The key name is
    // written once as Escape and once in lower case, and both must find the same key.
    ASSERT_TRUE(script.parse("0: key press Escape\n1: key release escape\n2: pad press 6 1\n"
                             "4: mouse move 100 50\n4: mouse press left\n5: mouse move 120 50\n"
                             "6: mouse release left\n6: pad release 6 1\n6: text Zé 1\n",
                             "devices.txt", error))
        << error;
    std::vector<std::string> pressed;
    // The tree is never stepped here: applying the commands must by itself change the action state
    // and deliver the events to the nodes.
    for (uint64_t frame = 0; frame < 7; ++frame) {
        script.apply(frame);
        std::string now;
        for (const char* a : {"pause", "ui_accept", "place"})
            if (Input::get().is_action_pressed(a)) now += std::string(now.empty() ? "" : "+") + a;
        pressed.push_back(now);
    }
    // One entry per frame. Frame 3 has no commands, so ui_accept stays held through it; frame 6
    // releases both the mouse and the pad button.
    EXPECT_EQ(pressed, (std::vector<std::string>{"pause", "", "ui_accept", "ui_accept", "ui_accept+place",
                                                 "ui_accept+place", ""}));
    // The pointer starts at 0, so the first move is by 100 and the second by 120 - 100 = 20. The
    // mask is 1 on the second because the left button went down in between, and the clicks carry
    // the point of the last move.
    EXPECT_EQ(seen->events, (std::vector<std::string>{
                                "Escape down", "Escape up", "Joypad Button 6 down", "motion 100,50 by 100 mask 0",
                                "Mouse Button 1 down at 100,50", "motion 120,50 by 20 mask 1",
                                "Mouse Button 1 up at 120,50", "Joypad Button 6 up"}));
    // Typed text carries its characters and presses no action (not even Z's ui_accept).
    ASSERT_EQ(seen->texts.size(), 4u);
    // The text runs to the end of the line, so the space and the 1 are typed as well and the 1 is
    // not read as a device. The é takes two bytes in UTF-8 but arrives as the single code point
    // 0xE9.
    EXPECT_EQ(seen->texts, (std::vector<uint32_t>{'Z', 0xE9, ' ', '1'}));
    // Key, pad, mouse and text commands name no action, so there is nothing to look up in the map.
    EXPECT_TRUE(script.unknown_actions().empty());
}

}  // namespace
}  // namespace eng
