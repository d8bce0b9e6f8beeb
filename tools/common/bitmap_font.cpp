/*
 * Reads font sources into glyph images and lays them out as one page image plus the text
 * description that locates each character on it. Sources are added first, one call each, and
 * glyphs, marks, aliases and metrics carry over from one to the next. The page and its description
 * each compute the layout afresh, so both must be asked for with the same page width or the
 * coordinates will not match the picture. Aliases cost no page space: they are resolved to their
 * target's glyph when the description is written.
 */
#include "bitmap_font.h"

#include <algorithm>

namespace kestrin::gfx {

namespace {
// A glyph name: one UTF-8 character or U+XXXX.
bool parse_char(const std::string& word, char32_t& out) {
    // A lone "U" or "U+" fails the length test and is decoded as plain text, so the letter U can
    // still name its own glyph.
    if (word.size() > 2 && word[0] == 'U' && word[1] == '+') {
        char32_t v = 0;
        for (size_t k = 2; k < word.size(); ++k) {
            char c = word[k];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
            // Index 8 is the seventh hex digit, so the value stays below 2^28 and cannot overflow
            // before the range check at the end.
            if (d < 0 || k > 8) return false;
            v = v * 16 + char32_t(d);
        }
        out = v;
        return v <= 0x10FFFF;
    }
    std::vector<char32_t> cps;
    if (!decode_utf8(word, cps) || cps.size() != 1) return false;
    out = cps[0];
    return true;
}

std::string hex_name(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
    return buf;
}
}  // namespace

// Works in source order: a height must precede the glyphs measured against it, and a base glyph or
// mark must precede the compose that uses it. The code after each check relies on fail() not
// returning.
void BitmapFont::add_source(const SourceText& src) {
    // The legend is rebuilt for each source, so colours added by "key" lines do not reach the next
    // one.
    Legend legend;
    legend.set('.', Rgba{});
    legend.set('#', Rgba{255, 255, 255, 255});
    const auto& lines = src.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        if (is_blank_or_comment(line.text)) continue;
        auto w = split_words(line.text);
        const std::string& kw = w[0];
        long long n = 0;
        // Checks the word count before touching w[1]; both bounds are inclusive.
        auto number = [&](int lo, int hi) {
            if (w.size() != 2 || !parse_int(w[1], n) || n < lo || n > hi)
                src.fail(line.number,
                         "expected \"" + kw + " <" + std::to_string(lo) + ".." + std::to_string(hi) + ">\"");
            return int(n);
        };
        if (kw == "face") {
            if (w.size() != 2) src.fail(line.number, "expected \"face <name>\"");
            face_ = w[1];
        } else if (kw == "height") {
            height_ = number(1, 64);
        } else if (kw == "base") {
            base_ = number(0, 64);
        } else if (kw == "spacing") {
            spacing_ = number(0, 16);
        } else if (kw == "space") {
            space_ = number(0, 64);
        } else if (kw == "key") {
            legend.add_from_words(src, line.number, w, nullptr);
        } else if (kw == "glyph" || kw == "mark") {
            if (w.size() < 2 || w.size() > 3)
                src.fail(line.number, "expected \"" + kw + " <name> [option]\"");
            // read_pixel_rows starts on the line after the heading and moves j past the rows it
            // takes.
            size_t j = i + 1;
            Image img = read_pixel_rows(src, j, legend);
            if (kw == "glyph") {
                char32_t c = 0;
                if (!parse_char(w[1], c)) src.fail(line.number, "bad glyph name \"" + w[1] + "\"");
                Glyph g;
                if (w.size() == 3) {
                    // The value starts after the 8 characters of "advance=", so "advance=5" gives
                    // 5.
                    if (w[2].rfind("advance=", 0) != 0 || !parse_int(w[2].substr(8), n) || n < 0 || n > 64)
                        src.fail(line.number, "unknown glyph option \"" + w[2] + "\"");
                    g.advance = int(n);
                }
                if (img.height != height_)
                    src.fail(line.number, "glyph has " + std::to_string(img.height) +
                                              " rows, the font height is " + std::to_string(height_));
                g.pixels = std::move(img);
                glyphs_[c] = std::move(g);
                // A drawn glyph beats an alias whichever comes first: it removes an earlier alias
                // here, and the alias branch skips characters that already have a glyph. No
                // character is therefore in both maps.
                aliases_.erase(c);
            } else {
                if (w.size() != 3 || (w[2] != "above" && w[2] != "below"))
                    src.fail(line.number, "expected \"mark <name> above|below\"");
                marks_[w[1]] = Mark{std::move(img), w[2] == "above"};
            }
            // The loop's own increment then lands on j, the first line after the pixel rows.
            i = j - 1;
        } else if (kw == "compose") {
            if (w.size() < 4) src.fail(line.number, "expected \"compose <char> <base char> <mark>...\"");
            char32_t c = 0, b = 0;
            if (!parse_char(w[1], c)) src.fail(line.number, "bad glyph name \"" + w[1] + "\"");
            if (!parse_char(w[2], b) || !glyphs_.count(b))
                src.fail(line.number, "no base glyph \"" + w[2] + "\"");
            const Glyph& base = glyphs_.at(b);
            int above = 0, below = 0, width = base.pixels.width;
            std::vector<const Mark*> ms;
            for (size_t k = 3; k < w.size(); ++k) {
                auto it = marks_.find(w[k]);
                if (it == marks_.end()) src.fail(line.number, "no mark named \"" + w[k] + "\"");
                // Pointers into the map stay valid, as nothing is added to marks_ while composing.
                ms.push_back(&it->second);
                (it->second.above ? above : below) += it->second.pixels.height;
                width = std::max(width, it->second.pixels.width);
            }
            Glyph g;
            g.advance = base.advance;
            // The picture grows upwards, so the offset falls by the same amount and the base keeps
            // its place on the line: 2 rows of marks over a base at offset 0 give -2. Composing on
            // an already composed glyph adds up.
            g.yoffset = base.yoffset - above;
            g.pixels = Image(width, above + base.pixels.height + below);
            g.pixels.blit(base.pixels, 0, above);
            // Marks stack outwards from the base, the first one named lying nearest to it on
            // either side.
            int top = above, bottom = above + base.pixels.height;
            for (const Mark* m : ms) {
                // Centres the mark, an odd spare pixel going to its left: base 5 and mark 2 give
                // column 2. A mark wider than the base can come out negative, so it is clamped to
                // column 0 and sticks out to the right.
                int mx = (base.pixels.width - m->pixels.width + 1) / 2;
                if (m->above) {
                    top -= m->pixels.height;
                    g.pixels.blit(m->pixels, std::max(0, mx), top);
                } else {
                    g.pixels.blit(m->pixels, std::max(0, mx), bottom);
                    bottom += m->pixels.height;
                }
            }
            glyphs_[c] = std::move(g);
            aliases_.erase(c);
        } else if (kw == "alias") {
            std::vector<char32_t> from, to;
            if (w.size() != 3 || !decode_utf8(w[1], from) || !decode_utf8(w[2], to) ||
                from.size() != to.size())
                src.fail(line.number, "expected \"alias <chars> <chars>\" of equal length");
            // Pairs characters by position: "alias ab xy" draws a as x and b as y. The target must
            // be a real glyph, so aliases never chain and one lookup is enough.
            for (size_t k = 0; k < from.size(); ++k) {
                if (!glyphs_.count(to[k]))
                    src.fail(line.number, "alias target " + hex_name(to[k]) + " has no glyph");
                if (!glyphs_.count(from[k])) aliases_[from[k]] = to[k];
            }
        } else {
            src.fail(line.number, "unknown line \"" + kw + "\"");
        }
    }
}

