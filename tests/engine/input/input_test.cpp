// Action state: just pressed and just released per frame and per tick, strengths and
// deadzones, injected presses, run-time rebinding, joypads and rumble.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "input_fixture.h"

namespace eng {
namespace {

// Records what the action looks like in every tick and frame.
class Probe : public Node {
public:
    std::string action = "jump";
    std::string log;
    Probe() {
        set_physics_process(true);
        set_process(true);
    }
    void _physics_process(double) override { log += mark('t'); }
    void _process(double) override { log += mark('f'); }

private:
    std::string mark(char where) const {
        auto& in = Input::get();
        std::string s(1, where);
        if (in.is_action_just_pressed(action)) s += "P";
        if (in.is_action_just_released(action)) s += "R";
        if (in.is_action_pressed(action)) s += "*";
        return s + " ";
    }
};

class InputTest : public test::InputFixture {
protected:
    Probe* probe = nullptr;
    void SetUp() override {
        InputFixture::SetUp();
        InputMap::get().add_action("jump");
        InputMap::get().action_add_event("jump", key(Key::Z));
        probe = new Probe();
        tree->get_root()->add_child(probe);
    }
    // One frame with `ticks` physics ticks before it.
    void frame(int ticks) {
        for (int i = 0; i < ticks; ++i) tree->physics_step();
        tree->process_step(1.0 / 60);
    }
};

TEST_F(InputTest, JustPressedOncePerFrameAndOncePerTick) {
    send_key(Key::Z, true);
    frame(2);  // a slow frame: two ticks
    EXPECT_EQ(probe->log, "tP* t* fP* ");
    probe->log.clear();
    frame(0);  // a fast frame without a tick
    EXPECT_EQ(probe->log, "f* ");
    probe->log.clear();
    send_key(Key::Z, false);
    frame(0);
    frame(1);  // the tick after a release between frames still sees it, once
    frame(1);
    EXPECT_EQ(probe->log, "fR tR f t f ");
    // A tap inside one frame shows both edges to the frame and to its tick.
    probe->log.clear();
    send_key(Key::Z, true);
    send_key(Key::Z, false);
    frame(1);
    EXPECT_EQ(probe->log, "tPR fPR ");
}

TEST_F(InputTest, InjectedPressesCountFromWhereTheyAreMade) {
    // Pressed from code inside a tick: the rest of that tick and the next frame see it.
    struct Presser : Node {
        int tick = 0;
        Presser() { set_physics_process(true); }
        void _physics_process(double) override {
            if (++tick == 2) Input::get().action_press("jump", 0.6f);
        }
    };
    // The presser runs before the probe (tree order), so the probe sees the press in tick 2.
    tree->get_root()->move_child(tree->get_root()->add_child(new Presser()), 0);
    frame(1);
    frame(1);
    frame(1);
    EXPECT_EQ(probe->log, "t f tP* fP* t* f* ");
    EXPECT_FLOAT_EQ(Input::get().get_action_strength("jump"), 0.6f);
    // An injected action event works like a press from code; a release ends it.
    probe->log.clear();
    InputEventAction release;
    release.action = "jump";
    release.pressed = false;
    Input::get().parse_input_event(release);
    frame(1);
    EXPECT_EQ(probe->log, "tR fR ");
    EXPECT_FALSE(Input::get().is_action_pressed("jump"));
    // Unknown actions are refused with their name.
    std::string logged;
    auto old = set_log_sink([&](LogLevel, const std::string& m) { logged += m; });
    Input::get().action_press("jmup");
    set_log_sink(old);
    EXPECT_NE(logged.find("jmup"), std::string::npos);
}

TEST_F(InputTest, AxisPastTheDeadzoneCountsAsPressed) {
    auto& map = InputMap::get();
    map.add_action("left", 0.5f);
    map.add_action("right", 0.5f);
    auto axis = [](float v) {
        auto e = std::make_shared<InputEventJoypadMotion>();
        e->device = InputEvent::DEVICE_ALL;
        e->axis = JoyAxis::LEFT_X;
        e->axis_value = v;
        return e;
    };
    map.action_add_event("left", axis(-1));
    map.action_add_event("right", axis(1));
    struct Case {
        float value;
        bool left, right;
        float left_strength, left_raw;
    };
    for (Case c : {Case{-0.3f, false, false, 0.0f, 0.3f}, Case{-0.75f, true, false, 0.5f, 0.75f},
                   Case{-1.0f, true, false, 1.0f, 1.0f}, Case{0.8f, false, true, 0.0f, 0.0f},
                   Case{0.0f, false, false, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.value);
        InputEventJoypadMotion m;
        m.device = 1;
        m.axis = JoyAxis::LEFT_X;
        m.axis_value = c.value;
        Input::get().parse_input_event(m);
        EXPECT_EQ(Input::get().is_action_pressed("left"), c.left);
        EXPECT_EQ(Input::get().is_action_pressed("right"), c.right);
        EXPECT_NEAR(Input::get().get_action_strength("left"), c.left_strength, 1e-6);
        EXPECT_NEAR(Input::get().get_action_raw_strength("left"), c.left_raw, 1e-6);
        EXPECT_FLOAT_EQ(Input::get().get_joy_axis(1, JoyAxis::LEFT_X), c.value);
    }
    // The other axis of the stick leaves these actions alone.
    InputEventJoypadMotion y;
    y.device = 1;
    y.axis = JoyAxis::LEFT_Y;
    y.axis_value = -1.0f;
    Input::get().parse_input_event(y);
    EXPECT_FALSE(Input::get().is_action_pressed("left"));
}

TEST_F(InputTest, VectorHasACircularDeadzone) {
    auto& map = InputMap::get();
    for (const char* a : {"l", "r", "u", "d"}) map.add_action(a, 0.2f);
    auto bind = [&](const char* a, JoyAxis ax, float dir) {
        auto e = std::make_shared<InputEventJoypadMotion>();
        e->device = InputEvent::DEVICE_ALL;
        e->axis = ax;
        e->axis_value = dir;
        map.action_add_event(a, e);
    };
    bind("l", JoyAxis::LEFT_X, -1);
    bind("r", JoyAxis::LEFT_X, 1);
    bind("u", JoyAxis::LEFT_Y, -1);
    bind("d", JoyAxis::LEFT_Y, 1);
    auto move = [](float x, float y) {
        for (auto [ax, v] : {std::pair{JoyAxis::LEFT_X, x}, std::pair{JoyAxis::LEFT_Y, y}}) {
            InputEventJoypadMotion m;
            m.axis = ax;
            m.axis_value = v;
            Input::get().parse_input_event(m);
        }
    };
    move(0.1f, 0.1f);  // inside the deadzone: nothing
    EXPECT_EQ(Input::get().get_vector("l", "r", "u", "d"), Vector2());
    move(0.6f, 0.0f);  // (0.6 - 0.2) / 0.8 = 0.5
    Vector2 v = Input::get().get_vector("l", "r", "u", "d");
    EXPECT_NEAR(v.x, 0.5, 1e-6);
    EXPECT_NEAR(v.y, 0.0, 1e-6);
    move(-1.0f, 1.0f);  // a corner is cut to length 1
    v = Input::get().get_vector("l", "r", "u", "d");
    EXPECT_NEAR(v.length(), 1.0, 1e-6);
    EXPECT_NEAR(v.x, -std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(Input::get().get_axis("l", "r"), -1.0, 1e-6);
}

TEST_F(InputTest, RebindingTakesEffectAtOnce) {
    auto& map = InputMap::get();
    send_key(Key::Z, true);
    EXPECT_TRUE(Input::get().is_action_pressed("jump"));
    frame(1);
    probe->log.clear();
    // Z is held while the action moves to X: it lets go at once, as a release.
    map.action_set_events("jump", {key(Key::X)});
    EXPECT_FALSE(Input::get().is_action_pressed("jump"));
    frame(1);
    EXPECT_EQ(probe->log, "tR fR ");
    send_key(Key::Z, false);
    send_key(Key::Z, true);
    EXPECT_FALSE(Input::get().is_action_pressed("jump"));
    send_key(Key::X, true);
    EXPECT_TRUE(Input::get().is_action_pressed("jump"));
    send_key(Key::X, false);
    // A key already held when it is bound presses the action at once.
    map.action_add_event("jump", key(Key::Z));
    EXPECT_TRUE(Input::get().is_action_pressed("jump"));
    EXPECT_EQ(map.action_get_events("jump").size(), 2u);
    // A binding is not added twice; erasing finds it by its control.
    map.action_add_event("jump", key(Key::Z));
    EXPECT_EQ(map.action_get_events("jump").size(), 2u);
    map.action_erase_event("jump", *key(Key::Z));
    EXPECT_FALSE(Input::get().is_action_pressed("jump"));
    ASSERT_EQ(map.action_get_events("jump").size(), 1u);
    EXPECT_EQ(map.action_get_events("jump")[0]->as_text(), "X");
}

TEST_F(InputTest, OneActionManyControls) {
    auto& map = InputMap::get();
    // Key echoes do not count as presses of the action.
    InputEventKey echo;
    echo.keycode = Key::Z;
    echo.pressed = true;
    echo.echo = true;
    EXPECT_FALSE(echo.is_action_pressed("jump"));
    EXPECT_TRUE(echo.is_action_pressed("jump", true));
    auto button = std::make_shared<InputEventJoypadButton>();
    button->device = InputEvent::DEVICE_ALL;
    button->button_index = JoyButton::A;
    map.action_add_event("jump", button);
    send_key(Key::Z, true);
    InputEventJoypadButton a;
    a.device = 0;
    a.button_index = JoyButton::A;
    a.pressed = true;
    Input::get().parse_input_event(a);
    send_key(Key::Z, false);
    EXPECT_TRUE(Input::get().is_action_pressed("jump"));  // the pad still holds it
    a.pressed = false;
    Input::get().parse_input_event(a);
    EXPECT_FALSE(Input::get().is_action_pressed("jump"));
    // A binding for one device ignores the others.
    map.action_erase_events("jump");
    button->device = 1;
    map.action_add_event("jump", button);
    a.pressed = true;
    Input::get().parse_input_event(a);
    EXPECT_FALSE(Input::get().is_action_pressed("jump"));
    a.device = 1;
    Input::get().parse_input_event(a);
    EXPECT_TRUE(Input::get().is_action_pressed("jump"));
}

TEST_F(InputTest, JoypadsNamesDisconnectAndRumble) {
    auto& in = Input::get();
    std::vector<std::pair<int, bool>> changes;
    in.joy_connection_changed.connect([&](int d, bool c) { changes.push_back({d, c}); });
    in.joy_connected(0, "PLAYSTATION(R)3 Controller");
    in.joy_connected(1, "uinput-fpc");
    EXPECT_EQ(in.get_connected_joypads(), (std::vector<int>{0, 1}));
    EXPECT_EQ(in.get_joy_name(0), "PLAYSTATION(R)3 Controller");
    auto button = std::make_shared<InputEventJoypadButton>();
    button->device = InputEvent::DEVICE_ALL;
    button->button_index = JoyButton::START;
    InputMap::get().action_add_event("jump", button);
    InputEventJoypadButton start;
    start.device = 0;
    start.button_index = JoyButton::START;
    start.pressed = true;
    in.parse_input_event(start);
    EXPECT_TRUE(in.is_joy_button_pressed(0, JoyButton::START));
    in.joy_disconnected(0);  // what it held is let go
    EXPECT_FALSE(in.is_action_pressed("jump"));
    EXPECT_FALSE(in.is_joy_button_pressed(0, JoyButton::START));
    EXPECT_EQ(in.get_connected_joypads(), (std::vector<int>{1}));
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {0, false}}));

