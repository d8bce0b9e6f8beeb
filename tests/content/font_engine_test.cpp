// The packaged fonts as the game reads them: the engine's BMFont reader accepts both generated
// descriptions, finds their pages, and sees the glyphs the texts need where the tool put them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/render/bmfont.h"

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

eng::Ref<eng::FontFile> load_generated(const std::string& name) {
    const std::string folder = std::string(KESTRIN_TEST_GEN_DIR) + "/Assets/Sprites/UI";
    std::string error;
    auto pages = [&](const std::string& path, std::string& err) {
        return eng::Texture2D::create_from_file_bytes(slurp(path), path, &err);
    };
    auto font = eng::FontFile::parse(slurp(folder + "/" + name), name, folder, pages, error);
    EXPECT_TRUE(font) << error;
    return font;
}
}  // namespace

TEST(ContentFontsInEngine, BothFontsLoadWithTheirGlyphs) {
    for (const char* name : {"Font.fnt", "ScoreFont.fnt"}) {
        SCOPED_TRACE(name);
        auto font = load_generated(name);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->get_height(), 8);
        EXPECT_EQ(font->get_page_count(), 1);
        // Monospaced capitals; lower case draws them; accented capitals rise above the line.
        EXPECT_DOUBLE_EQ(font->get_string_width("WORLD 1-1"), 72.0);
        EXPECT_DOUBLE_EQ(font->get_string_width("world"), font->get_string_width("WORLD"));
        const auto* e = font->get_glyph(U'E');
        const auto* e_acute = font->get_glyph(U'\u00C9');
        ASSERT_TRUE(e && e_acute);
        EXPECT_EQ(e->offset.y, 0);
        EXPECT_LT(e_acute->offset.y, 0);
        EXPECT_EQ(e_acute->rect.size.y, e->rect.size.y - e_acute->offset.y);
        for (char32_t cp :
             {U'\u00E9', U'\u0142', U'\u015F', U'\u00DF', U'\u25C4', U'\u221E', U'\u23F2', U'\u2620', U'*'})
            EXPECT_TRUE(font->has_char(uint32_t(cp))) << "U+" << std::hex << uint32_t(cp);
    }
}
