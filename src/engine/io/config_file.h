// The typed configuration file (the settings file) and its typed text notation for values.
//
// File layout, one entry per line:
//     ; comment (also "#")
//     [section]
//     key=value
// Keys before the first section belong to the section "". A key or section name that holds
// characters the layout uses ('=', ']', quotes, spaces at the ends, line breaks) is written
// quoted like a string.
//
// Value notation (also used on its own, e.g. by sheet tile maps):
//     null  true  false  12  -3  0.5  1e-07  inf  -inf  nan
//     "text with \"escapes\" \\ \n \t \r \u00e9"
//     [1, "two", [3]]          {"a": 1, Vector2i(0, 8): {"index": 3}}
//     Vector2(1, 2.5)  Vector2i(1, 2)  Rect2(0, 0, 4, 4)  Rect2i(0, 0, 4, 4)
//     Color(1, 0, 0, 1)  NodePath("Child/Other")
// Floats are always written with a '.', an exponent or a name (inf, nan), so they read back as
// floats; integers never are. Object and resource handles have no text form and are written as
// null. Whitespace and line breaks may appear anywhere inside brackets.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/variant.h"

namespace eng {

// Outcome of reading a value; error is empty on success and otherwise says what and where.
struct VariantParse {
    Variant value;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Text form of a value in the notation above (deterministic: same value, same bytes).
std::string variant_to_text(const Variant& value);
// Reads one whole value; anything but whitespace after it is an error.
VariantParse text_to_variant(std::string_view text);

class ConfigFile {
public:
    // The stored value, or def when the section or key is absent.
    Variant get_value(const std::string& section, const std::string& key,
                      const Variant& def = Variant()) const;
    // Stores a value (a new key goes last in its section, a new section last). A nil value
    // erases the key, and a section left empty by that disappears.
    void set_value(const std::string& section, const std::string& key, const Variant& value);
    bool has_section(const std::string& section) const;
    bool has_section_key(const std::string& section, const std::string& key) const;
    // Section names in file (or insertion) order.
    std::vector<std::string> get_sections() const;
    // Keys of a section in file (or insertion) order; empty when the section is absent.
    std::vector<std::string> get_section_keys(const std::string& section) const;
    void erase_section(const std::string& section);
    void erase_section_key(const std::string& section, const std::string& key);
    void clear() { sections_.clear(); }
    // The whole file as a dictionary of sections, each a dictionary of keys, in file order.
    Dictionary to_dictionary() const;
    // Replaces the contents with a dictionary of sections of keys (non-dictionary sections and
    // nil values are skipped; non-string names use their readable text).
    void set_from_dictionary(const Dictionary& sections);

    // Replaces the contents with the parsed text. On error returns false, keeps the previous
    // contents, and last_error() names the line and what is wrong there.
    bool parse(std::string_view text);
    // The same, line by line: a damaged header or entry is left out, its error ("line N: what")
    // added to `skipped`, and reading goes on at the next line. Never fails when `skipped` is
    // given.
    bool parse(std::string_view text, std::vector<std::string>* skipped);
    // The text form: sections in order, a blank line between sections, keys in order.
    std::string encode() const;
    // parse() of a file; the error names the file.
    bool load(const std::string& path);
    // Writes encode() atomically; the error names the file and the system's reason.
    bool save(const std::string& path);
    const std::string& last_error() const { return error_; }

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, Variant>> keys;
    };
    std::vector<Section> sections_;
    std::string error_;

    Section* find(const std::string& name);
    const Section* find(const std::string& name) const;
};

}  // namespace eng
