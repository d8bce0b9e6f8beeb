/*
 * Translates drawing calls in item coordinates into raster calls on one target image. The item
 * transform and an optional local transform combine into full_, while paint_ holds the clip, blend
 * and effect that paint_for copies and tints for each call. Texture calls funnel into
 * draw_texture_rect_region, which resolves atlas regions and flips. This state stays in force
 * between calls, so it has to be set before the drawing it is meant for.
 */
#include "engine/render/canvas.h"

#include <cmath>

#include "engine/io/texture.h"
#include "engine/render/font.h"
#include "engine/render/material.h"

namespace eng {

Canvas::Canvas(Image& target, const Rect2i& clip) : target_(&target), base_clip_(clip) { paint_.clip = clip; }

void Canvas::set_item_transform(const Transform2D& t) {
    item_ = t;
    // full_ is a cached product and must be rebuilt whenever item_ or local_ changes. The local
    // transform applies first, then the item's.
    full_ = has_local_ ? item_ * local_ : item_;
}

void Canvas::draw_set_transform(const Vector2& position, double rotation, const Vector2& scale) {
    draw_set_transform_matrix(Transform2D::make(position, rotation, scale));
}

// Replaces the previous local transform rather than adding to it, so passing the identity switches
// it off.
void Canvas::draw_set_transform_matrix(const Transform2D& t) {
    local_ = t;
    has_local_ = t != Transform2D();
    full_ = has_local_ ? item_ * local_ : item_;
}

void Canvas::set_material(const ShaderMaterial* m) {
    material_ = m;
    // The effect is fetched here, once, and draws use paint_.effect; null puts back the plain
    // default effect.
    paint_.effect = m ? m->effect() : raster::Effect();
}

// Returns to the plain item transform, the default paint and the clip given at construction. item_
// and modulate_ are kept.
void Canvas::reset_state() {
    local_ = Transform2D();
    has_local_ = false;
    full_ = item_;
    material_ = nullptr;
    paint_.effect = raster::Effect();
    paint_.blend = raster::Blend::MIX;
    paint_.clip = base_clip_;
}

raster::Paint Canvas::paint_for(const Color& mod) {
    raster::Paint p = paint_;
    p.modulate = modulate_ * mod;
    return p;
}

void Canvas::draw_texture(const Texture2D& tex, const Vector2& position, const Color& mod) {
    Vector2 size = tex.get_size();
    draw_texture_rect_region(tex, Rect2(position, size), Rect2(Vector2(), size), mod);
}

void Canvas::draw_texture_rect(const Texture2D& tex, const Rect2& rect, bool tile, const Color& mod) {
    Vector2 ts = tex.get_size();
    // Also guards the divisions by the texture size below.
    if (ts.x <= 0 || ts.y <= 0) return;
    if (!tile) {
        draw_texture_rect_region(tex, rect, Rect2(Vector2(), ts), mod);
        return;
    }
    Rect2 r = rect.abs();
    // Whole copies, and the cut-off last column and row.
    const int max_cells = 1 << 16;
    int nx = int(std::ceil(r.size.x / ts.x)), ny = int(std::ceil(r.size.y / ts.y));
    // Draws nothing when more than 65536 copies would be needed. The product is taken in double
    // because it could overflow an int.
    if (double(nx) * double(ny) > max_cells) return;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // A 40 wide rectangle with a 16 wide texture takes three columns of 16, 16 and 8. The
            // source is cut to the same size, so the last copy is cropped and not squeezed.
            double w = std::min(ts.x, r.size.x - i * ts.x), h = std::min(ts.y, r.size.y - j * ts.y);
            draw_texture_rect_region(tex, Rect2(r.position.x + i * ts.x, r.position.y + j * ts.y, w, h),
                                     Rect2(0, 0, w, h), mod);
        }
}

void Canvas::draw_texture_rect_region(const Texture2D& tex, const Rect2& rect, const Rect2& src_rect,
                                      const Color& mod) {
    Rect2i reg = tex.get_region();
    Rect2 src = src_rect;
    // Moves the source from the texture's own coordinates to those of the underlying image, which
    // an atlas shares with other textures.
    src.position += reg.position.to_vector2();
    // A flipped destination is drawn as a flipped source over the positive rectangle.
    Rect2 dst = rect;
    // Width -10 at x 30 becomes 10 at x 20, and a source from 0 to 10 becomes one starting at 10
    // with width -10, which mirrors the picture.
    if (dst.size.x < 0) {
        dst.position.x += dst.size.x;
        dst.size.x = -dst.size.x;
        src.position.x += src.size.x;
        src.size.x = -src.size.x;
    }
    if (dst.size.y < 0) {
        dst.position.y += dst.size.y;
        dst.size.y = -dst.size.y;
        src.position.y += src.size.y;
        src.size.y = -src.size.y;
    }
    raster::draw_texture(*target_, tex.get_image(), src, dst, full_, paint_for(mod));
}

