// Canvas: the drawing context a canvas item's _draw receives. Coordinates are the item's own;
// the renderer has already set the item's transform to the target picture, its modulation
// and its clip. Every call draws at once into the target picture.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/io/image.h"
#include "engine/render/raster.h"

namespace eng {

class Texture2D;
class Font;
class ShaderMaterial;

class Canvas {
public:
    // Draws into target, clipped to clip (pixels of the target).
    Canvas(Image& target, const Rect2i& clip);

    // The picture drawn into.
    Image& target() { return *target_; }
    // The clip in target pixels.
    const Rect2i& clip() const { return paint_.clip; }
    // Changes the clip for the following calls.
    void set_clip(const Rect2i& c) { paint_.clip = c; }
    // The clip reset_state goes back to.
    void set_base_clip(const Rect2i& c) { base_clip_ = c; }

    // The item's transform to target pixels, and the extra local transform of draw_set_transform.
    void set_item_transform(const Transform2D& t);
    // The item's transform to target pixels.
    const Transform2D& item_transform() const { return item_; }
    // Transform used for the next calls: the item's times the local one.
    const Transform2D& transform() const { return full_; }
    // Sets the extra local transform from position, rotation and scale.
    void draw_set_transform(const Vector2& position, double rotation = 0.0, const Vector2& scale = {1, 1});
    // Sets the extra local transform.
    void draw_set_transform_matrix(const Transform2D& t);

    // Modulation of the item (its modulate in tree times its self_modulate).
    void set_modulate(const Color& c) { modulate_ = c; }
    // The item's modulation.
    const Color& modulate() const { return modulate_; }
    // Effect and blend for the following calls (reset by the renderer before each item).
    void set_material(const ShaderMaterial* m);
    // Blend mode for the following calls.
    void set_blend(raster::Blend b) { paint_.blend = b; }
    // Back to the item's own transform, no material, mixing blend and the base clip.
    void reset_state();

    // Textures (a texture's region, e.g. of an atlas, is honoured; src rects are relative to it).
    void draw_texture(const Texture2D& tex, const Vector2& position, const Color& mod = Color());
    // Stretched over rect, or repeated when tile; a negative rect size flips.
    void draw_texture_rect(const Texture2D& tex, const Rect2& rect, bool tile = false, const Color& mod = Color());
    void draw_texture_rect_region(const Texture2D& tex, const Rect2& rect, const Rect2& src_rect,
                                  const Color& mod = Color());
    // A part of a plain image (font pages, viewport pictures) stretched over rect.
    void draw_image_region(const Image& img, const Rect2& rect, const Rect2& src_rect, const Color& mod = Color());

    // Shapes.
    void draw_rect(const Rect2& rect, const Color& colour, bool filled = true, double width = 1.0);
    // A line of width pixels (scaled with the transform).
    void draw_line(const Vector2& a, const Vector2& b, const Color& colour, double width = 1.0);
    // Lines joining the points in order.
    void draw_polyline(std::span<const Vector2> points, const Color& colour, double width = 1.0);
    // A filled polygon.
    void draw_colored_polygon(std::span<const Vector2> points, const Color& colour);
    // A filled circle.
    void draw_circle(const Vector2& centre, double radius, const Color& colour);

    // Text in a font, the baseline's left end at position.
    void draw_string(const Font& font, const Vector2& position, std::string_view text, const Color& mod = Color());

    // Applies the current material's effect to what is already drawn under rect (local
    // coordinates; the bounding box on the target is used).
    void apply_screen_effect(const Rect2& rect);

private:
    Image* target_;
    raster::Paint paint_;
    Rect2i base_clip_;
    Transform2D item_;
    Transform2D local_;
    Transform2D full_;
    bool has_local_ = false;
    Color modulate_;
    const ShaderMaterial* material_ = nullptr;
    // Paint of the current state times an extra modulation.
    raster::Paint paint_for(const Color& mod);
    // Bounding box of a local rectangle on the target.
    Rect2i target_bounds(const Rect2& local) const;
};

}  // namespace eng
