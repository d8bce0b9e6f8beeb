/*
 * Fixes the exact text the JSON writers produce and the values, key order and error positions the
 * parser returns. The writer tests compare whole strings, so a change in spacing, escaping or
 * number format fails them. sample() is the document shared by the writer tests and the read-back
 * check, which ties the two halves together.
 */
#include "engine/io/json.h"

#include <gtest/gtest.h>

namespace {

using namespace eng;

// Keys are out of alphabetical order at both levels, so insertion order and sorted order give
// different text. Empty containers, a nil value and a string that needs escapes are included as
// well.
Variant sample() {
    return Dictionary{{"name", "New Pack"},
                      {"version", "1.0"},
                      {"b", Array{1, 2.5, Dictionary{{"z", true}, {"a", Variant()}}}},
                      {"empty", Dictionary{}},
                      {"list", Array{}},
                      {"author", "Me \"quoted\"\n"}};
}

TEST(JsonWrite, ThreeWritersGiveTheseExactBytes) {
    // The compact and tabbed writers keep insertion order, and empty containers stay on one line
    // even when tabbed.
    EXPECT_EQ(json_compact(sample()),
              R"({"name":"New Pack","version":"1.0","b":[1,2.5,{"z":true,"a":null}],"empty":{},"list":[],)"
              R"("author":"Me \"quoted\"\n"})");
    EXPECT_EQ(json_tabbed(sample()),
              "{\n"
              "\t\"name\": \"New Pack\",\n"
              "\t\"version\": \"1.0\",\n"
              "\t\"b\": [\n"
              "\t\t1,\n"
              "\t\t2.5,\n"
              "\t\t{\n"
              "\t\t\t\"z\": true,\n"
              "\t\t\t\"a\": null\n"
              "\t\t}\n"
              "\t],\n"
              "\t\"empty\": {},\n"
              "\t\"list\": [],\n"
              "\t\"author\": \"Me \\\"quoted\\\"\\n\"\n"
              "}");
    // Sorting reaches into the dictionary nested in the array, while the array keeps its own
    // order. The last argument adds a final newline.
    EXPECT_EQ(json_sorted(sample(), "", true),
              R"({"author":"Me \"quoted\"\n","b":[1,2.5,{"a":null,"z":true}],"empty":{},"list":[],)"
              R"("name":"New Pack","version":"1.0"})"
              "\n");
    // The second argument is the indent for each level; when it is empty, as above, everything
    // goes on one line.
    EXPECT_EQ(json_sorted(Dictionary{{"version", "1.0"}, {"name", "x"}}, "\t"),
              "{\n\t\"name\": \"x\",\n\t\"version\": \"1.0\"\n}");
    EXPECT_EQ(json_tabbed(Array{}, true), "[]\n");
}

// Control characters and DEL never stand raw in written text, and read back unchanged.
TEST(JsonWrite, StringsEscapeEveryControlCharacter) {
    const std::string raw = std::string("a\"\\\n\t\r\b\f") + '\x01' + '\x7f' + "\xC3\xA9";
    std::string out;
    json_append_string(out, raw);
    EXPECT_EQ(out, "\"a\\\"\\\\\\n\\t\\r\\b\\f\\u0001\\u007f\xC3\xA9\"");
    JsonParse back = json_parse(out);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.value.as_string(), raw);
}

