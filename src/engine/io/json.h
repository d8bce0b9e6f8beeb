// JSON documents to and from Variant. Objects keep their member order (Dictionary is ordered).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace eng {

// Outcome of parsing: on error, value is nil, error reads "line L, column C: reason" and
// line/column (1-based) point at the offending character.
struct JsonParse {
    Variant value;
    std::string error;
    int line = 0;
    int column = 0;
    bool ok() const { return error.empty(); }
};

struct JsonReadOptions {
    // Every number becomes a float, the usual reading of game documents (saves read back
    // "3" as 3.0). When false, numbers written without '.' or exponent that fit in 64 bits
    // become ints.
    bool numbers_as_float = true;
    // Deeper nesting is refused (an error, not a crash).
    int max_depth = 512;
};

// Parses one JSON document (no comments, nothing but whitespace after it).
JsonParse json_parse(std::string_view text, const JsonReadOptions& options = {});

// What can still be read of a damaged JSON object's text: each "key": value member is parsed
// on its own, and a damaged one is left out up to the next comma at the object's own level (a
// cut-off file loses only its last member). `dropped` counts the members left out; a text that
// does not start an object gives nothing, with one dropped.
Dictionary json_salvage_object(std::string_view text, size_t* dropped = nullptr,
                               const JsonReadOptions& options = {});

struct JsonWriteOptions {
    // Text repeated once per nesting level; "" writes everything on one line with no spaces.
    // With an indent, members are written "key": value, one per line.
    std::string indent;
    // Sort the members of every object by key (byte order) instead of keeping their order.
    bool sort_keys = false;
    // Floats as the shortest text that reads back to the same double (whole numbers end in
    // ".0"). Otherwise the short form: at most 14 significant digits, trailing zeros dropped,
    // so 3.0 is written 3 and 0.1 + 0.2 is written 0.3.
    bool full_precision = false;
    // Append one "\n" after the document. No writer below adds one unless asked.
    bool trailing_newline = false;
};

// Writes a value as JSON. Keys that are not strings use their readable text; Vector2,
// Vector2i, Rect2, Rect2i, Color and NodePath values are written as strings of their readable
// text ("(1, 2)"); NaN and infinities, objects and resources are written as null.
std::string json_write(const Variant& value, const JsonWriteOptions& options);
// Appends s as a JSON string literal: quoted, with backslash escapes and every control
// character (and DEL) as \uXXXX. The settings notation writes its strings this way too.
void json_append_string(std::string& out, std::string_view s);
// One line, no spaces, members in document order, no trailing newline.
std::string json_compact(const Variant& value, bool trailing_newline = false);
// One tab per level, members in document order.
std::string json_tabbed(const Variant& value, bool trailing_newline = false);
// Members sorted by key at every level; `indent` as in JsonWriteOptions ("" for one line).
std::string json_sorted(const Variant& value, const std::string& indent = "", bool trailing_newline = false);

}  // namespace eng
