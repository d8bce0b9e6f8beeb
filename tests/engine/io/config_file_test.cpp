/*
 * Checks the text notation for Variant values and the ConfigFile format built on it. The notation
 * tests go both ways, from value to exact text and back, then cover loose spellings and malformed
 * input. The ConfigFile tests parse sections and keys, write them as one canonical text and read
 * that again. Failures must name the line, and for load the file too, while the contents held
 * before stay as they were.
 */
#include "engine/io/config_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/io/files.h"
#include "../temp_dir.h"

namespace {

using namespace eng;

// A dictionary inside a dictionary with Vector2i keys, to show that keys need not be strings and
// that entries keep their insertion order in the text.
Dictionary tile_map() {
    Dictionary tiles;
    tiles.set(Vector2i(0, 8), Dictionary{{"index", 3}, {"flip_h", true}});
    tiles.set(Vector2i(8, 0), Dictionary{{"palette", "Shell"}});
    return Dictionary{{"columns", 4}, {"sheet_size", Vector2i(16, 16)}, {"tiles", tiles}};
}

// Every kind of value: its exact text, and reading the text gives the value back.
TEST(ValueNotation, EveryKindRoundTripsThroughItsText) {
    // text is both the expected output and the input for reading back, so it has to be the
    // canonical spelling, not just an acceptable one.
    struct Case {
        Variant value;
        const char* text;
    };
    const Case cases[] = {
        {Variant(), "null"},
        {true, "true"},
        {false, "false"},
        {12, "12"},
        {-9007199254740993LL, "-9007199254740993"},
        {0.5, "0.5"},
        {3.0, "3.0"},
        {-0.1, "-0.1"},
        {1e-7, "1e-07"},
        {1e300, "1e+300"},
        {"", "\"\""},
        {"text with \"escapes\" \\ and\nlines\tand tabs\r",
         R"("text with \"escapes\" \\ and\nlines\tand tabs\r")"},
        {std::string("bell\x07", 5), R"("bell\u0007")"},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {Vector2(1, 2.5), "Vector2(1.0, 2.5)"},
        {Vector2i(-1, 2), "Vector2i(-1, 2)"},
        {Rect2(0, 0.5, 4, 4), "Rect2(0.0, 0.5, 4.0, 4.0)"},
        {Rect2i(1, 2, 3, 4), "Rect2i(1, 2, 3, 4)"},
        {Color(1, 0, 0.25f, 1), "Color(1.0, 0.0, 0.25, 1.0)"},
        {NodePath("../Player:position"), "NodePath(\"../Player:position\")"},
        {Array{}, "[]"},
        {Array{1, "two", Array{3, Array{}}, Dictionary{}}, "[1, \"two\", [3, []], {}]"},
        {Dictionary{{"a", 1}, {"b", Array{true, false}}}, "{\"a\": 1, \"b\": [true, false]}"},
        {tile_map(),
         "{\"columns\": 4, \"sheet_size\": Vector2i(16, 16), \"tiles\": {Vector2i(0, 8): {\"index\": 3, "
         "\"flip_h\": "
         "true}, Vector2i(8, 0): {\"palette\": \"Shell\"}}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(variant_to_text(c.value), c.text);
        VariantParse p = text_to_variant(c.text);
        ASSERT_TRUE(p.ok()) << p.error;
        // The type is compared on its own so that a value coming back as another kind, such as 3.0
        // as an integer, is reported as such.
        EXPECT_EQ(p.value.type(), c.value.type());
        EXPECT_EQ(p.value, c.value);
    }
}

TEST(ValueNotation, ReadsLooseSpellingsAndSpecialNumbers) {
    // Spaces and line breaks around elements don't matter when reading.
    EXPECT_EQ(text_to_variant("  [ 1 ,\n  2 ]  ").value, (Array{1, 2}));
    // Whole numbers are accepted where the type holds floats; writing would give "Vector2(1.0,
    // 2.0)".
    EXPECT_EQ(text_to_variant("Vector2(1, 2)").value, Variant(Vector2(1, 2)));
    // Alpha may be left out and is then 1.
    EXPECT_EQ(text_to_variant("Color(1, 0, 0)").value, Variant(Color(1, 0, 0, 1)));
    // The second character is a surrogate pair: d83d and de00 combine to U+1F600, which takes four
    // bytes in UTF-8. Encoding each half by itself would give invalid text.
    EXPECT_EQ(text_to_variant("\"\\u00e9\\ud83d\\ude00\"").value, Variant("\xC3\xA9\xF0\x9F\x98\x80"));
    // Twenty digits exceed the 64-bit integer range, so the number becomes a float rather than
    // wrapping or failing.
    EXPECT_EQ(text_to_variant("99999999999999999999").value.type(), VariantType::FLOAT);
    EXPECT_TRUE(std::isinf(text_to_variant("-inf").value.as_float()));
    // isnan is needed because a NaN never equals itself.
    EXPECT_TRUE(std::isnan(text_to_variant("nan").value.as_float()));
    EXPECT_EQ(variant_to_text(text_to_variant("-inf").value), "-inf");
}

TEST(ValueNotation, MalformedTextGivesAnErrorNotAValue) {
    // Covers unclosed brackets and strings, missing separators and values, wrong argument counts
    // and kinds, unknown names, a second value after the first, and bad escapes.
    const char* bad[] = {
        "",      "[1, 2",      "{\"a\" 1}", "\"open",    "Vector2(1)", "Vector2i(1, \"x\")", "Banana(1)",
        "truth", "1 2",        "\"\\q\"",   "{\"a\": }", "[,]",        "Vector2i(1e10, 0)",  "\"\\u12\"",
        "-",     "NodePath(3)"};
    for (const char* text : bad) {
        VariantParse p = text_to_variant(text);
        EXPECT_FALSE(p.ok()) << text;
        EXPECT_TRUE(p.value.is_nil()) << text;
        EXPECT_NE(p.error.find("line 1"), std::string::npos) << p.error;
    }
    // Hostile nesting is refused instead of exhausting the stack.
    std::string deep(100000, '[');
    // The brackets are never closed either, so looking for "nested" shows that the depth limit
    // stopped the parse and not the end of the text.
    EXPECT_NE(text_to_variant(deep).error.find("nested"), std::string::npos);
}

// Deliberately untidy input: comments, spaces around "=", sections without a blank line between
// them, and an array spread over several lines. None of this survives encode(), but the values do.
const char* SETTINGS_TEXT =
    "; written by an older version\n"
    "[video]\n"
    "mode=1\n"
    "scale = 2\n"
    "\n"
    "[game]\n"
    "lang=\"es\"\n"
    "characters=[0, 1, 2, 3]\n"
    "old_unknown_key={\"kept\": Vector2(1, 2)}  ; trailing comment\n"
    "[visuals]\n"
    "resource_packs=[\n"
    "  \"BaseAssets\",\n"
    "  \"Shiny\"\n"
    "]\n";

TEST(ConfigFile, ParsesSectionsKeysInOrderAndKeepsUnknownKeys) {
    ConfigFile cf;
    ASSERT_TRUE(cf.parse(SETTINGS_TEXT)) << cf.last_error();
    // Sections come back in file order; sorting would put "game" first.
    EXPECT_EQ(cf.get_sections(), (std::vector<std::string>{"video", "game", "visuals"}));
    EXPECT_EQ(cf.get_section_keys("game"),
              (std::vector<std::string>{"lang", "characters", "old_unknown_key"}));
    EXPECT_EQ(cf.get_value("video", "scale"), Variant(2));
    EXPECT_EQ(cf.get_value("game", "old_unknown_key"), Variant(Dictionary{{"kept", Vector2(1, 2)}}));
    EXPECT_EQ(cf.get_value("visuals", "resource_packs"), Variant(Array{"BaseAssets", "Shiny"}));
    // A section that isn't there yields the default passed in.
    EXPECT_EQ(cf.get_value("audio", "music", 10), Variant(10));
    EXPECT_TRUE(cf.has_section_key("video", "mode"));
    // "lang" exists under "game", so keys must be looked up per section.
    EXPECT_FALSE(cf.has_section_key("video", "lang"));
    EXPECT_TRUE(cf.get_section_keys("audio").empty());

    // Writing is deterministic: one canonical text, and that text reads back to itself.
    const std::string expected =
        "[video]\n"
        "mode=1\n"
        "scale=2\n"
        "\n"
        "[game]\n"
        "lang=\"es\"\n"
        "characters=[0, 1, 2, 3]\n"
        "old_unknown_key={\"kept\": Vector2(1.0, 2.0)}\n"
        "\n"
        "[visuals]\n"
        "resource_packs=[\"BaseAssets\", \"Shiny\"]\n";
    // Comments are dropped, "scale = 2" loses its spaces, Vector2(1, 2) gains its decimals, the
    // array is joined on one line and a blank line separates sections.
    EXPECT_EQ(cf.encode(), expected);
    ConfigFile again;
    ASSERT_TRUE(again.parse(cf.encode()));
    EXPECT_EQ(again.encode(), expected);

    // The settings store works on the two-level dictionary form.
    Dictionary d = cf.to_dictionary();
    EXPECT_EQ(d.keys(), (std::vector<Variant>{"video", "game", "visuals"}));
    EXPECT_EQ(d.get("video"), Variant(Dictionary{{"mode", 1}, {"scale", 2}}));
    ConfigFile rebuilt;
    rebuilt.set_from_dictionary(d);
    // Equal text also proves that section and key order survive the trip through the dictionary.
    EXPECT_EQ(rebuilt.encode(), expected);
}

TEST(ConfigFile, SetEraseAndOddNames) {
    ConfigFile cf;
    cf.set_value("audio", "music", 3);
    cf.set_value("audio", "sfx", 10);
    cf.set_value("audio", "music", 5);  // replaced in place, order kept
    cf.set_value("", "top", "level");
    // These names contain the format's own "=", "]" and quote characters, plus outer spaces that
    // trimming would lose. encode() has to write them so that parse() returns them unchanged.
    cf.set_value("odd = section]", " key=with\"stuff ", 1.5);
    EXPECT_EQ(cf.get_section_keys("audio"), (std::vector<std::string>{"music", "sfx"}));
    EXPECT_EQ(cf.get_value("audio", "music"), Variant(5));

    ConfigFile back;
    ASSERT_TRUE(back.parse(cf.encode())) << cf.encode();
    EXPECT_EQ(back.get_value("", "top"), Variant("level"));
    EXPECT_EQ(back.get_value("odd = section]", " key=with\"stuff "), Variant(1.5));
    EXPECT_EQ(back.encode(), cf.encode());

    cf.set_value("audio", "sfx", Variant());  // nil erases
    EXPECT_FALSE(cf.has_section_key("audio", "sfx"));
    cf.erase_section_key("audio", "music");  // the emptied section goes too
    EXPECT_FALSE(cf.has_section("audio"));
    cf.erase_section("odd = section]");
    // The section with the empty name is a section like the others and is still listed.
    EXPECT_EQ(cf.get_sections(), (std::vector<std::string>{""}));
}

TEST(ConfigFile, ErrorsNameTheLineAndKeepThePreviousContents) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"[video]\nmode=1\nscale=\n", "line 3"},
        {"[video\nmode=1\n", "line 1"},
        {"[a]\nkey 1\n", "line 2"},
        {"[a]\nk=1 2\n", "line 2"},
        {"[a]\nk=[1,\n2,\n", "line 4"},
        {"[a]\n=5\n", "line 2"},
    };
    for (const auto& c : cases) {
        ConfigFile cf;
        // A marker set before the failing parse; finding it afterwards shows that nothing was
        // cleared or half replaced.
        cf.set_value("keep", "me", 1);
        EXPECT_FALSE(cf.parse(c.text)) << c.text;
        EXPECT_NE(cf.last_error().find(c.line), std::string::npos) << c.text << " -> " << cf.last_error();
        EXPECT_EQ(cf.get_value("keep", "me"), Variant(1));
    }
}

TEST(ConfigFile, SaveAndLoadNameTheFile) {
    test::TempDir t;
    ConfigFile cf;
    cf.set_value("game", "lang", "en");
    ASSERT_TRUE(cf.save(t / "settings.cfg")) << cf.last_error();
    ConfigFile loaded;
    ASSERT_TRUE(loaded.load(t / "settings.cfg")) << loaded.last_error();
    EXPECT_EQ(loaded.get_value("game", "lang"), Variant("en"));

    EXPECT_FALSE(loaded.load(t / "missing.cfg"));
    EXPECT_NE(loaded.last_error().find("missing.cfg"), std::string::npos);
    ASSERT_TRUE(fs::write_file_atomic(t / "broken.cfg", "[game]\nlang=\"en\n"));
    EXPECT_FALSE(loaded.load(t / "broken.cfg"));
    EXPECT_NE(loaded.last_error().find("broken.cfg"), std::string::npos);
    EXPECT_NE(loaded.last_error().find("line 2"), std::string::npos);
    // The value from the first load is still there after two failed ones, one for a missing file
    // and one for a bad one.
    EXPECT_EQ(loaded.get_value("game", "lang"), Variant("en"));
}

}  // namespace
