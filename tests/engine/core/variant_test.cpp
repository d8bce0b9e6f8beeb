/*
 * Pins down the value semantics of Variant and of the containers and paths used with it:
 * conversion, equality, copying, key order, path parsing and interpolation. Each test builds its
 * values in place and needs no tree or other engine state.
 */
#include <gtest/gtest.h>

#include "engine/core/variant.h"

using namespace eng;

TEST(Variant, ConversionsAndTruthiness) {
    EXPECT_EQ(Variant(3).as_float(), 3.0);
    EXPECT_EQ(Variant(2.9).as_int(), 2);
    // Conversion cuts toward zero; rounding down would give -3.
    EXPECT_EQ(Variant(-2.9).as_int(), -2);
    EXPECT_EQ(Variant("x").as_int(7), 7);
    // Casting NaN to an integer is undefined in C++, so it has to be caught first and answered
    // with the fallback.
    EXPECT_EQ(Variant(std::nan("")).as_int(5), 5);
    EXPECT_FALSE(Variant().as_bool());
    EXPECT_FALSE(Variant("").as_bool());
    EXPECT_FALSE(Variant(Array()).as_bool());
    EXPECT_TRUE(Variant(Array{1}).as_bool());
    EXPECT_EQ(Variant("#ff0000").as_color(), Color(1, 0, 0, 1));
    EXPECT_EQ(Variant(Vector2i(3, 4)).as_vector2(), Vector2(3, 4));
}

TEST(Variant, NumbersCompareAcrossKinds) {
    EXPECT_EQ(Variant(1), Variant(1.0));
    EXPECT_NE(Variant(1), Variant("1"));
    // Values that compare equal must hash equal, or 1 and 1.0 could end up as two keys in a hash
    // table.
    EXPECT_EQ(Variant(1).hash(), Variant(1.0).hash());
}

TEST(Variant, ContainersAreValues) {
    Array a{1, 2};
    Array b = a;
    b.push_back(3);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 3u);

    Dictionary d{{"a", 1}};
    Variant v = d;
    // Writes through a reference into v's own dictionary; d must not see the new key.
    v.dictionary_ref()["b"] = 2;
    EXPECT_FALSE(d.has("b"));
    EXPECT_TRUE(v.as_dictionary().has("b"));
}

TEST(Variant, DictionaryKeepsInsertionOrderAndErases) {
    Dictionary d;
    d["z"] = 1;
    d["a"] = 2;
    d["m"] = 3;
    d.erase("a");
    // An erased key that comes back goes to the end instead of its old place, hence z, m, a.
    d["a"] = 4;
    std::vector<std::string> keys;
    for (auto& k : d.keys()) keys.push_back(k.as_string());
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "m", "a"}));
    EXPECT_EQ(d.get("missing", 9).as_int(), 9);
    Dictionary other{{"m", 30}, {"n", 40}};
    // Without the second argument a merge adds missing keys and keeps present ones, so m stays 3;
    // with true it becomes 30.
    d.merge(other);
    EXPECT_EQ(d.get("m").as_int(), 3);
    d.merge(other, true);
    EXPECT_EQ(d.get("m").as_int(), 30);
    EXPECT_EQ(d.get("n").as_int(), 40);
}

TEST(Variant, NodePathParts) {
    NodePath p("../Player/Sprite:modulate:a");
    EXPECT_FALSE(p.is_absolute());
    EXPECT_EQ(p.names(), (std::vector<std::string>{"..", "Player", "Sprite"}));
    EXPECT_EQ(p.subnames(), (std::vector<std::string>{"modulate", "a"}));
    NodePath abs("/root/Global");
    EXPECT_TRUE(abs.is_absolute());
    EXPECT_EQ(abs.names().size(), 2u);
}

TEST(Variant, LerpKeepsKinds) {
    // 2.5 becomes 3; cutting off the fraction would give 2.
    EXPECT_EQ(variant_lerp(0, 10, 0.25).as_int(), 3);  // ints round
    EXPECT_DOUBLE_EQ(variant_lerp(0.0, 10.0, 0.25).as_float(), 2.5);
    EXPECT_EQ(variant_lerp(Vector2(0, 0), Vector2(4, 8), 0.5).as_vector2(), Vector2(2, 4));
    // Text cannot be blended, so it keeps the start value at half way and has switched at weight
    // 1.
    EXPECT_EQ(variant_lerp("a", "b", 0.5).as_string(), "a");
    EXPECT_EQ(variant_lerp("a", "b", 1.0).as_string(), "b");
}
