/*
 * Turns colour text and rows of characters into RGBA pictures, and pictures into PNG bytes and
 * back. Colours come in through parse_hex_colour, directly or by way of a MasterPalette; a Legend
 * ties them to single characters, and read_pixel_rows builds an Image from rows of those
 * characters. Errors in source text go to SourceText::fail with a line number, while PNG errors
 * are thrown as std::runtime_error.
 */
#include "image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

namespace kestrin::gfx {

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// encode_png passes its output string as context, so the bytes stb_image_write delivers are added
// at its end.
void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}
}  // namespace

std::optional<Rgba> parse_hex_colour(const std::string& text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    // Alpha starts at 255 and changes only with a fourth digit pair: 7 characters give (7 - 1) / 2
    // = 3 pairs, 9 give 4. So "#80FF00" becomes 128, 255, 0, 255.
    uint8_t v[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < (text.size() - 1) / 2; ++k) {
        int hi = hex_digit(text[1 + 2 * k]), lo = hex_digit(text[2 + 2 * k]);
        if (hi < 0 || lo < 0) return std::nullopt;
        v[k] = uint8_t(hi * 16 + lo);
    }
    return Rgba{v[0], v[1], v[2], v[3]};
}

std::string colour_text(Rgba c) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "#";
    uint8_t v[4] = {c.r, c.g, c.b, c.a};
    for (int k = 0; k < (c.a == 255 ? 3 : 4); ++k) {
        s += digits[v[k] >> 4];
        s += digits[v[k] & 15];
    }
    return s;
}

MasterPalette MasterPalette::parse(const SourceText& src) {
    MasterPalette m;
    for (const auto& line : src.lines()) {
        if (is_blank_or_comment(line.text)) continue;
        auto words = split_words(line.text);
        if (words.size() != 2) src.fail(line.number, "expected \"<name> #RRGGBB\"");
        auto c = parse_hex_colour(words[1]);
        if (!c) src.fail(line.number, "bad colour \"" + words[1] + "\"");
        // find answers "transparent" before it looks at the map, so an entry of that name could
        // not be reached.
        if (words[0] == "transparent" || m.colours_.count(words[0]))
            src.fail(line.number, "colour \"" + words[0] + "\" defined twice");
        m.colours_[words[0]] = *c;
    }
    return m;
}

std::optional<Rgba> MasterPalette::find(const std::string& word) const {
    if (word == "transparent") return Rgba{0, 0, 0, 0};
    if (!word.empty() && word[0] == '#') return parse_hex_colour(word);
    auto it = colours_.find(word);
    if (it == colours_.end()) return std::nullopt;
    return it->second;
}

void Image::blit(const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height; ++sy)
        for (int sx = 0; sx < src.width; ++sx) {
            const Rgba& c = src.at(sx, sy);
            // A source pixel with any other alpha replaces the target, alpha included; nothing is
            // blended. With x = -2, source column 2 is the first to land, at column 0.
            if (c.a == 0 || !contains(x + sx, y + sy)) continue;
            at(x + sx, y + sy) = c;
        }
}

std::string encode_png(const Image& img) {
    std::string out;
    std::vector<uint8_t> raw(size_t(img.width) * size_t(img.height) * 4);
    // Copying raw bytes relies on Rgba being r, g, b, a in four bytes. An empty image is skipped
    // because data() may be null.
    if (!raw.empty()) std::memcpy(raw.data(), img.pixels.data(), raw.size());
    // This is a global of stb_image_write, set on each call so that the output does not depend on
    // a level set elsewhere.
    stbi_write_png_compression_level = 9;
    if (!stbi_write_png_to_func(append_bytes, &out, img.width, img.height, 4, raw.data(), img.width * 4))
        throw std::runtime_error("PNG encoding failed");
    return out;
}

Image decode_png(const std::string& bytes, const std::string& what) {
    int w = 0, h = 0, n = 0;
    // The length goes to stb_image as an int, so this limit must stay below 2 GiB.
    if (bytes.size() > size_t(1) << 30) throw std::runtime_error(what + ": image file too large");
    // Only the header is read here, so an oversized picture is refused before its pixels are
    // decoded.
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h, &n))
        throw std::runtime_error(what + ": not a readable image");
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
        throw std::runtime_error(what + ": image size out of range");
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                                          &w, &h, &n, 4);
    if (!data) throw std::runtime_error(what + ": not a readable image");
    Image img(w, h);
    std::memcpy(img.pixels.data(), data, size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return img;
}

void Legend::add_from_words(const SourceText& src, int line, const std::vector<std::string>& words,
                            const MasterPalette* master) {
    // The keyword itself is still words[0], hence three words.
    if (words.size() != 3 || words[1].size() != 1) src.fail(line, "expected \"key <char> <colour>\"");
    std::optional<Rgba> c;
    if (master)
        c = master->find(words[2]);
    else if (words[2] == "transparent")
        c = Rgba{};
    else
        c = parse_hex_colour(words[2]);
    if (!c) src.fail(line, "unknown colour \"" + words[2] + "\"");
    keys_[words[1][0]] = *c;
}

// The first pass checks each row and keeps pointers into src's lines; the second fills the image
// once the row count is known. Blank lines and comments are not skipped here but count as rows.
Image read_pixel_rows(const SourceText& src, size_t& i, const Legend& legend, int width) {
    const auto& lines = src.lines();
    std::vector<const SourceLine*> rows;
    int start_line = i < lines.size() ? lines[i].number : 0;
    for (; i < lines.size(); ++i) {
        if (lines[i].text == "end") break;
        const std::string& row = lines[i].text;
        if (width < 0) width = int(row.size());
        if (int(row.size()) != width)
            src.fail(lines[i].number, "row is " + std::to_string(row.size()) + " pixels long, expected " +
                                          std::to_string(width));
        for (size_t x = 0; x < row.size(); ++x)
            if (!legend.has(row[x]))
                src.fail(lines[i].number, std::string("unknown palette character '") + row[x] +
                                              "' at column " + std::to_string(x + 1));
        rows.push_back(&lines[i]);
    }
    if (i >= lines.size()) src.fail(start_line, "pixel rows without a closing \"end\"");
    ++i;
    if (rows.empty()) src.fail(start_line, "no pixel rows");
    Image img(width, int(rows.size()));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < width; ++x) img.at(x, y) = legend.get(rows[size_t(y)]->text[size_t(x)]);
    return img;
}

}  // namespace kestrin::gfx
