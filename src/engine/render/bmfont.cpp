/*
 * Turns BMFont text into glyph and kerning tables, then measures and draws text with them.
 * FontFile::load reads the .fnt and calls parse, which works line by line, fetches pages through
 * decode_page and checks the glyphs against their pictures once the whole text has been read.
 * Measuring and drawing step the pen by the same rule, so the pen ends where the measured width
 * says. FontVariation keeps no glyphs: it forwards whole strings to its base font, or single
 * characters when extra spacing is set.
 */
#include "engine/render/bmfont.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/resource_loader.h"
#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(FontFile)
ENG_REGISTER(FontVariation)

namespace {

// Bounds the page count as well as the page ids, so accepted ids run from 0 to 15.
constexpr int MAX_PAGES = 16;
constexpr size_t MAX_GLYPHS = 65536;
constexpr int MAX_PAGE_SIDE = 4096;

// key=value pairs of one line; values may be quoted.
struct Line {
    std::string tag;
    std::unordered_map<std::string, std::string> kv;
    bool has(const std::string& k) const { return kv.count(k) != 0; }
};

// Splits off the first word as the tag, then collects pairs. Each round of the loop consumes at
// least one character, so it ends on malformed lines too. A word without '=' is stored with an
// empty value, and a repeated key keeps its last value.
Line split_line(const std::string& s) {
    Line l;
    size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    };
    skip();
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') l.tag += s[i++];
    while (true) {
        skip();
        if (i >= s.size()) break;
        std::string key;
        while (i < s.size() && s[i] != '=' && s[i] != ' ' && s[i] != '\t') key += s[i++];
        std::string val;
        if (i < s.size() && s[i] == '=') {
            ++i;
            // Quotes let a value contain blanks, as file names may. There are no escapes, and an
            // unclosed quote takes the rest of the line.
            if (i < s.size() && s[i] == '"') {
                ++i;
                while (i < s.size() && s[i] != '"') val += s[i++];
                if (i < s.size()) ++i;
            } else {
                while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') val += s[i++];
            }
        }
        l.kv[key] = val;
    }
    return l;
}

// Accepts a decimal number only if nothing follows it and it lies in lo to hi; "12px" fails
// because parsing stops at the 'p'. out is written on success only.
bool to_int(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// A page name must be a plain relative path that stays inside the font's folder.
bool safe_relative(const std::string& p) {
    if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos || p.find(':') != std::string::npos)
        return false;
    // Checks each folder step by itself, so "a/../b" is refused while "a..b.png" passes.
    std::stringstream ss(p);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (part == ".." || part.empty()) return false;
    return true;
}

Ref<Texture2D> decode_page(const std::string& packaged, std::string& error) {
    // Through the image loader, so that the page is shared with other users of the picture.
    std::string err;
    if (auto t = ResourceLoader::load_as<Texture2D>(packaged, &err)) return t;
    // Reached when the loader gives no texture: the picture is read and decoded directly, and the
    // loader's own message in err is dropped in favour of the errors set below.
    auto data = fs::read_packaged(packaged);
    if (!data) {
        error = "missing page picture '" + packaged + "'";
        return nullptr;
    }
    ImageResult r = decode_image(*data, MAX_PAGE_SIDE);
    if (!r.ok()) {
        error = "page picture '" + packaged + "': " + r.error;
        return nullptr;
    }
    auto t = std::make_shared<Texture2D>(std::move(r.image));
    t->set_path(packaged);
    return t;
}

// The initialiser runs for its side effect, registering FontFile::load for "fnt"; the constant
// itself is not read, hence maybe_unused.
[[maybe_unused]] const bool registered = [] {
    ResourceLoader::add_loader("fnt", &FontFile::load);
    return true;
}();

}  // namespace