// Fills rows from left to right in code point order, leaving a pixel between neighbours and
// between rows. On a page 16 wide, two 8-pixel glyphs do not share a row: the second would start
// at 9 and end at 17.
std::map<char32_t, BitmapFont::Placed> BitmapFont::layout(int page_width, int& page_height) const {
    std::map<char32_t, Placed> out;
    int x = 0, y = 0, row_h = 0;
    for (const auto& [c, g] : glyphs_) {
        int w = g.pixels.width, h = g.pixels.height;
        if (w == 0 || c == U' ') {
            // Takes no room on the page, but still needs an entry because fnt_text looks up empty
            // glyphs too.
            out[c] = {0, 0};
            continue;
        }
        if (x + w > page_width) {
            x = 0;
            y += row_h + 1;
            row_h = 0;
        }
        out[c] = {x, y};
        x += w + 1;
        row_h = std::max(row_h, h);
    }
    int used = y + row_h;
    // Doubles from 8 until the rows fit, so 20 used rows give a page 32 high.
    page_height = 8;
    while (page_height < used) page_height *= 2;
    return out;
}

Image BitmapFont::page(int page_width) const {
    int h = 0;
    auto placed = layout(page_width, h);
    Image img(page_width, h);
    for (const auto& [c, g] : glyphs_)
        if (g.pixels.width > 0 && c != U' ') img.blit(g.pixels, placed.at(c).x, placed.at(c).y);
    return img;
}

