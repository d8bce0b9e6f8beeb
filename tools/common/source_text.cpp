/*
 * Splits content text into numbered, right-trimmed lines and supplies the small text and file
 * helpers that parsers build on. A SourceText remembers the name it was built with, so a parser
 * that finds a mistake passes only the line number to fail() and the thrown ContentError still
 * names the file. Blank and comment lines stay in the list and keep their numbers; a parser skips
 * them itself with is_blank_or_comment() before it calls split_words() and parse_int().
 */
#include "source_text.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestrin::gfx {

ContentError::ContentError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message), file_(file), line_(line) {}

SourceText::SourceText(std::string name, std::string_view content) : name_(std::move(name)) {
    int number = 0;
    size_t pos = 0;
    // The bound is inclusive so that empty content still yields one empty line. "a\n" yields just
    // "a", because the second pass starts at the end and stops, while "a\n\n" yields "a" and an
    // empty line.
    while (pos <= content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) end = content.size();
        if (pos == content.size() && pos > 0) break;  // the line break that ends the last line
        std::string line(content.substr(pos, end - pos));
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        lines_.push_back({number, std::move(line)});
        if (end == content.size()) break;
        pos = end + 1;
    }
}

SourceText SourceText::load(const std::string& path) {
    // Binary mode hands the bytes over unchanged; a '\r' before the line break is trimmed by the
    // constructor.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(path, 0, "cannot read the file");
    std::ostringstream ss;
    ss << in.rdbuf();
    return SourceText(path, ss.str());
}

void SourceText::fail(int line, const std::string& message) const {
    throw ContentError(name_, line, message);
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // Trailing blanks leave start at the end of the text, and this test keeps them from adding
        // an empty word.
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

bool is_blank_or_comment(std::string_view text) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) return true;
    // A '#' directly followed by another character, as in "#12#", counts as data.
    return text[i] == '#' && (i + 1 == text.size() || text[i + 1] == ' ');
}

bool parse_int(std::string_view text, long long& out) {
    // At most 18 characters, sign included, keep v below 10^18, so the multiplication below can't
    // overflow. On failure out is left untouched.
    if (text.empty() || text.size() > 18) return false;
    size_t i = 0;
    bool neg = false;
    if (text[0] == '-') {
        neg = true;
        i = 1;
        if (text.size() == 1) return false;
    }
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    out = neg ? -v : v;
    return true;
}

// Code points are appended to out, and those decoded before a malformed byte remain there when the
// result is false.
bool decode_utf8(std::string_view text, std::vector<char32_t>& out) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so it has to lie inside the text
        // before the loop reads it.
        if (extra > 0 && i + extra >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts with 0x03, then (0x03 << 6) |
            // 0x29 gives U+00E9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(cp);
        i += 1 + extra;
    }
    return true;
}

std::string encode_utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes carry 4 + 6 + 6 bits, so U+20AC becomes E2 82 AC.
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot read the file");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, std::string_view bytes) {
    std::filesystem::path p(path);
    // A bare file name has no parent, and there is then no folder to create.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(path + ": cannot write the file");
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error(path + ": cannot write the file");
}

}  // namespace kestrin::gfx
