// Pixel font text -> BMFont description and page picture.
#include <gtest/gtest.h>

#include "bitmap_font.h"

using namespace kestrin::gfx;

namespace {
// Feeds short font sources from memory to BitmapFont and checks the three things it produces: the
// BMFont text, the page picture and the errors for bad input. THREE is the base font of the first
// two tests; the second appends marks, compositions and aliases to it. Its glyphs are deliberately
// usable out of code point order, since the description lists them sorted.
const char* THREE =
    "face Tiny\nheight 3\nbase 2\nspacing 1\nspace 3\n"
    "glyph A\n.#.\n###\n#.#\nend\n"
    "glyph U+00B7 advance=2\n.\n#\n.\nend\n"
    "glyph !\n#\n#\n.\nend\n";
}

TEST(ContentFont, ThreeGlyphsGiveExactDescription) {
    BitmapFont f;
    f.add_source(SourceText("tiny.font", THREE));
    // Glyphs are packed in code point order with a 1 px gap: "!" at 0, A at 0 + 1 + 1 = 2, the dot
    // at 2 + 3 + 1 = 6. The advance is width plus spacing, so 4 for A, unless the source sets it
    // as the dot does. The space has no pixels but counts among the 4 chars.
    EXPECT_EQ(f.fnt_text("Tiny_0.png"),
              "info face=\"Tiny\" size=3 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
              "padding=0,0,0,0 spacing=1,1\n"
              "common lineHeight=3 base=2 scaleW=128 scaleH=8 pages=1 packed=0\n"
              "page id=0 file=\"Tiny_0.png\"\n"
              "chars count=4\n"
              "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=3 page=0 chnl=15\n"
              "char id=33 x=0 y=0 width=1 height=3 xoffset=0 yoffset=0 xadvance=2 page=0 chnl=15\n"
              "char id=65 x=2 y=0 width=3 height=3 xoffset=0 yoffset=0 xadvance=4 page=0 chnl=15\n"
              "char id=183 x=6 y=0 width=1 height=3 xoffset=0 yoffset=0 xadvance=2 page=0 chnl=15\n"
              "kernings count=0\n");
    Image page = f.page();
    ASSERT_EQ(page.width, 128);
    ASSERT_EQ(page.height, 8);
    const Rgba ink{255, 255, 255, 255}, none{};
    EXPECT_EQ(page.at(0, 0), ink);
    EXPECT_EQ(page.at(0, 2), none);
    EXPECT_EQ(page.at(3, 0), ink);  // A's apex
    EXPECT_EQ(page.at(2, 0), none);
    EXPECT_EQ(page.at(6, 1), ink);   // the middle dot
    EXPECT_EQ(page.at(1, 0), none);  // the 1 px gap
}

TEST(ContentFont, ComposedAccentsRiseAboveTheLineAndAliasesShareGlyphs) {
    BitmapFont f;
    f.add_source(SourceText("tiny.font", std::string(THREE) + "mark acute above\n.#\nend\n"
                                                              "mark hook below\n#.\nend\n"
                                                              "compose \xC3\x81 A acute\n"      // Á
                                                              "compose U+0104 A hook\n"         // Ą
                                                              "alias a\xC3\xA1 A\xC3\x81\n"));  // a á -> A Á
    const Glyph& acute = f.glyphs().at(U'\u00C1');
    // The one-row mark adds a row on top, so the picture grows from 3 to 4 rows and starts one
    // above the line.
    EXPECT_EQ(acute.yoffset, -1);
    ASSERT_EQ(acute.pixels.height, 4);
    // The mark is 2 wide and starts at column 1 of the 3-wide A, so its second pixel lands in
    // column 2.
    EXPECT_EQ(acute.pixels.at(2, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(acute.pixels.at(1, 1), (Rgba{255, 255, 255, 255}));  // A's apex one row down
    const Glyph& hook = f.glyphs().at(U'\u0104');
    // A mark below adds its row at the bottom, so the top of the glyph does not move.
    EXPECT_EQ(hook.yoffset, 0);
    EXPECT_EQ(hook.pixels.at(1, 3), (Rgba{255, 255, 255, 255}));
    std::string fnt = f.fnt_text("p.png");
    // The position and size are those of A itself: an alias points at the same pixels on the page
    // and adds no second picture.
    EXPECT_NE(fnt.find("char id=97 x=2 y=0 width=3 height=3 xoffset=0 yoffset=0 xadvance=4"),
              std::string::npos)
        << fnt;
    EXPECT_NE(fnt.find("char id=225 "), std::string::npos);
    EXPECT_NE(fnt.find("yoffset=-1"), std::string::npos);
}

TEST(ContentFont, BadSourcesNameFileAndLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"height 2\nglyph A\n#.\n#\nend\n", "bad.font:4: row is 1 pixels long, expected 2"},
        {"height 1\nglyph A\n#x\nend\n", "bad.font:3: unknown palette character 'x'"},
        {"height 2\nglyph A\n#\nend\n", "bad.font:2: glyph has 1 rows, the font height is 2"},
        {"height 1\nglyph A\n#\n", "bad.font:3: pixel rows without a closing \"end\""},
        {"compose B A acute\n", "bad.font:1: no base glyph \"A\""},
        {"height 1\nglyph A\n#\nend\nalias b C\n", "bad.font:5: alias target U+0043 has no glyph"},
        {"glyph AB\n#\nend\n", "bad.font:1: bad glyph name \"AB\""},
    };
    for (const auto& [text, expected] : cases) {
        BitmapFont f;
        try {
            f.add_source(SourceText("bad.font", text));
            // Reached only if the source was accepted, which would otherwise pass unnoticed.
            ADD_FAILURE() << expected << ": accepted";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}
