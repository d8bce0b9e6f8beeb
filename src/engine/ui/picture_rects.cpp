/*
 * Draws flat colours, textures, nine-patch frames and sub-viewport pictures. Layout and drawing
 * meet in the control's size: get_minimum_size, where overridden, names the least room wanted, and
 * the _draw of ColorRect, TextureRect and NinePatchRect works out its rectangles from get_size, in
 * local coordinates starting at zero. The material goes to the canvas before the call that draws
 * with it. SubViewportContainer also pushes its size down to child viewports in _size_changed, and
 * its _draw scales their pictures back up.
 */
#include "engine/ui/picture_rects.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/render/viewport.h"

namespace eng {

ENG_REGISTER(ColorRect)
ENG_REGISTER(TextureRect)
ENG_REGISTER(NinePatchRect)
ENG_REGISTER(SubViewportContainer)

void ColorRect::bind(ClassBuilder<ColorRect>& b) {
    b.property("color", &ColorRect::color);
    b.property("material", &ColorRect::material).class_name = "ShaderMaterial";
}

void ColorRect::_draw(Canvas& canvas) {
    Rect2 r(Vector2(), get_size());
    if (material && material->reads_screen()) {
        canvas.set_material(material.get());
        canvas.apply_screen_effect(r);
        return;
    }
    canvas.set_material(material.get());
    canvas.draw_rect(r, color);
}

// ---------------------------------------------------------------------------------------------

void TextureRect::bind(ClassBuilder<TextureRect>& b) {
    b.property("texture", &TextureRect::get_texture, &TextureRect::set_texture).class_name = "Texture2D";
    b.property("expand_mode", &TextureRect::expand_mode, PropertyHint::ENUM, "Keep Size,Ignore Size");
    // The names follow the order of the StretchMode values, so a mode added to the enum needs its
    // name at the same place here.
    b.property("stretch_mode", &TextureRect::stretch_mode, PropertyHint::ENUM,
               "Scale,Tile,Keep,Keep Centered,Keep Aspect,Keep Aspect Centered,Keep Aspect Covered");
    b.property("flip_h", &TextureRect::flip_h);
    b.property("flip_v", &TextureRect::flip_v);
    b.property("material", &TextureRect::material).class_name = "ShaderMaterial";
}

void TextureRect::set_texture(const Ref<Texture2D>& t) {
    texture_ = t;
    update_minimum_size();
}

Vector2 TextureRect::get_minimum_size() const {
    // Zero lets the control shrink below its picture; with Keep Size a 64x32 texture demands at
    // least 64x32.
    if (!texture_ || expand_mode == ExpandMode::IGNORE_SIZE) return Vector2();
    return texture_->get_size();
}

void TextureRect::_draw(Canvas& canvas) {
    if (!texture_) return;
    Vector2 size = get_size(), ts = texture_->get_size();
    // The aspect modes divide by both texture sides, so an empty texture has to leave before the
    // switch.
    if (ts.x <= 0 || ts.y <= 0) return;
    Rect2 dst(Vector2(), size);
    Rect2 src(Vector2(), ts);
    bool tile = false;
    switch (stretch_mode) {
        case StretchMode::SCALE: break;
        case StretchMode::TILE: tile = true; break;
        case StretchMode::KEEP: dst.size = ts; break;
        // floor puts the corner on a whole pixel: a 50 wide texture in a 101 wide control starts
        // at 25, not 25.5.
        case StretchMode::KEEP_CENTERED: dst = Rect2(((size - ts) * 0.5).floor(), ts); break;
        case StretchMode::KEEP_ASPECT:
        case StretchMode::KEEP_ASPECT_CENTERED: {
            // The smaller ratio makes the whole texture fit. A 50x50 texture in a 200x100 control
            // has ratios 4 and 2, so it is drawn 100x100, at x 0 or, centred, at x 50.
            double k = std::min(size.x / ts.x, size.y / ts.y);
            Vector2 s = ts * k;
            dst = Rect2(stretch_mode == StretchMode::KEEP_ASPECT ? Vector2() : ((size - s) * 0.5).floor(), s);
            break;
        }
        case StretchMode::KEEP_ASPECT_COVERED: {
            // The larger ratio fills the control, and the source is cropped instead of the target:
            // for 50x50 in 200x100, k is 4, and the 50x25 strip starting at y 12.5 covers the
            // whole control.
            double k = std::max(size.x / ts.x, size.y / ts.y);
            Vector2 s = size / k;  // the part of the texture that fits
            src = Rect2((ts - s) * 0.5, s);
            break;
        }
    }
    canvas.set_material(material.get());
    if (tile) {
        canvas.draw_texture_rect(*texture_, dst, true);
        return;
    }
    // A mirrored axis starts at the far edge of the source and runs back with a negative size: 0
    // to 50 becomes x 50, width -50.
    if (flip_h) src = Rect2(src.position.x + src.size.x, src.position.y, -src.size.x, src.size.y);
    if (flip_v) src = Rect2(src.position.x, src.position.y + src.size.y, src.size.x, -src.size.y);
    canvas.draw_texture_rect_region(*texture_, dst, src);
}

// ---------------------------------------------------------------------------------------------

void NinePatchRect::bind(ClassBuilder<NinePatchRect>& b) {
    b.property("texture", &NinePatchRect::texture).class_name = "Texture2D";
    b.property("region_rect", &NinePatchRect::region_rect);
    b.property("patch_margin_left", &NinePatchRect::patch_margin_left);
    b.property("patch_margin_top", &NinePatchRect::patch_margin_top);
    b.property("patch_margin_right", &NinePatchRect::patch_margin_right);
    b.property("patch_margin_bottom", &NinePatchRect::patch_margin_bottom);
    b.property("draw_center", &NinePatchRect::draw_center);
    b.property("axis_stretch_horizontal", &NinePatchRect::axis_stretch_horizontal, PropertyHint::ENUM, "Stretch,Tile");
    b.property("axis_stretch_vertical", &NinePatchRect::axis_stretch_vertical, PropertyHint::ENUM, "Stretch,Tile");
    b.property("material", &NinePatchRect::material).class_name = "ShaderMaterial";
}

Vector2 NinePatchRect::get_minimum_size() const {
    return Vector2(patch_margin_left + patch_margin_right, patch_margin_top + patch_margin_bottom);
}

void NinePatchRect::_draw(Canvas& canvas) {
    if (!texture) return;
    Rect2 reg = region_rect.size.x > 0 && region_rect.size.y > 0 ? region_rect : Rect2(Vector2(), texture->get_size());
    Vector2 size = get_size();
    double l = patch_margin_left, t = patch_margin_top, r = patch_margin_right, bm = patch_margin_bottom;
    // Source and destination cuts: x0 | left | middle | right.
    double sx[4] = {reg.position.x, reg.position.x + l, reg.end().x - r, reg.end().x};
    double sy[4] = {reg.position.y, reg.position.y + t, reg.end().y - bm, reg.end().y};
    // Width 100 with margins 10 and 20 gives 0, 10, 80, 100. At width 24 the max gives 0, 10, 10,
    // 30: the middle vanishes, and the corners keep their size and reach past the control.
    double dx[4] = {0, l, std::max(l, size.x - r), std::max(l, size.x - r) + r};
    double dy[4] = {0, t, std::max(t, size.y - bm), std::max(t, size.y - bm) + bm};
    canvas.set_material(material.get());
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !draw_center) continue;
            Rect2 src(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
            Rect2 dst(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
            // Drops parts with a zero margin or a vanished middle. It also guarantees positive
            // steps for the tiling loops below, which would not end with a step of zero.
            if (src.size.x <= 0 || src.size.y <= 0 || dst.size.x <= 0 || dst.size.y <= 0) continue;
            bool tile_x = i == 1 && axis_stretch_horizontal == AxisStretch::TILE;
            bool tile_y = j == 1 && axis_stretch_vertical == AxisStretch::TILE;
            if (!tile_x && !tile_y) {
                canvas.draw_texture_rect_region(*texture, dst, src);
                continue;
            }
            // Tiled middle parts: whole copies and a cut-off last one.
            double stepx = tile_x ? src.size.x : dst.size.x, stepy = tile_y ? src.size.y : dst.size.y;
            // An axis that is not tiled has a step as long as the target, so its loop runs once.
            // Tiling 32 pixels over 100 draws at 0, 32, 64 and 96; the last copy is 4 wide and
            // takes only 4 source pixels.
            for (double y = 0; y < dst.size.y; y += stepy)
                for (double x = 0; x < dst.size.x; x += stepx) {
                    double w = std::min(stepx, dst.size.x - x), h = std::min(stepy, dst.size.y - y);
                    Rect2 s(src.position, Vector2(tile_x ? w : src.size.x, tile_y ? h : src.size.y));
                    canvas.draw_texture_rect_region(*texture, Rect2(dst.position.x + x, dst.position.y + y, w, h), s);
                }
        }
}

// ---------------------------------------------------------------------------------------------

void SubViewportContainer::bind(ClassBuilder<SubViewportContainer>& b) {
    b.property("stretch", &SubViewportContainer::stretch);
    b.property("stretch_shrink", &SubViewportContainer::stretch_shrink, PropertyHint::RANGE, "1,32");
    b.property("material", &SubViewportContainer::material).class_name = "ShaderMaterial";
}

Vector2 SubViewportContainer::get_minimum_size() const {
    // The viewports follow the container here, so their present size must not hold it open.
    if (stretch) return Vector2();
    Vector2 m;
    for (Node* c : get_children())
        if (auto* v = dynamic_cast<SubViewport*>(c))
            m = Vector2(std::max(m.x, double(v->get_size().x)), std::max(m.y, double(v->get_size().y)));
    return m;
}

void SubViewportContainer::_size_changed() {
    if (!stretch) return;
    // At least 1, as the size is divided by it. A 640x360 container with a shrink of 2 gives its
    // viewports 320x180.
    int k = std::max(1, stretch_shrink);
    for (Node* c : get_children())
        if (auto* v = dynamic_cast<SubViewport*>(c))
            v->set_size(Vector2i(int(get_size().x) / k, int(get_size().y) / k));
}

void SubViewportContainer::_draw(Canvas& canvas) {
    canvas.set_material(material.get());
    for (Node* c : get_children()) {
        auto* v = dynamic_cast<SubViewport*>(c);
        if (!v) continue;
        const Image& pic = v->get_picture();
        if (pic.empty()) continue;
        Vector2 ps(pic.width, pic.height);
        // Uses the same factor as _size_changed, so a 320x180 picture comes back to 640x360; both
        // must change together.
        Vector2 dst = stretch ? ps * double(std::max(1, stretch_shrink)) : ps;
        canvas.draw_image_region(pic, Rect2(Vector2(), dst), Rect2(Vector2(), ps));
    }
}

}  // namespace eng
