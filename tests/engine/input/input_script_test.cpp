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
    EXPECT_TRUE(s.commands()[1].press);
    EXPECT_FALSE(s.commands()[2].press);
    EXPECT_EQ(s.commands()[2].line, 5);
    InputMap::get().add_action("run_0");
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
                   Case{"-3: press jump", "bad frame number '-3'"}}) {
        InputScript bad;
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

    std::filesystem::path file = std::filesystem::temp_directory_path() / ("kestrin_script_" + std::to_string(::getpid()));
    std::ofstream(file) << "0: press move_right_0\n10: press jump_0\n12: release jump_0\n"
                           "12: press jump_0\n13: release jump_0\n20: release move_right_0\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.load_file(file.string(), error)) << error;
    std::filesystem::remove(file);
    EXPECT_FALSE(script.load_file(file.string(), error));
    EXPECT_NE(error.find(file.string()), std::string::npos);

    MainLoop loop(*tree);
    loop.poll = [&](uint64_t frame) {
        script.apply(frame);
        return true;
    };
    loop.run_fixed(30);
    // Frame N runs tick N + 1: the press at frame 10 is seen by tick 11, the re-press at 12 by 13.
    EXPECT_EQ(p->jumps, (std::vector<uint64_t>{11, 13}));
    EXPECT_EQ(p->held_ticks, 20);
    EXPECT_TRUE(script.is_done());
    EXPECT_FALSE(Input::get().is_action_pressed("move_right_0"));
}

}  // namespace
}  // namespace eng