    struct Rumble {
        int device;
        float weak, strong;
        double duration;
    };
    std::vector<Rumble> sent;
    in.set_rumble_handler([&](int d, float w, float s, double t) { sent.push_back({d, w, s, t}); });
    in.start_joy_vibration(1, 0.25f, 2.0f, 0.5);
    EXPECT_EQ(in.get_joy_vibration_strength(1), Vector2(0.25, 1.0));
    in.stop_joy_vibration(1);
    in.set_rumble_handler(nullptr);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FLOAT_EQ(sent[0].strong, 1.0f);  // clamped
    EXPECT_DOUBLE_EQ(sent[0].duration, 0.5);
    EXPECT_FLOAT_EQ(sent[1].weak + sent[1].strong, 0.0f);
    // Desktop has no handheld vibration: the request is only counted.
    uint64_t before = in.get_handheld_vibration_requests();
    in.vibrate_handheld(3, 0.5f);
    EXPECT_EQ(in.get_handheld_vibration_requests(), before + 1);
    in.joy_disconnected(1);
}

TEST_F(InputTest, EventsReachTheTreeNodes) {
    struct Listener : Node {
        std::vector<std::string> seen;
        Listener() { set_process_input(true); }
        void _input(const InputEvent& e) override {
            if (e.is_action_pressed("jump")) seen.push_back("jump");
            if (auto* k = dynamic_cast<const InputEventKey*>(&e)) seen.push_back(key_to_string(k->keycode));
        }
    };
    auto* l = new Listener();
    tree->get_root()->add_child(l);
    send_key(Key::Z, true);
    send_key(Key::ESCAPE, true);
    EXPECT_EQ(l->seen, (std::vector<std::string>{"jump", "Z", "Escape"}));

    // A node that turns Escape into a joypad press while handling it: the press counts at
    // once, and the other nodes see the joypad event after the key, not in the middle of it.
    struct Forwarder : Node {
        bool pad_held_during = false;
        Forwarder() { set_process_input(true); }
        void _input(const InputEvent& e) override {
            auto* k = dynamic_cast<const InputEventKey*>(&e);
            if (!k || k->keycode != Key::ESCAPE || !k->pressed) return;
            get_tree()->set_input_as_handled();
            InputEventJoypadButton b;
            b.button_index = JoyButton::B;
            b.pressed = true;
            Input::get().parse_input_event(b);
            pad_held_during = Input::get().is_joy_button_pressed(0, JoyButton::B);
        }
    };
    struct Recorder : Node {
        std::vector<std::string> seen;
        Recorder() { set_process_input(true); }
        void _input(const InputEvent& e) override { seen.push_back(e.as_text()); }
    };
    auto* rec = new Recorder();
    tree->get_root()->add_child(rec);
    auto* fwd = new Forwarder();
    tree->get_root()->add_child(fwd);  // last in the tree: it sees events first
    send_key(Key::ESCAPE, true);
    EXPECT_TRUE(fwd->pad_held_during);
    // The key was handled by the forwarder; the recorder only sees the joypad press.
    EXPECT_EQ(rec->seen, (std::vector<std::string>{"Joypad Button 1"}));
}

TEST(InputMapFile, LoadsBindingsAndNamesTheFaultyOne) {
    auto& map = InputMap::get();
    map.clear();
    Dictionary d;
    d.set("jump_0", Dictionary{{"deadzone", 0.3},
                               {"events", Array{Dictionary{{"type", "key"}, {"keycode", "z"}},
                                                Dictionary{{"type", "joypad_button"}, {"button", 0}}}}});
    d.set("move_left_0", Dictionary{{"events", Array{Dictionary{{"type", "joypad_motion"}, {"axis", 0}, {"value", -1.0}},
                                                     Dictionary{{"type", "key"}, {"physical_keycode", "Left"}}}}});
    std::string error;
    ASSERT_TRUE(map.load_from_dictionary(d, error)) << error;
    EXPECT_EQ(map.get_actions(), (std::vector<std::string>{"jump_0", "move_left_0"}));
    EXPECT_FLOAT_EQ(map.action_get_deadzone("jump_0"), 0.3f);
    auto evs = map.action_get_events("move_left_0");
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_TRUE(evs[0]->is_class("InputEventJoypadMotion"));
    // Written back and read again, the map is the same.
    Dictionary out = map.to_dictionary();
    map.clear();
    ASSERT_TRUE(map.load_from_dictionary(out, error)) << error;
    EXPECT_EQ(map.to_dictionary(), out);

    struct Case {
        Dictionary binding;
        std::string message;
    };
    for (const Case& c : {Case{Dictionary{{"type", "key"}, {"keycode", "Hyper"}}, "unknown key 'Hyper'"},
                          Case{Dictionary{{"type", "joypad_button"}, {"button", 99}}, "button 99"},
                          Case{Dictionary{{"type", "joypad_motion"}, {"axis", 1}}, "needs a direction"},
                          Case{Dictionary{{"type", "telepathy"}}, "telepathy"}}) {
        Dictionary bad;
        bad.set("pause", Dictionary{{"events", Array{c.binding}}});
        error.clear();
        EXPECT_FALSE(map.load_from_dictionary(bad, error));
        EXPECT_NE(error.find("'pause'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    map.clear();
}

TEST(KeyNames, RoundTripAndCommonNames) {
    for (Key k : {Key::Z, Key::KEY_1, Key::LEFT, Key::ESCAPE, Key::SPACE, Key::F11, Key::KP_5, Key::ENTER})
        EXPECT_EQ(string_to_key(key_to_string(k)), k) << key_to_string(k);
    EXPECT_EQ(key_to_string(Key::LEFT), "Left");
    EXPECT_EQ(key_to_string(Key::Z), "Z");
    EXPECT_EQ(string_to_key("escape"), Key::ESCAPE);
    EXPECT_EQ(string_to_key("nonsense"), Key::NONE);
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

TEST(InputAttach, TreeDestroyedFirstIsForgotten) {
    InputMap::get().clear();
    Input::get().reset();
    {
        SceneTree first;
        Input::get().attach(first);
    }
    // The next tree gets its own hook; the old one is not touched (it is gone).
    SceneTree second;
    int hooks_run = 0;
    second.add_frame_hook([&](double) { ++hooks_run; });
    Input::get().detach();
    Input::get().attach(second);
    InputMap::get().add_action("a");
    second.process_step(1.0 / 60);
    Input::get().action_press("a");  // between frames: the next frame sees it
    second.process_step(1.0 / 60);
    EXPECT_TRUE(Input::get().is_action_just_pressed("a"));
    EXPECT_EQ(hooks_run, 2);
    Input::get().detach();
    InputMap::get().clear();
    Input::get().reset();
}

}  // namespace
}  // namespace eng
