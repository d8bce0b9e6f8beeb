// VisibleOnScreenNotifier2D: tells when its rectangle starts or stops touching the view of the
// current camera. Checked at the end of every physics tick (see PhysicsSpace); the view comes
// from the provider the renderer installs (PhysicsSpace::set_view_provider) or, without one,
// from PhysicsSpace::set_view_rect. A hidden notifier counts as off screen.
#pragma once

#include "engine/core/node2d.h"

namespace eng {

class PhysicsSpace;

class VisibleOnScreenNotifier2D : public Node2D {
    ENG_CLASS(VisibleOnScreenNotifier2D, Node2D)
public:
    static void bind(ClassBuilder<VisibleOnScreenNotifier2D>& b);
    Signal<> screen_entered;
    Signal<> screen_exited;

    // The watched rectangle in the node's coordinates.
    Rect2 rect{-10, -10, 20, 20};
    // Whether the rectangle touched the view at the last tick.
    bool is_on_screen() const { return on_screen_; }
    // Called by the space when the state changes; emits the matching signal.
    void set_on_screen(bool on);

    // Registers with the tree's space / leaves it (and counts as off screen).
    void _enter_tree() override;
    void _exit_tree() override;

private:
    bool on_screen_ = false;
    PhysicsSpace* space_ = nullptr;
};

}  // namespace eng
