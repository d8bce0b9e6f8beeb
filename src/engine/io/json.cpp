/*
 * Converts between JSON text and Variant trees, and rescues members from damaged objects. Reading
 * lets nlohmann's ordered parser build a tree, which is then copied into Variants; exceptions from
 * that work end up as an error with a position. Writing is one recursive function driven by the
 * options, and the compact, tabbed and sorted forms only fill in those options. Salvage cuts the
 * text into members itself and runs the normal parser on each, so both paths read values the same
 * way.
 */
#include "engine/io/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace eng {

void json_append_string(std::string& out, std::string_view s) {
    out += '"';
    // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up are copied unchanged; as
    // signed chars they would be negative and pass the test for control characters.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // An escape takes six characters plus the terminator, so eight bytes are
                    // enough.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
}

namespace {

using ojson = nlohmann::ordered_json;

// Thrown from the parser callback. It does not derive from std::exception, so its own handler in
// json_parse has to catch it.
struct TooDeep {};

Variant to_variant(const ojson& j, bool as_float) {
    switch (j.type()) {
        case ojson::value_t::null:
            return Variant();
        case ojson::value_t::boolean:
            return Variant(j.get<bool>());
        case ojson::value_t::number_integer:
            // The parser uses the signed type for negative numbers; whole numbers from zero up
            // arrive in the unsigned case below.
            if (as_float) return Variant(double(j.get<int64_t>()));
            return Variant(j.get<int64_t>());
        case ojson::value_t::number_unsigned: {
            uint64_t u = j.get<uint64_t>();
            // 9223372036854775807 still fits an int, while 9223372036854775808 becomes a float
            // even when ints were asked for.
            if (!as_float && u <= uint64_t(INT64_MAX)) return Variant(int64_t(u));
            return Variant(double(u));
        }
        case ojson::value_t::number_float:
            return Variant(j.get<double>());
        case ojson::value_t::string:
            return Variant(j.get_ref<const std::string&>());
        case ojson::value_t::array: {
            Array a;
            for (const auto& item : j) a.push_back(to_variant(item, as_float));
            return Variant(std::move(a));
        }
        case ojson::value_t::object: {
            Dictionary d;
            for (auto it = j.begin(); it != j.end(); ++it)
                d.set(Variant(it.key()), to_variant(it.value(), as_float));
            return Variant(std::move(d));
        }
        default:
            return Variant();
    }
}

void line_column(std::string_view text, size_t byte, int& line, int& column) {
    line = 1;
    column = 1;
    size_t end = std::min(byte, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}


void write_number(std::string& out, double d, bool full) {
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    if (full) {
        // to_chars writes no terminator, so the string is built up to r.ptr. A result such as "3"
        // gets ".0" to stay recognisable as a float, while "1e+22" already is.
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        std::string s(buf, r.ptr);
        if (s.find_first_of(".eE") == std::string::npos) s += ".0";
        out += s;
        return;
    }
    // Negative zero compares equal to zero, so this assignment replaces it with the positive one.
    if (d == 0.0) d = 0.0;  // no "-0"
    std::snprintf(buf, sizeof buf, "%.14g", d);
    out += buf;
}

std::string key_text(const Variant& k) {
    return k.is(VariantType::STRING) ? k.as_string() : k.to_string();
}

void write_value(std::string& out, const Variant& v, const JsonWriteOptions& o, int depth) {
    // Does nothing without an indent, so one set of calls serves both the single-line and the
    // indented layout.
    auto newline = [&](int level) {
        if (o.indent.empty()) return;
        out += '\n';
        for (int i = 0; i < level; ++i) out += o.indent;
    };
    switch (v.type()) {
        case VariantType::NIL:
        case VariantType::OBJECT:
        case VariantType::RESOURCE:
            out += "null";
            break;
        case VariantType::BOOL:
            out += v.as_bool() ? "true" : "false";
            break;
        case VariantType::INT:
            out += std::to_string(v.as_int());
            break;
        case VariantType::FLOAT:
            write_number(out, v.as_float(), o.full_precision);
            break;
        case VariantType::STRING:
            json_append_string(out, v.as_string());
            break;
        case VariantType::ARRAY: {
            const Array& a = v.as_array();
            if (a.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            for (size_t i = 0; i < a.size(); ++i) {
                if (i) out += ',';
                newline(depth + 1);
                write_value(out, a[i], o, depth + 1);
            }
            // The closing bracket goes back to the level of the line that opened the array. Empty
            // arrays have left earlier and stay "[]".
            newline(depth);
            out += ']';
            break;
        }
        case VariantType::DICTIONARY: {
            const Dictionary& d = v.as_dictionary();
            if (d.empty()) {
                out += "{}";
                break;
            }
            // Sorts a list of indexes, because the dictionary is const and must keep its own
            // order. The sort is stable, so keys of different types with the same text stay in
            // their original order.
            std::vector<size_t> order(d.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            if (o.sort_keys)
                std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                    return key_text(d.key_at(a)) < key_text(d.key_at(b));
                });
            out += '{';
            bool first = true;
            for (size_t i : order) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                json_append_string(out, key_text(d.key_at(i)));
                out += o.indent.empty() ? ":" : ": ";
                write_value(out, d.value_at(i), o, depth + 1);
            }
            newline(depth);
            out += '}';
            break;
        }
        default:
            json_append_string(out, v.to_string());
            break;
    }
}

}  // namespace

