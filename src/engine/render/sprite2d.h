// Sprite2D: draws a texture, or one cell of a grid of frames in it, or a region of it.
#pragma once

#include "engine/core/node2d.h"
#include "engine/io/texture.h"
#include "engine/render/material.h"

namespace eng {

class Sprite2D : public Node2D {
    ENG_CLASS(Sprite2D, Node2D)
public:
    static void bind(ClassBuilder<Sprite2D>& b);

    Signal<> texture_changed;
    Signal<> frame_changed;

    bool centered = true;
    Vector2 offset;
    bool flip_h = false;
    bool flip_v = false;
    bool region_enabled = false;
    Rect2 region_rect;
    Ref<ShaderMaterial> material;

    Ref<Texture2D> get_texture() const { return texture_; }
    void set_texture(const Ref<Texture2D>& t);
    int get_hframes() const { return hframes_; }
    void set_hframes(int n);
    int get_vframes() const { return vframes_; }
    void set_vframes(int n);
    // Frame index into the hframes × vframes grid (row by row), clamped to it.
    int get_frame() const { return frame_; }
    void set_frame(int f);
    Vector2i get_frame_coords() const { return Vector2i(frame_ % hframes_, frame_ / hframes_); }
    void set_frame_coords(const Vector2i& c) { set_frame(c.y * hframes_ + c.x); }

    // The drawn rectangle in the sprite's own coordinates.
    Rect2 get_rect() const;
    void _draw(Canvas& canvas) override;

private:
    Ref<Texture2D> texture_;
    int hframes_ = 1;
    int vframes_ = 1;
    int frame_ = 0;
    Rect2 source_rect() const;
};

}  // namespace eng
