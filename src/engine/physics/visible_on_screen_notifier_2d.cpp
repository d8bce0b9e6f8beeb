/*
 * Reports view changes through signals: a PhysicsSpace found on tree entry holds this node as a
 * notifier until tree exit, and set_on_screen turns state changes into signals.
 */
#include "engine/physics/visible_on_screen_notifier_2d.h"

#include "engine/physics/physics_space.h"

namespace eng {

ENG_REGISTER(VisibleOnScreenNotifier2D)

void VisibleOnScreenNotifier2D::bind(ClassBuilder<VisibleOnScreenNotifier2D>& b) {
    b.property("rect", &VisibleOnScreenNotifier2D::rect);
    b.signal("screen_entered", &VisibleOnScreenNotifier2D::screen_entered);
    b.signal("screen_exited", &VisibleOnScreenNotifier2D::screen_exited);
    b.method("is_on_screen", &VisibleOnScreenNotifier2D::is_on_screen);
}

void VisibleOnScreenNotifier2D::set_on_screen(bool on) {
    if (on == on_screen_) return;
    // Stored before emitting, so handlers that call is_on_screen() see the new state.
    on_screen_ = on;
    (on ? screen_entered : screen_exited).emit();
}

void VisibleOnScreenNotifier2D::_enter_tree() {
    space_ = PhysicsSpace::for_tree(get_tree());
    if (space_) space_->add_notifier(this);
}

void VisibleOnScreenNotifier2D::_exit_tree() {
    // Cleared directly, so leaving the tree emits no screen_exited.
    on_screen_ = false;
    if (space_) space_->remove_notifier(this);
    space_ = nullptr;
}

}  // namespace eng