TEST(JsonWrite, NumbersInShortAndFullForm) {
    struct Case {
        Variant v;
        const char* short_form;
        const char* full_form;
    };
    // The short form rounds to 14 significant digits, which turns 0.30000000000000004 into 0.3,
    // and drops both a trailing .0 and the sign of zero. The full form keeps enough digits to read
    // back the same double. Integers are exact in both, and infinity, which JSON cannot express,
    // becomes null.
    const Case cases[] = {
        {3.0, "3", "3.0"},
        {0.1 + 0.2, "0.3", "0.30000000000000004"},
        {-0.0, "0", "-0.0"},
        {1.0 / 3.0, "0.33333333333333", "0.3333333333333333"},
        {1e21, "1e+21", "1e+21"},
        {int64_t(1) << 60, "1152921504606846976", "1152921504606846976"},
        {std::numeric_limits<double>::infinity(), "null", "null"},
    };
    for (const auto& c : cases) {
        JsonWriteOptions full;
        full.full_precision = true;
        EXPECT_EQ(json_compact(c.v), c.short_form);
        EXPECT_EQ(json_write(c.v, full), c.full_form);
    }
    // Values without a JSON form are written as their readable text.
    EXPECT_EQ(json_compact(Array{Vector2(1, 2), Vector2i(3, 4)}), R"x(["(1.0, 2.0)","(3, 4)"])x");
    // JSON keys must be strings, so the integer key is written as quoted text.
    EXPECT_EQ(json_compact(Dictionary{{1, "one"}}), R"({"1":"one"})");
}

TEST(JsonRead, NumbersAreRealsUnlessIntegersAreKept) {
    const char* text = R"({"i": 3, "f": 2.5, "big": 18446744073709551615, "neg": -4, "list": [1, {"x": 0}]})";
    JsonParse p = json_parse(text);
    ASSERT_TRUE(p.ok()) << p.error;
    const Dictionary& d = p.value.as_dictionary();
    // By default even a number written without a decimal point becomes a FLOAT, at any depth shown
    // here. Keys keep the order of the text.
    EXPECT_EQ(d.get("i").type(), VariantType::FLOAT);
    EXPECT_EQ(d.get("i").as_float(), 3.0);
    EXPECT_EQ(d.get("list").as_array()[1].as_dictionary().get("x").type(), VariantType::FLOAT);
    EXPECT_EQ(d.keys(), (std::vector<Variant>{"i", "f", "big", "neg", "list"}));

    JsonReadOptions keep;
    // Whole numbers now stay integers where they fit. The value of "big" is 2^64 - 1, above the
    // int64 maximum of 2^63 - 1, so it becomes a FLOAT and does not wrap or fail.
    keep.numbers_as_float = false;
    JsonParse q = json_parse(text, keep);
    ASSERT_TRUE(q.ok());
    const Dictionary& e = q.value.as_dictionary();
    EXPECT_EQ(e.get("i"), Variant(3));
    EXPECT_EQ(e.get("neg"), Variant(-4));
    EXPECT_EQ(e.get("f"), Variant(2.5));
    EXPECT_EQ(e.get("big").type(), VariantType::FLOAT);  // past int64

    // What the writer writes reads back to the same document.
    EXPECT_EQ(json_parse(json_tabbed(sample()), keep).value, sample());
}

TEST(JsonRead, MalformedTextGivesLineAndColumn) {
    struct Case {
        const char* text;
        int line;
        int column;
    };
    // Lines and columns count from 1. Text that ends too early is reported one past its last
    // character: "[1, 2" has five, so column 6. The cut-off "tru" starts at column 3 but is
    // reported at 6, where it breaks off.
    const Case cases[] = {
        {"{\"a\": 1,\n  \"b\": }", 2, 8}, {"[1, 2", 1, 6},     {"", 1, 1},
        {"{\"a\": 1} extra", 1, 10},      {"\n\n  tru", 3, 6},
    };
    for (const auto& c : cases) {
        JsonParse p = json_parse(c.text);
        EXPECT_FALSE(p.ok()) << c.text;
        EXPECT_TRUE(p.value.is_nil());
        EXPECT_EQ(p.line, c.line) << c.text << ": " << p.error;
        EXPECT_EQ(p.column, c.column) << c.text << ": " << p.error;
        // Finding the prefix at position 0 means the message starts with the location.
        EXPECT_EQ(p.error.rfind("line " + std::to_string(c.line) + ", column ", 0), 0u) << p.error;
    }
    // 100000 unclosed brackets must come back as an ordinary error; a parser that recursed once
    // per level without a bound could run out of stack.
    std::string deep(100000, '[');
    JsonParse p = json_parse(deep);
    EXPECT_FALSE(p.ok());
}

}  // namespace