Ref<FontFile> FontFile::parse(const std::string& text, const std::string& name, const std::string& folder,
                              const PageSource& pages, std::string& error) {
    auto font = std::make_shared<FontFile>();
    std::stringstream in(text);
    std::string raw;
    int line_no = 0;
    int page_count = -1;
    bool have_common = false;
    auto fail = [&](const std::string& why) {
        error = name + ":" + std::to_string(line_no) + ": " + why;
        return nullptr;
    };
    while (std::getline(in, raw)) {
        ++line_no;
        Line l = split_line(raw);
        long long v = 0;
        // Leaves the result in the shared v, so callers must copy it before the next call. An
        // absent key gives def and fails only if required; a present but bad value fails even for
        // optional keys.
        auto num = [&](const char* key, long long lo, long long hi, long long def, bool required) -> bool {
            auto it = l.kv.find(key);
            if (it == l.kv.end()) {
                v = def;
                return !required;
            }
            return to_int(it->second, lo, hi, v);
        };
        if (l.tag == "common") {
            if (!num("lineHeight", 0, 4096, 0, true)) return fail("bad lineHeight");
            font->line_height_ = int(v);
            if (!num("base", 0, 4096, 0, true)) return fail("bad base");
            font->base_ = int(v);
            if (!num("pages", 0, MAX_PAGES, 1, false)) return fail("bad page count");
            page_count = int(v);
            // Makes an empty slot for each page, to be filled by the page lines. This is why
            // common has to come before page and char lines.
            font->pages_.resize(size_t(page_count));
            have_common = true;
        } else if (l.tag == "page") {
            if (!have_common) return fail("page before common");
            // num has already stored the id in v when the second test runs, so the id is also held
            // below the declared page count. With pages=2 only 0 and 1 pass.
            if (!num("id", 0, MAX_PAGES - 1, 0, true) || v >= page_count) return fail("bad page id");
            int id = int(v);
            const std::string& file = l.kv["file"];
            if (!safe_relative(file)) return fail("page file '" + file + "' leaves the font's folder");
            std::string perr;
            // Folder "fonts/ui" and file "main.png" ask the page source for "fonts/ui/main.png".
            std::string path = folder.empty() ? file : folder + "/" + file;
            Ref<Texture2D> tex = pages ? pages(path, perr) : nullptr;
            if (!tex) return fail(perr.empty() ? "missing page '" + path + "'" : perr);
            font->pages_[size_t(id)] = tex;
        } else if (l.tag == "char") {
            if (!have_common) return fail("char before common");
            // Tested before the id is known, so once the table is full even a line repeating an
            // existing id is refused.
            if (font->glyphs_.size() >= MAX_GLYPHS) return fail("too many characters");
            Glyph g;
            if (!num("id", 0, 0x10ffff, 0, true)) return fail("bad char id");
            uint32_t id = uint32_t(v);
            long long x, y, w, h, xo, yo, adv, pg;
            if (!num("x", 0, 65535, 0, true)) return fail("bad x of char " + std::to_string(id));
            x = v;
            if (!num("y", 0, 65535, 0, true)) return fail("bad y of char " + std::to_string(id));
            y = v;
            if (!num("width", 0, 4096, 0, true)) return fail("bad width of char " + std::to_string(id));
            w = v;
            if (!num("height", 0, 4096, 0, true)) return fail("bad height of char " + std::to_string(id));
            h = v;
            if (!num("xoffset", -4096, 4096, 0, false)) return fail("bad xoffset of char " + std::to_string(id));
            xo = v;
            if (!num("yoffset", -4096, 4096, 0, false)) return fail("bad yoffset of char " + std::to_string(id));
            yo = v;
            if (!num("xadvance", -4096, 4096, 0, false)) return fail("bad xadvance of char " + std::to_string(id));
            adv = v;
            if (!num("page", 0, MAX_PAGES - 1, 0, false) || v >= page_count)
                return fail("bad page of char " + std::to_string(id));
            pg = v;
            g.rect = Rect2i(int(x), int(y), int(w), int(h));
            g.offset = Vector2i(int(xo), int(yo));
            g.advance = int(adv);
            g.page = int(pg);
            // A repeated id replaces the earlier glyph.
            font->glyphs_[id] = g;
        } else if (l.tag == "kerning") {
            long long a, b;
            if (!num("first", 0, 0x10ffff, 0, true)) return fail("bad kerning first");
            a = v;
            if (!num("second", 0, 0x10ffff, 0, true)) return fail("bad kerning second");
            b = v;
            if (!num("amount", -4096, 4096, 0, true)) return fail("bad kerning amount");
            // Packs the pair into one key, first character in the high 32 bits and second in the
            // low ones, so (65, 86) and (86, 65) stay distinct. get_kerning must build the key in
            // the same way.
            font->kerning_[(uint64_t(a) << 32) | uint64_t(b)] = int(v);
        }
        // info, chars, kernings and unknown lines carry nothing we need.
    }
    if (!have_common) {
        line_no = 0;
        return fail("no common line");
    }
    // Every glyph must lie inside its page picture.
    for (auto& [id, g] : font->glyphs_) {
        // Waits until the end because a char line may come before the line of its page.
        const auto& page = font->pages_[size_t(g.page)];
        if (!page) {
            line_no = 0;
            return fail("page " + std::to_string(g.page) + " of char " + std::to_string(id) + " has no file");
        }
        // The parse limits keep these sums at 65535 + 4096 or less, far from int overflow. A glyph
        // that ends exactly on the page's edge is accepted.
        if (g.rect.position.x + g.rect.size.x > page->get_width() || g.rect.position.y + g.rect.size.y > page->get_height()) {
            line_no = 0;
            return fail("char " + std::to_string(id) + " lies outside its page");
        }
    }
    return font;
}

