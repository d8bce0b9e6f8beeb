// TilesetTextureSetter: forwards a resolved texture into an atlas source of a tile set, so that
// a ResourceSetterNew in texture form (property "texture") can re-skin a tile map layer. Tile
// sets are shared: every layer using the set changes at once.
#pragma once

#include "engine/core/node.h"
#include "engine/io/texture.h"
#include "engine/physics/tile_map_layer.h"

namespace kestrin {

class TilesetTextureSetter : public eng::Node {
    ENG_CLASS(TilesetTextureSetter, eng::Node)
public:
    static void bind(eng::ClassBuilder<TilesetTextureSetter>& b);

    eng::ObjectRef<eng::TileMapLayer> tile_map;
    int atlas_id = 0;
    eng::Signal<> texture_changed;

    eng::Ref<eng::Texture2D> get_texture() const { return texture_; }
    // Stores the texture, emits texture_changed and copies it into the tile set.
    void set_texture(const eng::Ref<eng::Texture2D>& t);
    // Copies the texture into atlas source atlas_id of the tile map's tile set, when it has one.
    void update();

private:
    eng::Ref<eng::Texture2D> texture_;
};

}  // namespace kestrin