JsonParse json_parse(std::string_view text, const JsonReadOptions& options) {
    JsonParse r;
    try {
        int max_depth = options.max_depth;
        // Throwing stops the parse at once; returning false would only discard the value and go
        // on. The check happens while parsing, so the recursion in to_variant never meets a deeper
        // tree.
        ojson::parser_callback_t cb = [max_depth](int depth, ojson::parse_event_t, ojson&) {
            if (depth > max_depth) throw TooDeep{};
            return true;
        };
        // The last two arguments turn exceptions on, which the handlers below depend on, and leave
        // comments as errors.
        ojson j = ojson::parse(text.begin(), text.end(), cb, true, false);
        r.value = to_variant(j, options.numbers_as_float);
    } catch (const ojson::parse_error& e) {
        // The library counts bytes from 1, so one is taken off to get an offset; 0 is kept as it
        // is.
        line_column(text, e.byte > 0 ? e.byte - 1 : 0, r.line, r.column);
        std::string what = e.what();
        // nlohmann's text starts with its own "[json.exception.parse_error.101] parse error at ...: ".
        size_t colon = what.find(": ");
        std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
        r.error = "line " + std::to_string(r.line) + ", column " + std::to_string(r.column) + ": " + reason;
        r.value = Variant();
    } catch (const TooDeep&) {
        r.line = 1;
        r.column = 1;
        r.error = "line 1, column 1: nesting deeper than " + std::to_string(options.max_depth) + " levels";
        r.value = Variant();
    } catch (const std::exception& e) {
        // Takes the library's other errors, such as a number too large for a double. They carry no
        // byte offset, so the start of the text is reported.
        r.line = 1;
        r.column = 1;
        r.error = std::string("line 1, column 1: ") + e.what();
        r.value = Variant();
    }
    return r;
}

std::string json_write(const Variant& value, const JsonWriteOptions& options) {
    std::string out;
    write_value(out, value, options, 0);
    if (options.trailing_newline) out += '\n';
    return out;
}

std::string json_compact(const Variant& value, bool trailing_newline) {
    JsonWriteOptions o;
    o.trailing_newline = trailing_newline;
    return json_write(value, o);
}

std::string json_tabbed(const Variant& value, bool trailing_newline) {
    JsonWriteOptions o;
    o.indent = "\t";
    o.trailing_newline = trailing_newline;
    return json_write(value, o);
}

std::string json_sorted(const Variant& value, const std::string& indent, bool trailing_newline) {
    JsonWriteOptions o;
    o.indent = indent;
    o.sort_keys = true;
    o.trailing_newline = trailing_newline;
    return json_write(value, o);
}

// Finds the end of a member, parses it alone and, if that fails, resumes after its first comma. In
// {"a":[1,2,"b":3} the first try runs to the end and fails, the leftover 2 fails uncounted, and
// "b":3 is kept, with one dropped.
Dictionary json_salvage_object(std::string_view text, size_t* dropped, const JsonReadOptions& options) {
    Dictionary out;
    size_t lost = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t i = 0;
    while (i < text.size() && space(text[i])) ++i;
    if (i >= text.size() || text[i] != '{') {
        if (dropped) *dropped = 1;
        return out;
    }
    ++i;
    bool closed = false;
    while (i < text.size() && !closed) {
        while (i < text.size() && (space(text[i]) || text[i] == ',')) ++i;
        if (i >= text.size()) break;
        if (text[i] == '}') break;
        // The member runs to the next comma or closing brace outside strings and brackets.
        const size_t start = i;
        int depth = 0;
        bool in_string = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (in_string) {
                // Skips the escaped character, so \" does not end the string. This can move i past
                // the end of a cut-off text, which is why the member length below is clamped.
                if (c == '\\') ++i;
                else if (c == '"') in_string = false;
                continue;
            }
            if (c == '"') in_string = true;
            else if (c == '[' || c == '{') ++depth;
            else if ((c == ']' || c == '}') && depth > 0) --depth;
            else if (depth == 0 && (c == ',' || c == '}')) break;
        }
        const std::string_view member = text.substr(start, std::min(i, text.size()) - start);
        // The added braces make the member a document of its own. Requiring exactly one entry
        // turns away pieces that parse to an empty object.
        JsonParse one = json_parse("{" + std::string(member) + "}", options);
        if (one.ok() && one.value.is(VariantType::DICTIONARY) && one.value.as_dictionary().size() == 1) {
            const Dictionary& d = one.value.as_dictionary();
            // A key that appears again overwrites the value salvaged earlier.
            out[d.key_at(0)] = d.value_at(0);
            if (i < text.size() && text[i] == '}') closed = true;
            if (i < text.size()) ++i;
            continue;
        }
        // A damaged member may have opened a bracket it never closes, which would swallow every
        // member after it: go on after its first comma instead, and read the next key from there.
        if (text[start] == '"') ++lost;
        // The second scan ignores brackets and honours strings only, so it stops at the first
        // comma however deeply nested.
        in_string = false;
        for (i = start; i < text.size(); ++i) {
            const char c = text[i];
            if (in_string) {
                if (c == '\\') ++i;
                else if (c == '"') in_string = false;
            } else if (c == '"') {
                in_string = true;
            } else if (c == ',') {
                break;
            }
        }
        if (i < text.size()) ++i;
    }
    if (dropped) *dropped = lost;
    return out;
}

}  // namespace eng
