// AtlasTexture: a rectangle of another texture, drawn as a texture of its own.
#pragma once

#include "engine/io/texture.h"

namespace eng {

class AtlasTexture : public Texture2D {
    ENG_CLASS(AtlasTexture, Texture2D)
public:
    static void bind(ClassBuilder<AtlasTexture>& b);
    AtlasTexture() = default;
    // The region of atlas.
    AtlasTexture(Ref<Texture2D> atlas, const Rect2& region) : atlas(std::move(atlas)), region(region) {}

    Ref<Texture2D> atlas;
    Rect2 region;

    int get_width() const override { return int(region.size.x); }
    int get_height() const override { return int(region.size.y); }
    const Image& get_image() const override;
    // The region in the atlas's pixels, kept inside the atlas.
    Rect2i get_region() const override;
};

}  // namespace eng