std::string BitmapFont::fnt_text(const std::string& page_file, int page_width) const {
    int h = 0;
    auto placed = layout(page_width, h);
    std::map<char32_t, char32_t> chars;  // code point -> glyph drawn
    for (const auto& [c, g] : glyphs_) chars[c] = c;
    for (const auto& [a, t] : aliases_) chars[a] = t;
    bool has_space = chars.count(U' ') != 0;
    std::string s;
    s += "info face=\"" + face_ + "\" size=" + std::to_string(height_) +
         " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=1,1\n";
    s += "common lineHeight=" + std::to_string(height_) + " base=" + std::to_string(base_) +
         " scaleW=" + std::to_string(page_width) + " scaleH=" + std::to_string(h) + " pages=1 packed=0\n";
    s += "page id=0 file=\"" + page_file + "\"\n";
    // The count precedes the entries, so it must already include the space that is added below
    // when the sources define none.
    s += "chars count=" + std::to_string(chars.size() + (has_space ? 0 : 1)) + "\n";
    auto line = [&](char32_t id, int x, int y, int w, int hh, int yoff, int adv) {
        s += "char id=" + std::to_string(unsigned(id)) + " x=" + std::to_string(x) +
             " y=" + std::to_string(y) + " width=" + std::to_string(w) + " height=" + std::to_string(hh) +
             " xoffset=0 yoffset=" + std::to_string(yoff) + " xadvance=" + std::to_string(adv) +
             " page=0 chnl=15\n";
    };
    if (!has_space) line(U' ', 0, 0, 0, 0, 0, space_);
    for (const auto& [c, t] : chars) {
        const Glyph& g = glyphs_.at(t);
        // A negative advance means none was given: the width plus the spacing is used, so 5 pixels
        // with spacing 1 advance by 6. For composed glyphs that width includes any overhanging
        // mark.
        int adv = g.advance >= 0 ? g.advance : g.pixels.width + spacing_;
        // Spaces are written with no size, matching the page, where their pixels are not drawn;
        // without an advance of their own they use the "space" metric.
        if (t == U' ') {
            line(c, 0, 0, 0, 0, 0, g.advance >= 0 ? g.advance : space_);
            continue;
        }
        line(c, placed.at(t).x, placed.at(t).y, g.pixels.width, g.pixels.height, g.yoffset, adv);
    }
    s += "kernings count=0\n";
    return s;
}

}  // namespace kestrin::gfx
