// Parallax2D: a layer that scrolls at a fraction of the camera's speed and repeats its
// children to fill the view. Its position is computed each time it is read:
//   position = scroll_offset + autoscrolled + screen_offset × (1 − scroll_scale)
// where screen_offset is the view's top-left corner in world coordinates (the camera's,
// unless ignore_camera_scroll). Along an axis with a repeat size R > 0, the position is moved
// by whole R so that it lies within R to the right of the view's edge, and the children are
// drawn again at ±1 … ±repeat_times × R.
#pragma once

#include <vector>

#include "engine/core/node2d.h"

namespace eng {

class Parallax2D : public Node2D {
    ENG_CLASS(Parallax2D, Node2D)
public:
    static void bind(ClassBuilder<Parallax2D>& b);
    Parallax2D();

    Vector2 scroll_scale{1.0, 1.0};
    Vector2 scroll_offset;
    Vector2 repeat_size;
    int repeat_times = 1;
    Vector2 autoscroll;        // pixels per second
    Vector2 screen_offset;     // used as the view's corner while ignore_camera_scroll
    bool ignore_camera_scroll = false;

    // The computed position (see above); the node's own position is not used.
    Vector2 get_parallax_position() const;
    Transform2D get_transform() const override;
    // Offsets (in the layer's coordinates) at which the children are drawn.
    std::vector<Vector2> get_repeat_offsets() const;
    // How far autoscroll has moved the layer (kept within the repeat size).
    Vector2 get_autoscroll_offset() const { return autoscrolled_; }

    void _ready() override;
    void _process(double delta) override;

private:
    Vector2 autoscrolled_;
    // The view's top-left corner used for scrolling.
    Vector2 view_corner() const;
};

}  // namespace eng
