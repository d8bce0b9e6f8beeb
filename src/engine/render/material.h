// ShaderMaterial: the colour effects that stand in for shaders. A material names its effect
// ("palette_swap" or "silhouette") and carries named parameters as scene files set them:
//   palette_swap: "palette" (texture; row 0 holds the key colours, each further row a
//                 replacement palette), "y_offset" (the row to use; 0 leaves colours alone),
//                 "screen" (bool: rewrite the picture already drawn under the item instead of
//                 the item's own pixels)
//   silhouette:   "shadow_colour" (colour whose rgb replaces every pixel's, alpha multiplies)
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/render/raster.h"

namespace eng {

class ShaderMaterial : public Resource {
    ENG_CLASS(ShaderMaterial, Resource)
public:
    static void bind(ClassBuilder<ShaderMaterial>& b);

    // The effect's name: "palette_swap", "silhouette" or "" (none).
    const std::string& get_shader() const { return shader_; }
    // Chooses the effect by name.
    void set_shader(const std::string& s);
    // Sets a named parameter.
    void set_shader_parameter(const std::string& name, const Variant& value);
    // A named parameter (nil when unset).
    Variant get_shader_parameter(const std::string& name) const;
    // Every parameter.
    const Dictionary& get_parameters() const { return params_; }
    // Replaces every parameter.
    void set_parameters(const Dictionary& d);

    // The per-pixel effect for the rasteriser (its colour map lives in this material).
    const raster::Effect& effect() const;
    // Whether the effect rewrites what is already drawn under the item (screen-reading).
    bool reads_screen() const { return get_shader_parameter("screen").as_bool(); }

private:
    std::string shader_;
    Dictionary params_;
    mutable bool dirty_ = true;
    mutable raster::Effect effect_;
    mutable raster::ColourMap map_;
    // Recomputes the effect and its colour map from the parameters.
    void rebuild() const;
};

}  // namespace eng
