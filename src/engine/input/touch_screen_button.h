// TouchScreenButton: an on-screen button for touch screens. A finger that touches down inside
// its area presses it (signal `pressed`, and its action when set); lifting that finger, or the
// finger sliding out with passby_press, releases it (`released`). Other fingers are ignored
// while it is held. The area is `shape_rect` in local coordinates, or the normal texture's
// rectangle when that is empty; touch positions are taken in canvas coordinates (a button on an
// overlay layer without offset sees screen pixels).
//
// Drawing: get_current_texture() at the node's origin (the held texture while pressed, when
// there is one).
#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/io/texture.h"

namespace eng {

class TouchScreenButton : public Node2D {
    ENG_CLASS(TouchScreenButton, Node2D)
public:
    static void bind(ClassBuilder<TouchScreenButton>& b);
    TouchScreenButton();

    Signal<> pressed;
    Signal<> released;

    Ref<Texture2D> texture_normal;
    Ref<Texture2D> texture_pressed;
    // Action pressed while the button is held ("" for none).
    std::string action;
    // Touch area in local coordinates; empty: the normal texture's rectangle.
    Rect2 shape_rect;
    // A finger sliding onto the button presses it, sliding off releases it.
    bool passby_press = false;

    // Whether a finger holds the button.
    bool is_pressed() const { return finger_ >= 0; }
    // The texture to draw now.
    Ref<Texture2D> get_current_texture() const;
    void _draw(Canvas& canvas) override;
    // The touch area in local coordinates.
    Rect2 get_touch_area() const;

    // Takes touches and drags; leaving the tree lets go of a held button.
    void _input(const InputEvent& event) override;
    void _exit_tree() override;

private:
    int finger_ = -1;
    void press(int finger);
    void release();
    bool inside(const Vector2& canvas_point) const;
};

}  // namespace eng
