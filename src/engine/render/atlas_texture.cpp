/*
 * Serves a rectangle of another texture by handing out that texture's whole image together with
 * the region to read from it.
 */
#include "engine/render/atlas_texture.h"

#include <algorithm>

namespace eng {

ENG_REGISTER(AtlasTexture)

void AtlasTexture::bind(ClassBuilder<AtlasTexture>& b) {
    b.property("atlas", &AtlasTexture::atlas).class_name = "Texture2D";
    b.property("region", &AtlasTexture::region);
}

const Image& AtlasTexture::get_image() const {
    static const Image empty;
    return atlas ? atlas->get_image() : empty;
}

Rect2i AtlasTexture::get_region() const {
    if (!atlas) return Rect2i();
    // The parent's own region is the base, so atlases nest; x 10 to 30 in a 16 wide parent becomes
    // 6 wide.
    Rect2i a = atlas->get_region();
    int x0 = std::clamp(int(region.position.x), 0, a.size.x), y0 = std::clamp(int(region.position.y), 0, a.size.y);
    int x1 = std::clamp(int(region.end().x), x0, a.size.x), y1 = std::clamp(int(region.end().y), y0, a.size.y);
    return Rect2i(a.position.x + x0, a.position.y + y0, x1 - x0, y1 - y0);
}

}  // namespace eng
