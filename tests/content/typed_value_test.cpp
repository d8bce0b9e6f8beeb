// The typed value notation of the sheet tile maps: writing and reading back.
#include <gtest/gtest.h>

#include "typed_value.h"

using namespace kestrin::gfx;

TEST(ContentTypedValue, WritesAndReadsEveryKind) {
    TypedMap entry = {{TypedValue("flip_h"), TypedValue(true)}, {TypedValue("index"), TypedValue(-12)}};
    TypedMap tiles = {{TypedValue(Vec2i{8, -16}), TypedValue(entry)}};
    TypedList list = {TypedValue("a \"q\" \\ b"), TypedValue(3), TypedValue(false), TypedValue()};
    TypedMap doc = {{TypedValue("tiles"), TypedValue(tiles)},
                    {TypedValue("list"), TypedValue(list)},
                    {TypedValue(7), TypedValue(TypedMap{})}};
    // Entries come out in the order they were listed, tiles, list, then 7, so the expected text
    // can be compared exactly.
    std::string text = write_typed(TypedValue(doc));
    EXPECT_EQ(text,
              "{\"tiles\": {Vector2i(8, -16): {\"flip_h\": true, \"index\": -12}}, "
              "\"list\": [\"a \\\"q\\\" \\\\ b\", 3, false, null], 7: {}}");
    EXPECT_EQ(parse_typed(text), TypedValue(doc));
    // The reader accepts spaces that the writer never puts out, here around the brackets and
    // inside the vector.
    EXPECT_EQ(parse_typed(" [ Vector2i( 1 ,2 ) ] "), TypedValue(TypedList{TypedValue(Vec2i{1, 2})}));
}

TEST(ContentTypedValue, RejectsMalformedText) {
    // Some of these start well: "12x" and "[1] 2" hold a full value followed by leftovers, and "-"
    // is a sign without digits. A reader that stopped at the first complete value would let the
    // first two through.
    for (const char* bad : {"", "{", "[1,", "Vector2i(1)", "\"open", "{1 2}", "12x", "[1] 2", "-"})
        EXPECT_THROW(parse_typed(bad), std::runtime_error) << bad;
    std::string deep(200, '[');
    EXPECT_THROW(parse_typed(deep), std::runtime_error);
}
