/*
 * Picks the part of a texture to show and the rectangle to show it in, then hands both to the
 * canvas. The setters keep the frame index inside the grid, so source_rect can turn it into a cell
 * without checking again. get_rect takes its size from that cell, and _draw combines the two and
 * applies the flips.
 */
#include "engine/render/sprite2d.h"

#include <algorithm>

#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(Sprite2D)

void Sprite2D::bind(ClassBuilder<Sprite2D>& b) {
    b.property("texture", &Sprite2D::get_texture, &Sprite2D::set_texture).class_name = "Texture2D";
    b.property("centered", &Sprite2D::centered);
    b.property("offset", &Sprite2D::offset);
    b.property("flip_h", &Sprite2D::flip_h);
    b.property("flip_v", &Sprite2D::flip_v);
    b.property("hframes", &Sprite2D::get_hframes, &Sprite2D::set_hframes, PropertyHint::RANGE, "1,16384");
    b.property("vframes", &Sprite2D::get_vframes, &Sprite2D::set_vframes, PropertyHint::RANGE, "1,16384");
    b.property("frame", &Sprite2D::get_frame, &Sprite2D::set_frame);
    b.property("frame_coords", &Sprite2D::get_frame_coords, &Sprite2D::set_frame_coords).storage = false;
    b.property("region_enabled", &Sprite2D::region_enabled);
    b.property("region_rect", &Sprite2D::region_rect);
    b.property("material", &Sprite2D::material).class_name = "ShaderMaterial";
    b.signal("texture_changed", &Sprite2D::texture_changed);
    b.signal("frame_changed", &Sprite2D::frame_changed);
    b.method("get_rect", &Sprite2D::get_rect);
}

void Sprite2D::set_texture(const Ref<Texture2D>& t) {
    if (t == texture_) return;
    texture_ = t;
    texture_changed.emit();
}

void Sprite2D::set_hframes(int n) {
    hframes_ = std::clamp(n, 1, 16384);
    // Clamps the kept index again, as the grid may have shrunk: with 4 × 2 frames and frame 7
    // shown, 2 columns leave indexes 0 to 3, so frame 3 is shown and the change reported.
    set_frame(frame_);
}

void Sprite2D::set_vframes(int n) {
    vframes_ = std::clamp(n, 1, 16384);
    set_frame(frame_);
}

void Sprite2D::set_frame(int f) {
    int c = std::clamp(f, 0, hframes_ * vframes_ - 1);
    if (f != c) push_error("Sprite2D '" + get_name() + "': frame " + std::to_string(f) + " out of range");
    if (c == frame_) return;
    frame_ = c;
    frame_changed.emit();
}

Rect2 Sprite2D::source_rect() const {
    Rect2 base = region_enabled ? region_rect : Rect2(Vector2(), texture_ ? texture_->get_size() : Vector2());
    // A 128 × 64 texture in 4 × 2 frames has cells of 32 × 32; frame 5 is column 1, row 1 and
    // starts at (32, 32).
    Vector2 cell(base.size.x / hframes_, base.size.y / vframes_);
    Vector2i c = get_frame_coords();
    return Rect2(base.position + Vector2(c.x * cell.x, c.y * cell.y), cell);
}

Rect2 Sprite2D::get_rect() const {
    Vector2 size = source_rect().size;
    Vector2 pos = offset;
    if (centered) pos -= size * 0.5;
    return Rect2(pos, size);
}

void Sprite2D::_draw(Canvas& canvas) {
    if (!texture_) return;
    Rect2 src = source_rect();
    Rect2 dst = get_rect();
    // Mirrors by starting at the far edge with a negative width: x 32, width 32 becomes x 64,
    // width -32. The destination is not touched.
    if (flip_h) {
        src.position.x += src.size.x;
        src.size.x = -src.size.x;
    }
    if (flip_v) {
        src.position.y += src.size.y;
        src.size.y = -src.size.y;
    }
    canvas.set_material(material.get());
    canvas.draw_texture_rect_region(*texture_, dst, src);
}

}  // namespace eng
