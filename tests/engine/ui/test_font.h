// A small 3x5 bitmap font built in memory for drawing tests: upper-case letters used by the
// tests, digits, space and "*", one pixel between characters, line height 7, baseline 6.
#pragma once

#include <map>
#include <string>

#include "engine/render/bmfont.h"

namespace eng::test {

inline const std::map<char, const char*>& tiny_glyphs() {
    static const std::map<char, const char*> g = {
        {'A', ".#.#.####.##.##"}, {'B', "##.#.###.#.###."}, {'C', "####..#..#..###"}, {'D', "##.#.##.##.###."},
        {'E', "####..##.#..###"}, {'H', "#.##.#####.##.#"}, {'I', "###.#..#..#.###"}, {'K', "#.###.#..##.#.#"},
        {'L', "#..#..#..#..###"}, {'N', "##.#.##.##.##.#"}, {'O', "####.##.##.####"}, {'R', "##.#.###.#.##.#"},
        {'S', "####..###..####"}, {'T', "###.#..#..#..#."}, {'0', "####.##.##.####"}, {'1', ".#.##..#..#.###"},
        {'2', "###..#####..###"}, {'3', "###..####..####"}, {'7', "###..#..#..#..#"}, {'*', "....#.###.#...."},
        {' ', "..............."}};
    return g;
}

// The font as BMFont text plus its page picture.
inline Ref<FontFile> make_tiny_font() {
    const auto& g = tiny_glyphs();
    Image page(int(g.size()) * 4, 5, 0);
    std::string fnt = "info face=\"tiny\" size=5\ncommon lineHeight=7 base=6 scaleW=" + std::to_string(page.width) +
                      " scaleH=5 pages=1\npage id=0 file=\"tiny.png\"\nchars count=" + std::to_string(g.size()) + "\n";
    int i = 0;
    for (auto& [ch, bits] : g) {
        std::string b = bits;
        b.resize(15, '.');
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x)
                if (b[size_t(y * 3 + x)] == '#') page.set(i * 4 + x, y, Image::rgba(255, 255, 255));
        fnt += "char id=" + std::to_string(int(ch)) + " x=" + std::to_string(i * 4) +
               " y=0 width=3 height=5 xoffset=0 yoffset=1 xadvance=4 page=0 chnl=15\n";
        ++i;
    }
    auto tex = std::make_shared<Texture2D>(page);
    std::string err;
    auto font = FontFile::parse(
        fnt, "tiny.fnt", "Fonts", [&](const std::string&, std::string&) { return tex; }, err);
    return font;
}

}  // namespace eng::test