Ref<Resource> FontFile::load(const std::string& path, std::string& error) {
    auto text = fs::read_packaged(path);
    if (!text) {
        error = "cannot read font '" + path + "'";
        return nullptr;
    }
    // "fonts/ui/Main.fnt" gives "fonts/ui"; a path without a slash gives an empty folder, and
    // parse then uses page names as they are.
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    return parse(*text, path, folder, &decode_page, error);
}

const FontFile::Glyph* FontFile::get_glyph(uint32_t cp) const {
    auto it = glyphs_.find(cp);
    return it == glyphs_.end() ? nullptr : &it->second;
}

int FontFile::get_kerning(uint32_t a, uint32_t b) const {
    // Fonts without kerning skip the lookup, which otherwise runs for each drawn character.
    if (kerning_.empty()) return 0;
    auto it = kerning_.find((uint64_t(a) << 32) | b);
    return it == kerning_.end() ? 0 : it->second;
}

// Sums advances plus the kerning with the character before: two glyphs of advance 8 with kerning
// -1 measure 15. A character without a glyph adds nothing but still counts as the previous one, as
// in draw_string.
double FontFile::get_string_width(std::string_view text) const {
    double w = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = next_codepoint(text, i);
        if (const Glyph* g = get_glyph(cp)) w += g->advance + get_kerning(prev, cp);
        prev = cp;
    }
    return w;
}

void FontFile::draw_string(Canvas& canvas, const Vector2& position, std::string_view text,
                           const Color& modulate) const {
    double x = position.x;
    // position.y is the baseline, while glyph offsets count from the top of the line. With base
    // 12, y 100 and an offset of 3, the picture starts at 91.
    double top = position.y - base_;
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = next_codepoint(text, i);
        const Glyph* g = get_glyph(cp);
        if (!g) {
            prev = cp;
            continue;
        }
        x += get_kerning(prev, cp);
        // Glyphs with an empty picture, such as a space, only move the pen.
        if (g->rect.size.x > 0 && g->rect.size.y > 0) {
            // The page is used without a null check because parse refuses a font whose glyph has
            // no page picture.
            const Image& page = pages_[size_t(g->page)]->get_image();
            canvas.draw_image_region(page,
                                     Rect2(x + g->offset.x, top + g->offset.y, g->rect.size.x, g->rect.size.y),
                                     Rect2(g->rect.position.to_vector2(), g->rect.size.to_vector2()), modulate);
        }
        x += g->advance;
        prev = cp;
    }
}

void FontVariation::bind(ClassBuilder<FontVariation>& b) {
    // Goes through the setter, so assigning the property also emits changed; spacing_glyph is
    // bound as a plain field and emits nothing.
    b.property("base_font", &FontVariation::get_base_font, &FontVariation::set_base_font).class_name = "Font";
    b.property("spacing_glyph", &FontVariation::spacing_glyph);
    b.signal("changed", &FontVariation::changed);
}

void FontVariation::set_base_font(const Ref<Font>& f) {
    if (f.get() == this) return;  // a wrapper around itself would loop forever
    base_ = f;
    // Emitted after the swap, so listeners that measure again already get the new font.
    changed.emit();
}

// With spacing set, each character is measured alone and followed by the spacing, the last one
// included: two characters 8 wide with spacing 2 give 20.
double FontVariation::get_string_width(std::string_view text) const {
    if (!base_) return 0;
    if (spacing_glyph == 0) return base_->get_string_width(text);
    double w = 0;
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        // Called only to move i past one whole character, so that substr never cuts a multi-byte
        // one.
        next_codepoint(text, i);
        w += base_->get_string_width(text.substr(start, i - start)) + spacing_glyph;
    }
    return w;
}

void FontVariation::draw_string(Canvas& canvas, const Vector2& position, std::string_view text,
                                const Color& modulate) const {
    if (!base_) return;
    if (spacing_glyph == 0) {
        base_->draw_string(canvas, position, text, modulate);
        return;
    }
    Vector2 pen = position;
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        next_codepoint(text, i);
        std::string_view ch = text.substr(start, i - start);
        base_->draw_string(canvas, pen, ch, modulate);
        // The same step as in get_string_width; the two must change together or measured and drawn
        // text drift apart.
        pen.x += base_->get_string_width(ch) + spacing_glyph;
    }
}

}  // namespace eng
