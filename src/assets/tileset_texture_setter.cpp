/*
 * Keeps one texture and writes it into an atlas source of a layer's tile set when the texture
 * property is set or update is called.
 */
#include "assets/tileset_texture_setter.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(TilesetTextureSetter)

void TilesetTextureSetter::bind(ClassBuilder<TilesetTextureSetter>& b) {
    // A plain member, like atlas_id: changing it writes nothing until update runs.
    b.property("tile_map", &TilesetTextureSetter::tile_map);
    b.property("texture", &TilesetTextureSetter::get_texture, &TilesetTextureSetter::set_texture);
    b.property("atlas_id", &TilesetTextureSetter::atlas_id);
    b.method("update", &TilesetTextureSetter::update);
    b.signal("texture_changed", &TilesetTextureSetter::texture_changed);
}

void TilesetTextureSetter::set_texture(const Ref<Texture2D>& t) {
    texture_ = t;
    texture_changed.emit();
    update();
}

void TilesetTextureSetter::update() {
    TileMapLayer* layer = tile_map.get();
    // A null texture stops here, so the atlas keeps the one it had.
    if (!layer || !texture_) return;
    Ref<TileSet> set = layer->get_tile_set();
    if (!set || !set->has_source(atlas_id)) return;
    if (auto atlas = std::dynamic_pointer_cast<TileSetAtlasSource>(set->get_source(atlas_id)))
        atlas->set_texture(texture_);
}

}  // namespace kestrin
