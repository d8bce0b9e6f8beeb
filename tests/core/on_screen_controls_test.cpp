/*
 * Loads the packaged controls scene, calls its button handlers directly and reads the outcome from
 * Input, as actions, as buttons of joypad 0 or as vibration requests. Visibility is worked out
 * during a frame, so that test changes the inputs first and steps afterwards. Input is one object
 * for the whole process, so TearDown unplugs the pads and resets it.
 */
#include <chrono>
#include <thread>

#include "core/on_screen_controls.h"
#include "core_fixture.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/packed_scene.h"

using namespace eng;
using kestrin::OnScreenControls;

class OscTest : public CoreFixture {
protected:
    void SetUp() override {
        // Registered before the scene exists, because the handlers press these actions by name.
        for (const char* a : {"ui_back", "run_0"}) InputMap::get().add_action(a);
        boot();
        auto scene = PackedScene::load("Scenes/Prefabs/OnScreenControls");
        ASSERT_TRUE(scene);
        osc = h.tree().get_root()->add_child(scene->instantiate_as<OnScreenControls>().release());
        ASSERT_NE(osc, nullptr);
    }
    void TearDown() override {
        for (int d : Input::get().get_connected_joypads()) Input::get().joy_disconnected(d);
        Input::get().reset();
    }
    Input& in = Input::get();
    OnScreenControls* osc = nullptr;
};

TEST_F(OscTest, RunLockHoldsRunWhileBOnlyPressesBack) {
    osc->on_run_lock_pressed();
    EXPECT_TRUE(in.is_action_pressed("run_0"));
    osc->on_b_pressed();
    osc->on_b_released();
    EXPECT_FALSE(in.is_action_pressed("ui_back"));
    EXPECT_TRUE(in.is_action_pressed("run_0"));  // the lock keeps it
    osc->on_b_pressed();
    // The lock is a toggle, so this second press releases it.
    osc->on_run_lock_pressed();  // unlocked while B is still down: run goes at once
    EXPECT_FALSE(in.is_action_pressed("run_0"));
    EXPECT_TRUE(in.is_action_pressed("ui_back"));
    // With the lock off, the sprite has to show its plain picture again.
    auto* lock = dynamic_cast<Sprite2D*>(osc->find_child("RunLockSprite", true, false));
    ASSERT_TRUE(lock && lock->get_texture());
    EXPECT_EQ(lock->get_texture()->get_path(), "Assets/Sprites/UI/OnScreenControls/RunLock.png");
}

TEST_F(OscTest, PadAndABecomeJoypadButtonsOfDeviceZero) {
    osc->on_west_pressed();
    osc->on_a_pressed();
    EXPECT_TRUE(in.is_joy_button_pressed(0, JoyButton::DPAD_LEFT));
    EXPECT_TRUE(in.is_joy_button_pressed(0, JoyButton::A));
    osc->on_west_released();
    EXPECT_FALSE(in.is_joy_button_pressed(0, JoyButton::DPAD_LEFT));
    auto* left = dynamic_cast<Sprite2D*>(osc->find_child("LeftSprite", true, false));
    EXPECT_EQ(left->get_texture()->get_path(), "Assets/Sprites/UI/OnScreenControls/Left.png");
}

// Shown only where a touch screen exists or a touch was seen; there the settings decide.
TEST_F(OscTest, VisibilityByTouchScreenSettingsJoypadsAndScreens) {
    // For visibility the rows show 0 as shown, 1 as hidden once a real pad is connected, and 2 as
    // hidden. The device "uinput-fpc" does not count as a pad. While should_show is false,
    // transition_visibility 1 hides the controls and 0 keeps them.
    struct Case {
        bool touch_screen, touched;
        int visibility, transition_visibility;
        bool should_show;
        const char* joypad;  // "" none
        bool visible;
    };
    const Case cases[] = {
        {false, false, 0, 1, true, "", false}, {false, true, 0, 1, true, "", true},
        {true, false, 0, 1, true, "", true},   {true, false, 2, 1, true, "", false},
        {true, false, 1, 1, true, "Pad Pro", false}, {true, false, 1, 1, true, "uinput-fpc", true},
        {true, false, 0, 1, false, "", false}, {true, false, 0, 0, false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // Forgets a touch seen in the row before, which would otherwise keep counting as a touch
        // screen.
        in.reset();
        in.set_touch_screen_present(c.touch_screen);
        if (c.touched) {
            InputEventScreenTouch finger;
            finger.pressed = true;
            in.parse_input_event(finger);
        }
        settings->set_setting("osc", "visibility", c.visibility);
        settings->set_setting("osc", "transition_visibility", c.transition_visibility);
        osc->should_show = c.should_show;
        if (*c.joypad) in.joy_connected(3, c.joypad);
        h.step(1);
        EXPECT_EQ(osc->is_visible(), c.visible);
        // Unplugged at once, or the next row would start with a pad.
        if (*c.joypad) in.joy_disconnected(3);
    }
    in.set_touch_screen_present(false);
}

TEST_F(OscTest, OneVibrationAtATimeAndNoneWhenOff) {
    uint64_t before = in.get_handheld_vibration_requests();
    osc->on_a_pressed();
    // The request is made on another thread, so the counter can be read only after the join.
    osc->vibration_thread.join();
    EXPECT_EQ(in.get_handheld_vibration_requests(), before + 1);
    settings->set_setting("osc", "haptic_feedback", 1);
    osc->on_a_pressed();
    // Joining needs a started thread, so the press starts one even with vibration off; it just
    // makes no request.
    osc->vibration_thread.join();
    EXPECT_EQ(in.get_handheld_vibration_requests(), before + 1);
}
