// Master palette and palette files -> the palette JSON the generator reads.
#include <gtest/gtest.h>

#include "painter.h"
#include "palette_file.h"

using namespace kestrin::gfx;

TEST(ContentPalette, PaletteFileGivesExactJsonThatReadsBack) {
    // The gold entry is written in lowercase here but must come out as #D8A800, so the spelling in
    // the master file does not reach the JSON.
    MasterPalette m =
        MasterPalette::parse(SourceText("m.pal", "# greys\nblack #000000\nsky #5C94FC\ngold #d8a800\n"));
    // A palette line may mix names from m, the word transparent, which m does not define and which
    // becomes #00000000, and a literal with alpha such as #11223344.
    auto entries = parse_palette_file(
        SourceText("p.pal", "Day transparent black sky gold\nOdd #11223344 gold gold black\n"), m);
    std::string json = palette_json(entries);
    EXPECT_EQ(
        json,
        "{\n\t\"palettes\": {\n\t\t\"Day\": [\n\t\t\t\"#00000000\",\n\t\t\t\"#000000\",\n\t\t\t\"#5C94FC\",\n"
        "\t\t\t\"#D8A800\"\n\t\t],\n\t\t\"Odd\": "
        "[\n\t\t\t\"#11223344\",\n\t\t\t\"#D8A800\",\n\t\t\t\"#D8A800\",\n"
        "\t\t\t\"#000000\"\n\t\t]\n\t}\n}\n");
    auto read = parse_palette_json(json);
    ASSERT_EQ(read.size(), 2u);
    // Six digits carry no alpha, so #5C94FC reads back with 255, while the eight-digit value keeps
    // its own 0x44.
    EXPECT_EQ(read["Day"][2], (Rgba{0x5C, 0x94, 0xFC, 255}));
    EXPECT_EQ(read["Odd"][0], (Rgba{0x11, 0x22, 0x33, 0x44}));
}

TEST(ContentPalette, MistakesNameFileAndLine) {
    MasterPalette m = MasterPalette::parse(SourceText("m.pal", "black #000000\n"));
    const std::pair<std::string, std::string> cases[] = {
        {"A black black black\n", "p.pal:1: expected \"<id> <colour 0>"},
        {"\nA black black black navy\n", "p.pal:2: unknown colour \"navy\""},
        {"A black black black black\nA black black black black\n", "p.pal:2: palette id \"A\" defined twice"},
    };
    for (const auto& [text, expected] : cases) {
        try {
            parse_palette_file(SourceText("p.pal", text), m);
            ADD_FAILURE() << expected;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
    // Five hex digits do not form a colour.
    EXPECT_THROW(MasterPalette::parse(SourceText("m.pal", "black #00000\n")), ContentError);
}