// Takes src_rect in pixels of img itself, with no region added and no flip handling. Bitmap fonts
// draw their glyphs through it.
void Canvas::draw_image_region(const Image& img, const Rect2& rect, const Rect2& src_rect, const Color& mod) {
    raster::draw_texture(*target_, img, src_rect, rect, full_, paint_for(mod));
}

void Canvas::draw_rect(const Rect2& rect_in, const Color& colour, bool filled, double width) {
    Rect2 rect = rect_in.abs();
    if (!filled) {
        double w = std::max(1.0, width);
        draw_rect(Rect2(rect.position, Vector2(rect.size.x, w)), colour);
        draw_rect(Rect2(rect.position.x, rect.end().y - w, rect.size.x, w), colour);
        // The side strips start below the top one, because the corners belong to the top and
        // bottom strips; painting them twice would show with a translucent colour.
        draw_rect(Rect2(rect.position.x, rect.position.y + w, w, rect.size.y - 2 * w), colour);
        draw_rect(Rect2(rect.end().x - w, rect.position.y + w, w, rect.size.y - 2 * w), colour);
        return;
    }
    if (rect.size.x <= 0 || rect.size.y <= 0) return;
    const Transform2D& t = full_;
    raster::Paint p = paint_for(Color());
    if (t.x.y == 0 && t.y.x == 0) {
        // Axis-aligned: the pixels whose centres fall inside.
        Vector2 a = t.xform(rect.position), b = t.xform(rect.end());
        double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
        // NaN would pass through clamp, and converting it to int is undefined.
        if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
        // Edges 0.5 and 2.5 give 0 and 2, so pixels 0 and 1 are filled: a centre on the left edge
        // counts, one on the right does not, and touching rectangles share no pixels. The 1e9
        // bound keeps the differences below within int.
        auto px = [](double v) { return int(std::clamp(std::ceil(v - 0.5), -1e9, 1e9)); };
        int ix0 = px(x0), ix1 = px(x1), iy0 = px(y0), iy1 = px(y1);
        raster::fill_rect(*target_, Rect2i(ix0, iy0, ix1 - ix0, iy1 - iy0), colour, p);
        return;
    }
    Vector2 q[4] = {t.xform(rect.position), t.xform(Vector2(rect.end().x, rect.position.y)), t.xform(rect.end()),
                    t.xform(Vector2(rect.position.x, rect.end().y))};
    raster::fill_polygon(*target_, q, colour, p);
}

void Canvas::draw_line(const Vector2& a, const Vector2& b, const Color& colour, double width) {
    // The square root of the area scale gives one width factor for any transform: a uniform scale
    // of 2 has determinant 4 and doubles the width.
    double scale = std::sqrt(std::abs(full_.determinant()));
    raster::draw_line(*target_, full_.xform(a), full_.xform(b), colour, width * scale, paint_for(Color()));
}

void Canvas::draw_polyline(std::span<const Vector2> points, const Color& colour, double width) {
    // Written as i + 1 because size() - 1 would wrap around for an empty span. Fewer than two
    // points draw nothing.
    for (size_t i = 0; i + 1 < points.size(); ++i) draw_line(points[i], points[i + 1], colour, width);
}

void Canvas::draw_colored_polygon(std::span<const Vector2> points, const Color& colour) {
    std::vector<Vector2> t;
    t.reserve(points.size());
    for (auto& p : points) t.push_back(full_.xform(p));
    raster::fill_polygon(*target_, t, colour, paint_for(Color()));
}

void Canvas::draw_circle(const Vector2& centre, double radius, const Color& colour) {
    // Written this way round so that a NaN radius is refused too.
    if (!(radius > 0)) return;
    // Two sides per unit of radius, from 8 to 64: radius 3 gets 8, 10 gets 20, 100 gets 64. The
    // radius is taken before the transform, so scaling does not add sides.
    int n = std::clamp(int(radius * 2), 8, 64);
    std::vector<Vector2> pts;
    for (int i = 0; i < n; ++i) pts.push_back(centre + Vector2::from_angle(TAU * i / n) * radius);
    draw_colored_polygon(pts, colour);
}

void Canvas::draw_string(const Font& font, const Vector2& position, std::string_view text, const Color& mod) {
    font.draw_string(*this, position, text, mod);
}

// The upright box around the four transformed corners, rounded to whole pixels; all four are
// needed because a rotation can make any of them the outermost.
Rect2i Canvas::target_bounds(const Rect2& r) const {
    Vector2 c[4] = {full_.xform(r.position), full_.xform(Vector2(r.end().x, r.position.y)), full_.xform(r.end()),
                    full_.xform(Vector2(r.position.x, r.end().y))};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    auto px = [](double v) { return int(std::clamp(std::round(v), -1e9, 1e9)); };
    return Rect2i(px(x0), px(y0), px(x1) - px(x0), px(y1) - px(y0));
}

void Canvas::apply_screen_effect(const Rect2& rect) {
    // The effect comes from the material set earlier, carried in the paint.
    raster::apply_effect(*target_, target_bounds(rect), paint_for(Color()));
}

}  // namespace eng
