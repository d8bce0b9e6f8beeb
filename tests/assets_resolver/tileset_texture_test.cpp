/*
 * Aims a setter at one of two layers that share a tile set and swaps the atlas texture, first
 * through the property name and then through the method. Both layers must see the first swap, and
 * the second must do nothing.
 */
#include <gtest/gtest.h>

#include "assets/tileset_texture_setter.h"
#include "engine/testing/harness.h"

using namespace eng;
using kestrin::TilesetTextureSetter;

TEST(TilesetTextureSetter, ReskinsTheSharedAtlasOfEveryLayer) {
    eng::testing::Harness h;
    auto set = std::make_shared<TileSet>();
    auto atlas = std::make_shared<TileSetAtlasSource>();
    auto old_tex = std::make_shared<Texture2D>(Image(32, 32, Image::rgba(0, 255, 0)));
    atlas->set_texture(old_tex);
    set->add_source(atlas, 0);
    auto* a = h.tree().get_root()->add_child(new TileMapLayer());
    auto* b = h.tree().get_root()->add_child(new TileMapLayer());
    a->set_tile_set(set);
    b->set_tile_set(set);
    auto* setter = h.tree().get_root()->add_child(new TilesetTextureSetter());
    setter->tile_map = a;
    int changed = 0;
    setter->texture_changed.connect([&] { ++changed; });
    auto night = std::make_shared<Texture2D>(Image(32, 32, Image::rgba(0, 0, 80)));
    setter->set("texture", Variant(night));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(atlas->get_texture(), night);
    // Layer b was never given to the setter. It sees the change because both layers point to one
    // set, whose source 0 is this same atlas object.
    EXPECT_EQ(std::dynamic_pointer_cast<TileSetAtlasSource>(b->get_tile_set()->get_source(0))->get_texture(), night);

    setter->atlas_id = 7;  // no such source: nothing changes
    setter->set_texture(old_tex);
    EXPECT_EQ(atlas->get_texture(), night);
}
