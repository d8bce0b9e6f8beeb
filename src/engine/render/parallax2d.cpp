/*
 * Places a node so that it appears to scroll at its own rate against the camera, and lists the
 * offsets at which its content repeats. The position is computed from the view corner on each
 * request instead of being stored; only the autoscroll offset builds up, in _process.
 */
#include "engine/render/parallax2d.h"

#include <algorithm>

#include "engine/render/viewport.h"

namespace eng {

ENG_REGISTER(Parallax2D)

void Parallax2D::bind(ClassBuilder<Parallax2D>& b) {
    b.property("scroll_scale", &Parallax2D::scroll_scale);
    b.property("scroll_offset", &Parallax2D::scroll_offset);
    b.property("repeat_size", &Parallax2D::repeat_size);
    b.property("repeat_times", &Parallax2D::repeat_times, PropertyHint::RANGE, "0,32");
    b.property("autoscroll", &Parallax2D::autoscroll);
    b.property("screen_offset", &Parallax2D::screen_offset);
    b.property("ignore_camera_scroll", &Parallax2D::ignore_camera_scroll);
}

Parallax2D::Parallax2D() = default;

void Parallax2D::_ready() { set_process(true); }

void Parallax2D::_process(double delta) {
    autoscrolled_ += autoscroll * delta;
    // Keep the running offset small so that a long run does not lose precision.
    if (repeat_size.x > 0) autoscrolled_.x = fposmod(autoscrolled_.x, repeat_size.x);
    if (repeat_size.y > 0) autoscrolled_.y = fposmod(autoscrolled_.y, repeat_size.y);
}

Vector2 Parallax2D::view_corner() const {
    if (ignore_camera_scroll) return screen_offset;
    // The cast yields null when there is no viewport above, and screen_offset then serves as the
    // corner.
    if (auto* vp = dynamic_cast<Viewport*>(get_viewport_node())) return vp->get_screen_offset();
    return screen_offset;
}

Vector2 Parallax2D::get_parallax_position() const {
    Vector2 corner = view_corner();
    // With scroll_scale 0.5 and the corner at 100, the position is 50, which is -50 on screen: the
    // node has moved half as far as the view.
    Vector2 pos = scroll_offset + autoscrolled_ + corner * (Vector2(1, 1) - scroll_scale);
    // Wraps the position to within one repeat of the corner. For 50, corner 100 and repeat size
    // 40, -50 wraps to 30, giving 130.
    if (repeat_size.x > 0) pos.x = corner.x + fposmod(pos.x - corner.x, repeat_size.x);
    if (repeat_size.y > 0) pos.y = corner.y + fposmod(pos.y - corner.y, repeat_size.y);
    return pos;
}

Transform2D Parallax2D::get_transform() const {
    return Transform2D::make(get_parallax_position(), get_rotation(), get_scale(), get_skew());
}

std::vector<Vector2> Parallax2D::get_repeat_offsets() const {
    int n = std::clamp(repeat_times, 0, 32);
    // An axis without a repeat size gets a single copy. One repeat on both axes gives 3 × 3 = 9
    // offsets, the unshifted one in the middle.
    int nx = repeat_size.x > 0 ? n : 0, ny = repeat_size.y > 0 ? n : 0;
    std::vector<Vector2> out;
    out.reserve(size_t(2 * nx + 1) * size_t(2 * ny + 1));
    for (int j = -ny; j <= ny; ++j)
        for (int i = -nx; i <= nx; ++i) out.emplace_back(i * repeat_size.x, j * repeat_size.y);
    return out;
}

}  // namespace eng
