/*
 * Translates a material's effect name and parameters into the per-pixel effect the rasteriser
 * uses. Setters only mark the result dirty; effect() rebuilds it on the next request, so several
 * changes in a row cost one rebuild.
 */
#include "engine/render/material.h"

#include "engine/io/texture.h"

namespace eng {

ENG_REGISTER(ShaderMaterial)

void ShaderMaterial::bind(ClassBuilder<ShaderMaterial>& b) {
    b.property("shader", &ShaderMaterial::get_shader, &ShaderMaterial::set_shader, PropertyHint::ENUM,
               ",palette_swap,silhouette");
    b.property("shader_parameters", &ShaderMaterial::get_parameters, &ShaderMaterial::set_parameters);
    b.method("set_shader_parameter", &ShaderMaterial::set_shader_parameter);
    b.method("get_shader_parameter", &ShaderMaterial::get_shader_parameter);
}

void ShaderMaterial::set_shader(const std::string& s) {
    shader_ = s;
    dirty_ = true;
}

void ShaderMaterial::set_shader_parameter(const std::string& name, const Variant& value) {
    // Setting an equal value again keeps the built effect and its colour map.
    if (params_.get(name) == value) return;
    params_.set(name, value);
    dirty_ = true;
}

Variant ShaderMaterial::get_shader_parameter(const std::string& name) const { return params_.get(name); }

void ShaderMaterial::set_parameters(const Dictionary& d) {
    params_ = d;
    dirty_ = true;
}

const raster::Effect& ShaderMaterial::effect() const {
    if (dirty_) rebuild();
    return effect_;
}

void ShaderMaterial::rebuild() const {
    // Cleared first, so the early returns below also count as a finished rebuild, leaving the
    // default effect in place.
    dirty_ = false;
    effect_ = raster::Effect();
    map_.clear();
    if (shader_ == "silhouette") {
        effect_.kind = raster::Effect::Kind::SILHOUETTE;
        Variant c = params_.get("shadow_colour");
        effect_.colour = (c.is_nil() ? Color(0, 0, 0, 1) : c.as_color()).to_rgba8();
    } else if (shader_ == "palette_swap") {
        auto tex = params_.get("palette").as_res<Texture2D>();
        int64_t row = params_.get("y_offset").as_int();
        if (!tex || row <= 0) return;
        const Image& img = tex->get_image();
        Rect2i r = tex->get_region();
        // Row 0 holds the keys, so a region 4 pixels high offers rows 1 to 3.
        if (row >= r.size.y) return;  // no such palette row: colours stay
        for (int x = 0; x < r.size.x; ++x) {
            // Pixels are addressed from the region's corner, as the palette may be part of a
            // larger image.
            uint32_t from = img.get(r.position.x + x, r.position.y);
            if ((from >> 24) == 0) continue;  // unused key slot
            map_.add(from, img.get(r.position.x + x, r.position.y + int(row)));
        }
        effect_.kind = raster::Effect::Kind::PALETTE;
        // The effect points into this material, so it is usable only while the material lives, and
        // its map changes with the next rebuild.
        effect_.map = &map_;
    }
}

}  // namespace eng
