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

    // The texture drawn.
    Ref<Texture2D> get_texture() const { return texture_; }
    // Changes the texture; emits texture_changed.
    void set_texture(const Ref<Texture2D>& t);
    // Columns of the frames grid.
    int get_hframes() const { return hframes_; }
    // Sets the columns (1..16384).
    void set_hframes(int n);
    // Rows of the frames grid.
    int get_vframes() const { return vframes_; }
    // Sets the rows (1..16384).
    void set_vframes(int n);
    // Frame index into the hframes × vframes grid (row by row), clamped to it.
    int get_frame() const { return frame_; }
    // Shows another frame (an index outside the grid is clamped and reported).
    void set_frame(int f);
    // Column and row of the frame shown.
    Vector2i get_frame_coords() const { return Vector2i(frame_ % hframes_, frame_ / hframes_); }
    // Shows the frame at a column and row.
    void set_frame_coords(const Vector2i& c) { set_frame(c.y * hframes_ + c.x); }

    // The drawn rectangle in the sprite's own coordinates.
    Rect2 get_rect() const;
    void _draw(Canvas& canvas) override;

private:
    Ref<Texture2D> texture_;
    int hframes_ = 1;
    int vframes_ = 1;
    int frame_ = 0;
    // The part of the texture drawn.
    Rect2 source_rect() const;
};

}  // namespace eng
