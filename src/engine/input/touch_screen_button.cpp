/*
 * Turns touch and drag events into a held state, an optional input action and two signals. finger_
 * holds the index of the finger that owns the button, or -1 when none does, and both drawing and
 * event handling branch on it. Every change goes through press and release, which update the state
 * first, then the action, then emit the signal.
 */
#include "engine/input/touch_screen_button.h"

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(TouchScreenButton)

void TouchScreenButton::bind(ClassBuilder<TouchScreenButton>& b) {
    b.property("texture_normal", &TouchScreenButton::texture_normal, PropertyHint::RESOURCE_TYPE, "Texture2D");
    b.property("texture_pressed", &TouchScreenButton::texture_pressed, PropertyHint::RESOURCE_TYPE, "Texture2D");
    b.property("action", &TouchScreenButton::action);
    b.property("shape_rect", &TouchScreenButton::shape_rect);
    b.property("passby_press", &TouchScreenButton::passby_press);
    b.method("is_pressed", &TouchScreenButton::is_pressed);
    b.signal("pressed", &TouchScreenButton::pressed);
    b.signal("released", &TouchScreenButton::released);
}

TouchScreenButton::TouchScreenButton() { set_process_input(true); }

Ref<Texture2D> TouchScreenButton::get_current_texture() const {
    return is_pressed() && texture_pressed ? texture_pressed : texture_normal;
}

Rect2 TouchScreenButton::get_touch_area() const {
    // Both sides must be positive: a shape_rect of 20 by 0 counts as empty, and the texture
    // decides.
    if (shape_rect.size.x > 0 && shape_rect.size.y > 0) return shape_rect;
    if (texture_normal) return Rect2(Vector2(), texture_normal->get_size());
    return Rect2();
}

bool TouchScreenButton::inside(const Vector2& canvas_point) const {
    Rect2 area = get_touch_area();
    return area.size.x > 0 && area.size.y > 0 && area.has_point(to_local(canvas_point));
}

void TouchScreenButton::press(int finger) {
    finger_ = finger;
    if (!action.empty()) Input::get().action_press(action);
    pressed.emit();
}

void TouchScreenButton::release() {
    // Makes a call on a free button do nothing, so _exit_tree can call this unconditionally
    // without a stray released signal.
    if (finger_ < 0) return;
    // Cleared before the action and the signal, so a listener that asks is_pressed sees the button
    // already free.
    finger_ = -1;
    if (!action.empty()) Input::get().action_release(action);
    released.emit();
}

void TouchScreenButton::_input(const InputEvent& event) {
    // A hidden button takes no new touches but still lets go of the finger holding it.
    const bool can_press = is_visible_in_tree();
    if (auto* t = dynamic_cast<const InputEventScreenTouch*>(&event)) {
        if (t->pressed) {
            if (can_press && !is_pressed() && inside(t->position)) press(t->index);
        } else if (t->index == finger_) {
            release();
        }
    } else if (auto* d = dynamic_cast<const InputEventScreenDrag*>(&event)) {
        // Without passby_press drags are ignored, so a finger that slides off keeps holding the
        // button until it lifts.
        if (!passby_press) return;
        bool in = inside(d->position);
        if (can_press && !is_pressed() && in)
            press(d->index);
        else if (d->index == finger_ && !in)
            release();
    }
}

void TouchScreenButton::_exit_tree() { release(); }

void TouchScreenButton::_draw(Canvas& canvas) {
    if (Ref<Texture2D> tex = get_current_texture()) canvas.draw_texture(*tex, Vector2());
}

}  // namespace eng
