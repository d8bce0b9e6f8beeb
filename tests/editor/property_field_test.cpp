/*
 * Checks the text field written for a single property value, reading it back, and whole lists of
 * fields. The value's kind chooses the encoding: letters for track steps, map ids for scenes, one
 * or two base-64 digits for integers, A or B for booleans. Reading is guided by the kind the
 * property already has, so the tests prepare a property before applying a field. An integer that
 * cannot be written leaves an empty field that still keeps its place.
 */
#include <gtest/gtest.h>

#include "editor/property_field.h"
#include "log_capture.h"
#include "test_map.h"

namespace kestrin {
namespace {

using testing::LogCapture;
using V = PropertyValue;

// Step letters run clockwise from up-left, with A for up-left, B for up, D for right, F for down
// and H for left.
const eng::Vector2i kUp{0, -1}, kRight{1, 0}, kDown{0, 1}, kUpLeft{-1, -1}, kLeft{-1, 0};

// Field written for each kind of value, and what reading it back into a property of the same
// kind (at its default) gives.
TEST(PropertyField, EveryKindRoundTrips) {
    const EntityIDMap map = testing::test_map();
    struct Case {
        const char* name;
        V value;
        const char* field;
        V fresh;      // the property before reading
        V read_back;  // after reading the field
    };
    // A comma separates fields, so text stores it as &, and = is stored as \x1f. That literal is
    // split in two because B would otherwise be read as another hex digit. !! stands for no known
    // scene and leaves the property as it was.
    const Case cases[] = {
        {"path", V::track_path({kUpLeft, kUp, kRight, kDown, kLeft}), "ABDFH", V::track_path({}),
         V::track_path({kUpLeft, kUp, kRight, kDown, kLeft})},
        {"label", V::of_text("HI, THERE"), "HI& THERE", V::of_text(""), V::of_text("HI, THERE")},
        {"label", V::of_text("A=B"),
         "A\x1f"
         "B",
         V::of_text(""), V::of_text("A=B")},
        {"label", V::of_text("R&D"), "R&D", V::of_text(""), V::of_text("R,D")},  // '&' reads back as ','
        {"label", V::of_text(""), "", V::of_text("OLD"), V::of_text("")},
        {"item", V::scene_path("Scenes/Prefabs/Entities/Items/SuperMushroom"), "AC", V::none(),
         V::scene_path("Scenes/Prefabs/Entities/Items/SuperMushroom")},
        {"enemy", V::scene_path("Scenes/Prefabs/Entities/Items/Coin"), "AB", V::scene_path("X"),
         V::scene_path("Scenes/Prefabs/Entities/Items/Coin")},
        {"enemy", V::scene_path("Scenes/NotInMap"), "!!", V::scene_path("Keep"), V::scene_path("Keep")},
        {"item", V::none(), "!!", V::none(), V::none()},
        {"count", V::integer(0), "A", V::integer(9), V::integer(0)},
        {"count", V::integer(63), "/", V::integer(9), V::integer(63)},
        {"count", V::integer(400), "GQ", V::integer(9), V::integer(400)},
        {"count", V::integer(4095), "//", V::integer(9), V::integer(4095)},
        {"on", V::boolean(false), "A", V::boolean(true), V::boolean(false)},
        {"on", V::boolean(true), "B", V::boolean(false), V::boolean(true)},
        {"tint", V::of_other(eng::Color(1, 0, 0, 1)), "", V::of_other(7), V::of_other(7)},
    };
    for (const auto& c : cases) {
        const EntityProperty p{c.name, c.value};
        EXPECT_EQ(property_field(p, map, "t"), c.field) << c.name;
        EntityProperty q{c.name, c.fresh};
        apply_property_field(q, c.field, map, "t");
        EXPECT_TRUE(q.value == c.read_back) << c.name << " field \"" << c.field << "\"";
    }
}

TEST(PropertyField, NullTakesASceneOnlyWhenNamedItem) {
    const EntityIDMap map = testing::test_map();
    // A null value gives no kind to go by, so the name item is what permits reading a scene id.
    EntityProperty item{"item", V::none()};
    apply_property_field(item, "AC", map, "t");
    EXPECT_TRUE(item.value == V::scene_path("Scenes/Prefabs/Entities/Items/SuperMushroom"));
    EntityProperty other{"target", V::none()};
    apply_property_field(other, "AC", map, "t");
    EXPECT_TRUE(other.value == V::none());
    EntityProperty unknown{"item", V::none()};
    apply_property_field(unknown, "ZZ", map, "t");
    EXPECT_TRUE(unknown.value == V::none());
}

TEST(PropertyField, TrackPathAppendsAndDropsWhatIsNotADirection) {
    const EntityIDMap map = testing::test_map();
    EntityProperty path{"path", V::track_path({kRight})};
    LogCapture log;
    apply_property_field(path, "BZI=D", map, "t");  // Z, I and = are no direction
    // Steps are added after the existing right: B adds up and D adds right.
    EXPECT_TRUE(path.value == V::track_path({kRight, kUp, kRight}));
    EXPECT_EQ(log.warnings.size(), 3u);

    // Two cells in one step has no letter, so the step is dropped and the path closes up around
    // it.
    EntityProperty odd{"path", V::track_path({kRight, {2, 0}, kDown})};
    EXPECT_EQ(property_field(odd, map, "t"), "DF");
    EXPECT_TRUE(log.warned("track step (2, 0)"));
}

TEST(PropertyField, IntegersTheFormatCannotHoldAreLeftOut) {
    const EntityIDMap map = testing::test_map();
    LogCapture log;
    const std::vector<EntityProperty> props = {
        {"a", V::integer(4096)}, {"b", V::integer(-1)}, {"c", V::integer(5)}};
    // Two digits reach 63 * 64 + 63 = 4095, so 4096 and -1 become empty. A comma goes before each
    // field, which leaves F for 5 in third place.
    EXPECT_EQ(property_fields(props, map, "Scenes/Test/Block"), ",,,F");
    EXPECT_EQ(log.warnings.size(), 2u);
    EXPECT_TRUE(log.warned("Scenes/Test/Block: property \"a\": 4096"));

    // Reading them back leaves the first two as they were and still reaches the third.
    std::vector<EntityProperty> fresh = {{"a", V::integer(1)}, {"b", V::integer(2)}, {"c", V::integer(3)}};
    EXPECT_TRUE(apply_property_fields(fresh, {"", "", "F"}, map, "t"));
    EXPECT_EQ(fresh[0].value.number, 1);
    EXPECT_EQ(fresh[1].value.number, 2);
    EXPECT_EQ(fresh[2].value.number, 5);

    EntityProperty bad{"n", V::integer(3)};
    apply_property_field(bad, "!", map, "t");
    EXPECT_EQ(bad.value.number, -1);  // a character outside the alphabet reads as -1
}

TEST(PropertyField, ShortRecordStopsAndKeepsTheRest) {
    const EntityIDMap map = testing::test_map();
    std::vector<EntityProperty> props = {
        {"a", V::integer(1)}, {"b", V::boolean(false)}, {"c", V::of_text("X")}};
    // Fields are applied in order until one is missing: a and b have changed by the time false is
    // returned, and nothing is rolled back.
    EXPECT_FALSE(apply_property_fields(props, {"C", "B"}, map, "t"));
    EXPECT_EQ(props[0].value.number, 2);
    EXPECT_TRUE(props[1].value.flag);
    EXPECT_EQ(props[2].value.text, "X");
    EXPECT_TRUE(apply_property_fields(props, {"C", "B", "Y", "extra"}, map, "t"));
    EXPECT_EQ(props[2].value.text, "Y");
}

}  // namespace
}  // namespace kestrin
