/*
 * Tests how an exposer turns its owner's listed properties into one comma-separated record and
 * back. ExposerTestBlock registers its fields by name, and the exposer reaches them through its
 * own list of names, whose order is the field order. Empty scenes placed in the loader's cache
 * stand for the items, so an id such as AC resolves to an object the test can compare. Reading a
 * whole record signals modifier_applied once; a short one changes the fields present and stays
 * silent.
 */
#include <gtest/gtest.h>

#include "editor/property_exposer.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/packed_scene.h"
#include "log_capture.h"
#include "test_map.h"

namespace kestrin {

// An entity with one property of each kind a record stores.
class ExposerTestBlock : public eng::Node {
    ENG_CLASS(ExposerTestBlock, eng::Node)
public:
    // The exposer finds properties by these names, so a field missing here could not be listed.
    static void bind(eng::ClassBuilder<ExposerTestBlock>& b) {
        b.property("item", &ExposerTestBlock::item);
        b.property("label", &ExposerTestBlock::label);
        b.property("count", &ExposerTestBlock::count);
        b.property("hidden", &ExposerTestBlock::hidden);
        b.property("tint", &ExposerTestBlock::tint);
        b.property("steps", &ExposerTestBlock::steps);
    }
    eng::Ref<eng::Resource> item;
    std::string label;
    int count = 1;
    bool hidden = false;
    eng::Color tint{1, 1, 1, 1};
    eng::Array steps;  // a list, but not on a track
};
ENG_REGISTER(ExposerTestBlock)

namespace {

using V = PropertyValue;

class Exposer : public ::testing::Test {
protected:
    void SetUp() override {
        PropertyExposer::set_map(testing::test_map());
        mushroom = std::make_shared<eng::PackedScene>();
        eng::ResourceLoader::cache("Scenes/Prefabs/Entities/Items/SuperMushroom.scene.json", mushroom);
        coin = std::make_shared<eng::PackedScene>();
        eng::ResourceLoader::cache("Scenes/Prefabs/Entities/Items/Coin.scene.json", coin);
        exposer = block.add_child(std::make_unique<PropertyExposer>());
        // get_string and apply_string work on the owner, so it must be set before either is
        // called.
        exposer->set_owner(&block);
        exposer->properties = eng::Array{"item", "label", "count", "hidden", "tint", "steps"};
    }
    eng::Ref<eng::PackedScene> mushroom, coin;
    ExposerTestBlock block;
    PropertyExposer* exposer = nullptr;
};

TEST_F(Exposer, NamesItselfWhenReady) {
    exposer->_ready();
    EXPECT_EQ(exposer->get_name(), PropertyExposer::NODE_NAME);
    EXPECT_EQ(block.get_node_or_null("EditorPropertyExposer"), exposer);
}

TEST_F(Exposer, WritesAndReadsTheEntitysValues) {
    block.item = coin;
    block.label = "A,B";
    block.count = 400;
    block.hidden = true;
    // The leading comma lets the record follow a tile's id. 400 is GQ (6 * 64 + 16), the comma in
    // the label becomes &, and the last two fields stay empty because a colour and a plain list
    // are not stored.
    EXPECT_EQ(exposer->get_string(), ",AB,A&B,GQ,B,,");

    ExposerTestBlock other;
    PropertyExposer* ex2 = other.add_child(std::make_unique<PropertyExposer>());
    ex2->set_owner(&other);
    ex2->properties = exposer->properties;
    int applied = 0;
    ex2->modifier_applied.connect(&other, [&] { ++applied; });
    // Two parts come before the fields, so AC is the item. BA reads as 1 * 64 + 0 = 64.
    ex2->apply_string("Cd,AD,AC,HI&THERE,BA,B,,");
    EXPECT_EQ(other.item, mushroom);
    EXPECT_EQ(other.label, "HI,THERE");
    EXPECT_EQ(other.count, 64);
    EXPECT_TRUE(other.hidden);
    EXPECT_EQ(applied, 1);

    // A short record: the first fields are read, the rest keep their values, no signal.
    ex2->apply_string("Cd,AD,!!,NEW");
    EXPECT_EQ(other.item, mushroom);  // "!!" names no scene
    EXPECT_EQ(other.label, "NEW");
    EXPECT_EQ(other.count, 64);
    EXPECT_EQ(applied, 1);

    // The loader hands over the fields it read.
    ex2->apply_fields({"AB", "X", "C", "A", "", ""});
    // Here the first field is the item itself, without the two leading parts.
    EXPECT_EQ(other.item, coin);
    EXPECT_EQ(other.count, 2);
    EXPECT_FALSE(other.hidden);
    EXPECT_EQ(applied, 2);
    ex2->apply_string("Cd");  // no id part: nothing to read
    EXPECT_EQ(other.label, "X");
    EXPECT_EQ(applied, 2);
}

TEST_F(Exposer, KindsOfLiveValues) {
    EXPECT_TRUE(property_value_of(eng::Variant(), false) == V::none());
    EXPECT_TRUE(property_value_of(eng::Variant(eng::Ref<eng::Resource>()), false) == V::none());
    EXPECT_TRUE(property_value_of(eng::Variant(mushroom), false) ==
                V::scene_path("Scenes/Prefabs/Entities/Items/SuperMushroom"));
    // The second argument marks the list as a track; without it an array counts as OTHER.
    EXPECT_TRUE(property_value_of(eng::Array{eng::Vector2i{1, 0}, eng::Vector2i{0, 1}}, true) ==
                V::track_path({{1, 0}, {0, 1}}));
    EXPECT_EQ(property_value_of(eng::Array{1}, false).kind, PropertyKind::OTHER);
    EXPECT_EQ(property_value_of(2.5, false).kind, PropertyKind::OTHER);
    EXPECT_TRUE(property_value_of(7, false) == V::integer(7));
    EXPECT_TRUE(property_value_of(true, false) == V::boolean(true));
    EXPECT_TRUE(property_value_of("x", false) == V::of_text("x"));
    // The map names scenes without their file extension.
    EXPECT_EQ(testing::test_map().get_map_id("Scenes/Prefabs/Entities/Items/SuperMushroom.scene.json"), "AC");
}

}  // namespace
}  // namespace kestrin
