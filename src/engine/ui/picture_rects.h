// Controls that fill their rectangle with a colour or a picture: ColorRect, TextureRect,
// NinePatchRect (a picture cut in nine, corners kept, edges and centre stretched or tiled)
// and SubViewportContainer (shows the pictures of its SubViewport children).
#pragma once

#include "engine/io/texture.h"
#include "engine/render/material.h"
#include "engine/ui/control.h"

namespace eng {

class ColorRect : public Control {
    ENG_CLASS(ColorRect, Control)
public:
    static void bind(ClassBuilder<ColorRect>& b);
    Color color{1, 1, 1, 1};
    // A screen-reading material rewrites what is under the rectangle instead of filling it.
    Ref<ShaderMaterial> material;
    void _draw(Canvas& canvas) override;
};

class TextureRect : public Control {
    ENG_CLASS(TextureRect, Control)
public:
    enum class ExpandMode { KEEP_SIZE, IGNORE_SIZE };
    enum class StretchMode { SCALE, TILE, KEEP, KEEP_CENTERED, KEEP_ASPECT, KEEP_ASPECT_CENTERED, KEEP_ASPECT_COVERED };
    static void bind(ClassBuilder<TextureRect>& b);
    ExpandMode expand_mode = ExpandMode::KEEP_SIZE;
    StretchMode stretch_mode = StretchMode::SCALE;
    bool flip_h = false;
    bool flip_v = false;
    Ref<ShaderMaterial> material;
    // The texture shown.
    Ref<Texture2D> get_texture() const { return texture_; }
    // Changes the texture (the minimum size follows).
    void set_texture(const Ref<Texture2D>& t);
    Vector2 get_minimum_size() const override;
    void _draw(Canvas& canvas) override;

private:
    Ref<Texture2D> texture_;
};

class NinePatchRect : public Control {
    ENG_CLASS(NinePatchRect, Control)
public:
    enum class AxisStretch { STRETCH, TILE };
    static void bind(ClassBuilder<NinePatchRect>& b);
    Ref<Texture2D> texture;
    Rect2 region_rect;  // empty: the whole texture
    int patch_margin_left = 0, patch_margin_top = 0, patch_margin_right = 0, patch_margin_bottom = 0;
    bool draw_center = true;
    AxisStretch axis_stretch_horizontal = AxisStretch::STRETCH;
    AxisStretch axis_stretch_vertical = AxisStretch::STRETCH;
    Ref<ShaderMaterial> material;
    Vector2 get_minimum_size() const override;
    void _draw(Canvas& canvas) override;
};

class SubViewportContainer : public Control {
    ENG_CLASS(SubViewportContainer, Control)
public:
    static void bind(ClassBuilder<SubViewportContainer>& b);
    // With stretch the sub-viewports take the container's size ÷ stretch_shrink and their
    // pictures are scaled up to fill it.
    bool stretch = false;
    int stretch_shrink = 1;
    Ref<ShaderMaterial> material;
    Vector2 get_minimum_size() const override;
    void _draw(Canvas& canvas) override;

protected:
    void _size_changed() override;
};

}  // namespace eng
