// TouchScreenButton: presses by touches inside its area, one finger at a time, with its action.
#include <gtest/gtest.h>

#include "engine/input/touch_screen_button.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "input_fixture.h"

namespace eng {
namespace {

// Fixture with one button at (100, 100), bound to "ui_back", with a blue normal and a red pressed
// texture. Touches go in through Input as real ones would, and log records the order of the
// button's signals.
class TouchTest : public test::InputFixture {
protected:
    TouchScreenButton* button = nullptr;
    std::string log;
    void SetUp() override {
        // This override replaces the base SetUp, so the base version has to be called by hand,
        // before tree is used below.
        InputFixture::SetUp();
        InputMap::get().add_action("ui_back");
        button = new TouchScreenButton();
        button->set_position(Vector2(100, 100));
        // With no shape_rect set, the 20x10 size is also the touch area: x from 100 to 119 and y
        // from 100 to 109.
        button->texture_normal = std::make_shared<Texture2D>(Image(20, 10, Image::rgba(0, 0, 255)));
        button->texture_pressed = std::make_shared<Texture2D>(Image(20, 10, Image::rgba(255, 0, 0)));
        button->action = "ui_back";
        button->pressed.connect([this] { log += "down "; });
        button->released.connect([this] { log += "up "; });
        tree->get_root()->add_child(button);
    }
    void touch(int finger, Vector2 at, bool pressed) {
        InputEventScreenTouch t;
        t.index = finger;
        t.position = at;
        t.pressed = pressed;
        Input::get().parse_input_event(t);
    }
};

TEST_F(TouchTest, TouchInsidePressesItsActionUntilThatFingerLifts) {
    touch(0, {99, 105}, true);  // just outside (the area is the 20x10 texture)
    EXPECT_EQ(log, "");
    // This finger never took the button, so its lift must not add an "up" to the log.
    touch(0, {99, 105}, false);
    // The last pixel inside: 100 + 20 - 1 = 119 and 100 + 10 - 1 = 109.
    touch(1, {119, 109}, true);
    EXPECT_TRUE(button->is_pressed());
    EXPECT_TRUE(Input::get().is_action_pressed("ui_back"));
    EXPECT_EQ(button->get_current_texture(), button->texture_pressed);
    touch(2, {105, 105}, true);  // a second finger changes nothing
    touch(2, {105, 105}, false);
    EXPECT_TRUE(button->is_pressed());
    touch(1, {0, 0}, false);  // lifting the holding finger anywhere releases
    EXPECT_FALSE(Input::get().is_action_pressed("ui_back"));
    EXPECT_EQ(button->get_current_texture(), button->texture_normal);
    EXPECT_EQ(log, "down up ");
}

TEST_F(TouchTest, ShapeRectPassbyAndLeavingTheTree) {
    // The rectangle is relative to the button, so it spans 90 to 110 on both axes. It counts
    // instead of the texture: (95, 95) lies outside the texture but presses below.
    button->shape_rect = Rect2(-10, -10, 20, 20);
    // Lets a finger that went down elsewhere press the button by sliding onto it. No touch-down is
    // sent before the drags.
    button->passby_press = true;
    auto drag = [](Vector2 at) {
        InputEventScreenDrag d;
        d.index = 0;
        d.position = at;
        Input::get().parse_input_event(d);
    };
    drag({85, 85});
    EXPECT_FALSE(button->is_pressed());
    drag({95, 95});  // slid onto the button
    EXPECT_TRUE(button->is_pressed());
    drag({115, 95});  // and off again
    EXPECT_FALSE(button->is_pressed());
    touch(3, {100, 100}, true);
    EXPECT_TRUE(Input::get().is_action_pressed("ui_back"));
    // A button that leaves the tree while held lets go of its action.
    auto owned = tree->get_root()->remove_child(button);
    EXPECT_FALSE(Input::get().is_action_pressed("ui_back"));
    // The first pair comes from sliding on and off, the second from finger 3 and the removal, so
    // leaving the tree emits released as well.
    EXPECT_EQ(log, "down up down up ");
}

TEST_F(TouchTest, HiddenButtonTakesNoTouches) {
    button->hide();
    touch(0, {105, 105}, true);
    EXPECT_FALSE(button->is_pressed());
    // Finger 0 is lifted before the button is shown again, so the next touch starts as a new
    // press.
    touch(0, {105, 105}, false);
    button->show();
    touch(0, {105, 105}, true);
    button->hide();  // hidden while held: the lift still releases it
    touch(0, {105, 105}, false);
    EXPECT_FALSE(Input::get().is_action_pressed("ui_back"));
    // One pair for two touches: the touch on the hidden button left no trace.
    EXPECT_EQ(log, "down up ");
}

TEST_F(TouchTest, DrawsTheTextureOfItsState) {
    auto* vp = tree->get_root()->add_child(new Viewport());
    vp->set_size({160, 120});
    // A second button at (10, 20) covers x 10 to 29 and y 20 to 29, so (15, 25) hits it and misses
    // the fixture's own button.
    auto* b = vp->add_child(new TouchScreenButton());
    b->set_position(Vector2(10, 20));
    b->texture_normal = button->texture_normal;
    b->texture_pressed = button->texture_pressed;
    Renderer::render_viewport(*vp);
    EXPECT_EQ(vp->get_picture().get(15, 25), Image::rgba(0, 0, 255));
    // Compared with the corner pixel, so the test needs no fixed background colour.
    EXPECT_EQ(vp->get_picture().get(5, 25), vp->get_picture().get(0, 0));  // outside: background
    touch(0, Vector2(15, 25), true);
    // The viewport is rendered again so that the picture can take up the pressed texture.
    Renderer::render_viewport(*vp);
    EXPECT_EQ(vp->get_picture().get(15, 25), Image::rgba(255, 0, 0));
}

}  // namespace
}  // namespace eng
