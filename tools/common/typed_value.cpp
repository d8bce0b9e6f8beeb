/*
 * Converts TypedValue trees to their one-line notation and back. write() visits the variant and
 * calls itself for list items, map keys and map values, while Parser::value() mirrors it as a
 * recursive descent over the text. The parser's methods share one read position, and any mistake
 * leaves through fail() as an exception carrying that offset. write_typed() and parse_typed() are
 * the entry points.
 */
#include "typed_value.h"

#include <stdexcept>

namespace kestrin::gfx {

// Entries are compared in insertion order, so the first of several equal keys wins. The pointer
// refers into this map and lasts only while the map is unchanged; a value that isn't a map gives
// null.
const TypedValue* TypedValue::get(const TypedValue& key) const {
    if (auto* m = std::get_if<TypedMap>(&v))
        for (auto& [k, val] : *m)
            if (k == key) return &val;
    return nullptr;
}

namespace {
void quote(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        // Only quotes, backslashes and line breaks are escaped. The parser reads \n as a line
        // break and any other escaped character as itself, so texts survive a round trip.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
}

void write(std::string& out, const TypedValue& value) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                out += "null";
            else if constexpr (std::is_same_v<T, bool>)
                out += x ? "true" : "false";
            else if constexpr (std::is_same_v<T, long long>)
                out += std::to_string(x);
            else if constexpr (std::is_same_v<T, std::string>)
                quote(out, x);
            else if constexpr (std::is_same_v<T, Vec2i>)
                out += "Vector2i(" + std::to_string(x.x) + ", " + std::to_string(x.y) + ")";
            else if constexpr (std::is_same_v<T, TypedList>) {
                out += '[';
                for (size_t i = 0; i < x.size(); ++i) {
                    if (i) out += ", ";
                    write(out, x[i]);
                }
                out += ']';
            } else {
                // This last branch handles TypedMap, the one alternative not tested above; a type
                // added to the variant needs its own branch before it.
                out += '{';
                for (size_t i = 0; i < x.size(); ++i) {
                    if (i) out += ", ";
                    write(out, x[i].first);
                    out += ": ";
                    write(out, x[i].second);
                }
                out += '}';
            }
        },
        value.v);
}

// Holds a reference to the text, which must outlive the parser. i is the offset of the next unread
// character, and depth counts the value() calls in progress.
struct Parser {
    const std::string& s;
    size_t i = 0;
    int depth = 0;

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("typed value: " + what + " at offset " + std::to_string(i));
    }
    void skip() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    // Leading whitespace is consumed even when the character doesn't match, which is harmless
    // because it has no meaning between tokens.
    bool eat(char c) {
        skip();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!eat(c)) fail(std::string("expected '") + c + "'");
    }
    bool word(const char* w) {
        skip();
        size_t n = std::char_traits<char>::length(w);
        // Near the end of the text compare() sees a shorter piece and reports a mismatch. What
        // follows the word isn't examined: "truex" matches here and the x is rejected by whatever
        // is expected next.
        if (s.compare(i, n, w) == 0) {
            i += n;
            return true;
        }
        return false;
    }
    long long integer() {
        skip();
        size_t start = i;
        if (i < s.size() && s[i] == '-') ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        // A lone '-' is refused, and 18 characters at most, sign included, keep stoll() within
        // range.
        if (i == start || (i == start + 1 && s[start] == '-') || i - start > 18)
            fail("expected a whole number");
        return std::stoll(s.substr(start, i - start));
    }
    TypedValue value() {
        // Limits the recursion, so deeply nested input ends in an error instead of exhausting the
        // stack. Depth is lowered only on success, since a failure abandons the parser.
        if (++depth > 64) fail("nesting too deep");
        skip();
        if (i >= s.size()) fail("unexpected end");
        TypedValue out;
        char c = s[i];
        if (c == '"') {
            ++i;
            std::string str;
            while (true) {
                if (i >= s.size()) fail("unterminated text");
                char d = s[i++];
                if (d == '"') break;
                if (d == '\\') {
                    if (i >= s.size()) fail("unterminated text");
                    char e = s[i++];
                    str += e == 'n' ? '\n' : e;
                } else {
                    str += d;
                }
            }
            out = TypedValue(str);
        } else if (c == '[') {
            ++i;
            TypedList list;
            // The empty list is settled first because the loop demands a value each time. After a
            // trailing comma, as in "[1,]", value() meets the bracket and fails.
            if (!eat(']')) {
                do list.push_back(value());
                while (eat(','));
                expect(']');
            }
            out = TypedValue(std::move(list));
        } else if (c == '{') {
            ++i;
            TypedMap map;
            if (!eat('}')) {
                do {
                    // Keys go through value() too, so any kind of value can be a key, Vector2i
                    // included. Duplicates are kept in order.
                    TypedValue k = value();
                    expect(':');
                    map.emplace_back(std::move(k), value());
                } while (eat(','));
                expect('}');
            }
            out = TypedValue(std::move(map));
        } else if (word("Vector2i(")) {
            Vec2i p;
            p.x = int(integer());
            expect(',');
            p.y = int(integer());
            expect(')');
            out = TypedValue(p);
        } else if (word("true")) {
            out = TypedValue(true);
        } else if (word("false")) {
            out = TypedValue(false);
        } else if (word("null")) {
            out = TypedValue();
        } else {
            // Anything unrecognised ends up here and is reported as a missing whole number.
            out = TypedValue(integer());
        }
        --depth;
        return out;
    }
};
}  // namespace

std::string write_typed(const TypedValue& value) {
    std::string out;
    write(out, value);
    return out;
}

TypedValue parse_typed(const std::string& text) {
    Parser p{text};
    TypedValue v = p.value();
    // Whitespace after the value is accepted, but a second value or stray text is not.
    p.skip();
    if (p.i != text.size()) p.fail("trailing characters");
    return v;
}

}  // namespace kestrin::gfx
