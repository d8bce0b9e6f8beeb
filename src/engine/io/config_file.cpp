/*
 * Converts typed values to and from a one-line text notation and keeps an ordered list of sections
 * whose keys hold such values. Writing goes through write_value(), which recurses into containers.
 * Reading goes through Reader, a cursor over the text whose methods call each other by the
 * character found. ConfigFile::parse() drives the same Reader for headers, keys and comments,
 * handing it over to value() after each '='. New contents are built aside and replace sections_
 * only when parsing succeeds, while error_ keeps the outcome of the last parse, load or save.
 */
#include "engine/io/config_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/core/utf8.h"
#include "engine/io/files.h"
#include "engine/io/json.h"

namespace eng {

namespace {

// Nesting deeper than this is refused, so hostile text cannot exhaust the stack.
constexpr int MAX_DEPTH = 128;

// to_chars gives the shortest digits that read back to the same double, so 1.0 comes out as "1"
// and needs the ".0" to stay a float: Reader::number() takes bare digits for an integer. 1e+20
// already holds an 'e' and is left alone. NaN and infinity must be handled first, since their
// names hold none of ".eE" and would also get the suffix.
std::string number_text(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

// A separate overload, because the shortest form depends on the type: 0.1f gives "0.1" here, but
// widened to double it would give "0.10000000149011612".
std::string number_text(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

std::string quote(const std::string& s) {
    std::string out;
    json_append_string(out, s);
    return out;
}

// Appends to out rather than returning strings, so nested containers build one buffer. Each
// spelling produced here must have a counterpart in Reader::value() or Reader::word(); a new type
// needs both sides.
void write_value(std::string& out, const Variant& v) {
    switch (v.type()) {
        // A handle still writes a placeholder, so the other items of a list keep their positions:
        // [handle, 1] becomes [null, 1].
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
            out += number_text(v.as_float());
            break;
        case VariantType::STRING:
            out += quote(v.as_string());
            break;
        case VariantType::VECTOR2: {
            Vector2 p = v.as_vector2();
            out += "Vector2(" + number_text(p.x) + ", " + number_text(p.y) + ")";
            break;
        }
        case VariantType::VECTOR2I: {
            Vector2i p = v.as_vector2i();
            out += "Vector2i(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
            break;
        }
        case VariantType::RECT2: {
            Rect2 r = v.as_rect2();
            out += "Rect2(" + number_text(r.position.x) + ", " + number_text(r.position.y) + ", " +
                   number_text(r.size.x) + ", " + number_text(r.size.y) + ")";
            break;
        }
        case VariantType::RECT2I: {
            Rect2i r = v.as_rect2i();
            out += "Rect2i(" + std::to_string(r.position.x) + ", " + std::to_string(r.position.y) + ", " +
                   std::to_string(r.size.x) + ", " + std::to_string(r.size.y) + ")";
            break;
        }
        case VariantType::COLOR: {
            Color c = v.as_color();
            out += "Color(" + number_text(c.r) + ", " + number_text(c.g) + ", " + number_text(c.b) + ", " +
                   number_text(c.a) + ")";
            break;
        }
        case VariantType::NODE_PATH:
            out += "NodePath(" + quote(v.as_node_path().text()) + ")";
            break;
        case VariantType::ARRAY: {
            out += '[';
            bool first = true;
            for (const auto& item : v.as_array()) {
                if (!first) out += ", ";
                first = false;
                write_value(out, item);
            }
            out += ']';
            break;
        }
        case VariantType::DICTIONARY: {
            const Dictionary& d = v.as_dictionary();
            out += '{';
            for (size_t i = 0; i < d.size(); ++i) {
                if (i) out += ", ";
                // Keys take the same path as values, so a string key is quoted and a Vector2i key
                // keeps its type when read back.
                write_value(out, d.key_at(i));
                out += ": ";
                write_value(out, d.value_at(i));
            }
            out += '}';
            break;
        }
    }
}

// Reads values out of a text, tracking the line for error messages.
class Reader {
public:
    // Only a view is kept, so the text must outlive the Reader.
    explicit Reader(std::string_view t) : text_(t) {}

    // Public because ConfigFile::parse() also moves the cursor itself, over names, brackets and
    // comments.
    size_t pos = 0;
    std::string error;

    bool at_end() const { return pos >= text_.size(); }
    // The '\0' at the end lets callers compare the next character without a bounds check. A NUL
    // byte inside the text looks the same, so loops that consume text test at_end() as well.
    char peek() const { return at_end() ? '\0' : text_[pos]; }
    // Counts line breaks from the start of the text, which is linear in p; fail() therefore calls
    // it only when it really records an error.
    int line_at(size_t p) const {
        int line = 1;
        for (size_t i = 0; i < p && i < text_.size(); ++i)
            if (text_[i] == '\n') ++line;
        return line;
    }
    std::string_view text() const { return text_; }

    // Skips spaces and tabs (and, inside brackets, line breaks and carriage returns).
    void skip_space(bool newlines) {
        // With newlines false the cursor stops at the line break, which keeps "key=" from taking
        // its value from the next line.
        while (!at_end()) {
            char c = text_[pos];
            if (c == ' ' || c == '\t' || (newlines && (c == '\n' || c == '\r')))
                ++pos;
            else
                break;
        }
    }

    // Keeps the first error, which is the closest to the cause, and returns false so that callers
    // can write "return fail(...)". Whoever goes on reading after a failure must clear error
    // first, or later messages are lost.
    bool fail(const std::string& what) {
        if (error.empty()) error = "line " + std::to_string(line_at(pos)) + ": " + what;
        return false;
    }

    // Reads one value at the cursor and leaves the cursor just after it. Depth is 0 for a value
    // standing on its own and grows by one inside each bracket; 128 is still accepted, 129 is
    // refused. It also decides whether line breaks count as space.
    bool value(Variant& out, int depth) {
        if (depth > MAX_DEPTH) return fail("values nested too deeply");
        skip_space(depth > 0);
        // Tested after the space is skipped, so "key= ; note" is reported as a missing value
        // instead of an odd character.
        if (at_end() || peek() == '\n' || peek() == '\r' || peek() == ';') return fail("value expected");
        char c = peek();
        if (c == '"') {
            std::string s;
            if (!string_lit(s)) return false;
            out = Variant(std::move(s));
            return true;
        }
        if (c == '[') return array(out, depth);
        if (c == '{') return dictionary(out, depth);
        // Must come before the word test, since is_ident_char() accepts digits too.
        if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) return number(out);
        if (is_ident_char(c)) return word(out, depth);
        return fail(std::string("unexpected character '") + c + "'");
    }

    // Expects the cursor on the opening quote and leaves it after the closing one. Characters are
    // appended to out, so callers pass an empty string. Raw line breaks are accepted as content,
    // so a string may span lines.
    bool string_lit(std::string& out) {
        size_t start = pos++;  // at the opening quote
        auto unterminated = [&] {
            // Going back matters for recovery too: when parse() skips damaged lines it resumes at
            // the line after this quote, instead of losing everything up to the end of the text.
            pos = start;  // report the line where the string began
            return fail("unterminated string");
        };
        while (true) {
            if (at_end()) return unterminated();
            char c = text_[pos++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_end()) return unterminated();
            char e = text_[pos++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF && pos + 1 < text_.size() && text_[pos] == '\\' &&
                        text_[pos + 1] == 'u') {
                        pos += 2;
                        uint32_t lo = 0;
                        if (!hex4(lo)) return false;
                        if (lo < 0xDC00 || lo > 0xDFFF) return fail("bad surrogate pair in string");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    utf8_append(out, cp);
                    break;
                }
                default:
                    return fail(std::string("unknown escape \\") + e + " in string");
            }
        }
    }

    // Shifts four hex digits into cp, most significant first, so the caller must start it at 0.
    // For "00e9" the result is 0xE9.
    bool hex4(uint32_t& cp) {
        if (pos + 4 > text_.size()) return fail("short \\u escape");
        for (int i = 0; i < 4; ++i) {
            char h = text_[pos++];
            cp <<= 4;
            if (h >= '0' && h <= '9')
                cp |= uint32_t(h - '0');
            else if (h >= 'a' && h <= 'f')
                cp |= uint32_t(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                cp |= uint32_t(h - 'A' + 10);
            else
                return fail("bad \\u escape");
        }
        return true;
    }

    // Scans loosely for characters a number can hold and leaves the strict check to from_chars,
    // which must consume all of them. "1.2.3" is collected whole, but conversion stops after
    // "1.2", so it is refused.
    bool number(Variant& out) {
        size_t start = pos;
        if (peek() == '-' || peek() == '+') ++pos;
        // Signed names: -inf, +inf.
        if (text_.substr(pos, 3) == "inf") {
            pos += 3;
            out = Variant(text_[start] == '-' ? -std::numeric_limits<double>::infinity()
                                              : std::numeric_limits<double>::infinity());
            return true;
        }
        bool is_float = false;
        while (!at_end()) {
            char c = text_[pos];
            if (c >= '0' && c <= '9') {
                ++pos;
            } else if (c == '.' || c == 'e' || c == 'E') {
                is_float = true;
                ++pos;
                if ((c == 'e' || c == 'E') && (peek() == '-' || peek() == '+')) ++pos;
            } else {
                break;
            }
        }
        std::string num(text_.substr(start, pos - start));
        // from_chars does not accept a leading '+', so it is removed. A lone "+" leaves nothing
        // and a lone "-" stays as it is; both are refused below.
        if (!num.empty() && num[0] == '+') num.erase(0, 1);
        if (num.empty() || num == "-") return fail("bad number");
        if (!is_float) {
            int64_t i = 0;
            auto r = std::from_chars(num.data(), num.data() + num.size(), i);
            // 9223372036854775807 still fits and stays an integer; 9223372036854775808 does not,
            // and falls through to the double conversion below.
            if (r.ec == std::errc() && r.ptr == num.data() + num.size()) {
                out = Variant(i);
                return true;
            }
            // Too large for an integer: keep it as a real rather than refusing the file.
        }
        double d = 0.0;
        auto r = std::from_chars(num.data(), num.data() + num.size(), d);
        if (r.ptr != num.data() + num.size() ||
            (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
            return fail("bad number '" + num + "'");
        out = Variant(d);
        return true;
    }

    static bool is_ident_char(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    // Handles the bare constants first, then treats the word as the name of a constructor followed
    // by arguments in parentheses. The name is checked against the known types only after the
    // arguments are read, so an error inside the arguments is reported before an unknown type.
    bool word(Variant& out, int depth) {
        size_t start = pos;
        while (!at_end() && is_ident_char(text_[pos])) ++pos;
        std::string_view w = text_.substr(start, pos - start);
        // The comma operator assigns out and then yields true as the return value; the lines below
        // use the same form.
        if (w == "true") return out = Variant(true), true;
        if (w == "false") return out = Variant(false), true;
        if (w == "null" || w == "nil") return out = Variant(), true;
        if (w == "inf") return out = Variant(std::numeric_limits<double>::infinity()), true;
        if (w == "nan") return out = Variant(std::numeric_limits<double>::quiet_NaN()), true;
        skip_space(true);
        if (peek() != '(') return fail("unknown word '" + std::string(w) + "'");
        ++pos;
        // Taken before the general argument loop because that loop accepts numbers only.
        if (w == "NodePath") {
            skip_space(true);
            if (peek() != '"') return fail("NodePath needs a quoted path");
            std::string s;
            if (!string_lit(s)) return false;
            skip_space(true);
            if (peek() != ')') return fail("')' expected after NodePath");
            ++pos;
            out = Variant(NodePath(s));
            return true;
        }
        std::vector<double> args;
        while (true) {
            skip_space(true);
            // An empty list is let through so that need() can report the count, as in "Vector2
            // takes 2 numbers, got 0". After a comma a number is required: "Vector2(1, )" fails,
            // unlike lists and dictionaries, which allow a trailing comma.
            if (peek() == ')' && args.empty()) {
                ++pos;
                break;
            }
            Variant a;
            if (!value(a, depth + 1)) return false;
            if (!a.is_num()) return fail(std::string(w) + " takes numbers");
            args.push_back(a.as_float());
            skip_space(true);
            if (peek() == ',') {
                ++pos;
                continue;
            }
            if (peek() == ')') {
                ++pos;
                break;
            }
            return fail("',' or ')' expected in " + std::string(w));
        }
        auto need = [&](size_t n) {
            if (args.size() == n) return true;
            return fail(std::string(w) + " takes " + std::to_string(n) + " numbers, got " +
                        std::to_string(args.size()));
        };
        bool in_range = true;
        // Converting a double outside the int range is undefined behaviour, so the range is tested
        // first. The test is written as a negation because comparisons with NaN are false, which
        // sends NaN down the refusing branch too. A fraction is cut off: 2.7 becomes 2.
        auto to_int = [&](double d) {
            if (!(d >= double(std::numeric_limits<int>::min()) &&
                  d <= double(std::numeric_limits<int>::max()))) {
                in_range = false;
                return 0;
            }
            return int(d);
        };
        if (w == "Vector2") {
            if (!need(2)) return false;
            out = Variant(Vector2(args[0], args[1]));
        } else if (w == "Vector2i") {
            if (!need(2)) return false;
            out = Variant(Vector2i(to_int(args[0]), to_int(args[1])));
        } else if (w == "Rect2") {
            if (!need(4)) return false;
            out = Variant(Rect2(args[0], args[1], args[2], args[3]));
        } else if (w == "Rect2i") {
            if (!need(4)) return false;
            out = Variant(Rect2i(to_int(args[0]), to_int(args[1]), to_int(args[2]), to_int(args[3])));
        } else if (w == "Color") {
            // Alpha may be left out and is then opaque: Color(1, 0, 0) reads as Color(1, 0, 0, 1).
            if (args.size() == 3) args.push_back(1.0);
            if (!need(4)) return false;
            out = Variant(Color(float(args[0]), float(args[1]), float(args[2]), float(args[3])));
        } else {
            return fail("unknown type '" + std::string(w) + "'");
        }
        // One check covers all components, since to_int() can only set the flag. By now out
        // already holds zeros for the bad ones, so callers must not use it after a false return.
        if (!in_range) return fail(std::string(w) + " component out of the integer range");
        return true;
    }

    // Starts on the '['. The bracket is tested before each item, which admits both "[]" and "[1,
    // ]". The list is built locally and reaches out only once it is complete.
    bool array(Variant& out, int depth) {
        ++pos;
        Array a;
        while (true) {
            skip_space(true);
            if (peek() == ']') {
                ++pos;
                break;
            }
            Variant item;
            if (!value(item, depth + 1)) return false;
            a.push_back(std::move(item));
            skip_space(true);
            if (peek() == ',') {
                ++pos;
                continue;
            }
            if (peek() == ']') {
                ++pos;
                break;
            }
            return fail("',' or ']' expected in list");
        }
        out = Variant(std::move(a));
        return true;
    }

    // Works like array(), with a key and ':' before each item. Keys are full values, so text keys
    // need quotes: {a: 1} fails because a is read as an unknown word.
    bool dictionary(Variant& out, int depth) {
        ++pos;
        Dictionary d;
        while (true) {
            skip_space(true);
            if (peek() == '}') {
                ++pos;
                break;
            }
            Variant key, val;
            if (!value(key, depth + 1)) return false;
            skip_space(true);
            if (peek() != ':') return fail("':' expected after dictionary key");
            ++pos;
            if (!value(val, depth + 1)) return false;
            d.set(key, std::move(val));
            skip_space(true);
            if (peek() == ',') {
                ++pos;
                continue;
            }
            if (peek() == '}') {
                ++pos;
                break;
            }
            return fail("',' or '}' expected in dictionary");
        }
        out = Variant(std::move(d));
        return true;
    }

private:
    std::string_view text_;
};

// A key or section name is written bare unless it could be misread.
bool needs_quotes(const std::string& name, bool section) {
    if (name.empty()) return !section;
    // read_name() trims bare names, so spaces or tabs at the ends survive only inside quotes.
    if (name.front() == ' ' || name.back() == ' ' || name.front() == '\t' || name.back() == '\t') return true;
    // At the start of a line these characters begin a quoted name, a comment or a section header.
    if (name.front() == '"' || name.front() == ';' || name.front() == '#' || name.front() == '[') return true;
    // Characters that would end a bare name early or confuse its reading. The key a=b, written
    // bare, would come back as key a with b=... as its value.
    for (char c : name)
        if (c == '=' || c == '\n' || c == '\r' || c == ']' || c == '"' || c == '\\') return true;
    return false;
}

std::string name_text(const std::string& name, bool section) {
    return needs_quotes(name, section) ? quote(name) : name;
}

}  // namespace

std::string variant_to_text(const Variant& value) {
    std::string out;
    write_value(out, value);
    return out;
}

// Reads at depth 0, so line breaks are accepted after the value but not before it. On failure the
// value is reset to nil, because word() may have filled it before refusing.
VariantParse text_to_variant(std::string_view text) {
    VariantParse r;
    Reader rd(text);
    if (!rd.value(r.value, 0)) {
        r.error = rd.error;
        r.value = Variant();
        return r;
    }
    rd.skip_space(true);
    if (!rd.at_end()) {
        rd.fail("unexpected text after the value");
        r.error = rd.error;
        r.value = Variant();
    }
    return r;
}

// A linear search, which keeps the sections in a plain vector in their own order. The pointer is
// good only until a section is added or erased.
ConfigFile::Section* ConfigFile::find(const std::string& name) {
    for (auto& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

const ConfigFile::Section* ConfigFile::find(const std::string& name) const {
    for (const auto& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

Variant ConfigFile::get_value(const std::string& section, const std::string& key, const Variant& def) const {
    const Section* s = find(section);
    if (!s) return def;
    for (const auto& kv : s->keys)
        if (kv.first == key) return kv.second;
    return def;
}

void ConfigFile::set_value(const std::string& section, const std::string& key, const Variant& value) {
    // Nil means removal here, but parse() stores a written null as it is, so a key read from
    // "key=null" does exist and get_value() returns nil for it, not the default.
    if (value.is_nil()) {
        erase_section_key(section, key);
        return;
    }
    Section* s = find(section);
    if (!s) {
        sections_.push_back({section, {}});
        // The pointer is taken after push_back(), which may move the whole vector.
        s = &sections_.back();
    }
    for (auto& kv : s->keys)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    s->keys.emplace_back(key, value);
}

bool ConfigFile::has_section(const std::string& section) const {
    return find(section) != nullptr;
}

bool ConfigFile::has_section_key(const std::string& section, const std::string& key) const {
    const Section* s = find(section);
    if (!s) return false;
    for (const auto& kv : s->keys)
        if (kv.first == key) return true;
    return false;
}

std::vector<std::string> ConfigFile::get_sections() const {
    std::vector<std::string> out;
    for (const auto& s : sections_) out.push_back(s.name);
    return out;
}

std::vector<std::string> ConfigFile::get_section_keys(const std::string& section) const {
    std::vector<std::string> out;
    if (const Section* s = find(section))
        for (const auto& kv : s->keys) out.push_back(kv.first);
    return out;
}

void ConfigFile::erase_section(const std::string& section) {
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].name == section) {
            // Returning right after the erase is enough, because set_value() and parse() both look
            // a name up before adding it and so keep names unique.
            sections_.erase(sections_.begin() + long(i));
            return;
        }
}

void ConfigFile::erase_section_key(const std::string& section, const std::string& key) {
    Section* s = find(section);
    if (!s) return;
    for (size_t i = 0; i < s->keys.size(); ++i)
        if (s->keys[i].first == key) {
            s->keys.erase(s->keys.begin() + long(i));
            break;
        }
    // This runs even when the key was not found, so a section that had no keys, such as one read
    // from a lone header, is dropped as well. After the call s no longer points to a valid
    // section.
    if (s->keys.empty()) erase_section(section);
}

Dictionary ConfigFile::to_dictionary() const {
    Dictionary out;
    for (const auto& s : sections_) {
        Dictionary keys;
        for (const auto& kv : s.keys) keys.set(kv.first, kv.second);
        out.set(s.name, keys);
    }
    return out;
}

// Everything goes through set_value(), so a section without a non-nil value is not created. Names
// that turn into the same text share one slot, where the later value wins and a later nil erases
// the earlier one.
void ConfigFile::set_from_dictionary(const Dictionary& sections) {
    sections_.clear();
    for (size_t i = 0; i < sections.size(); ++i) {
        const Variant& name = sections.key_at(i);
        const std::string section = name.is(VariantType::STRING) ? name.as_string() : name.to_string();
        const Dictionary& keys = sections.value_at(i).as_dictionary();
        for (size_t k = 0; k < keys.size(); ++k) {
            const Variant& key = keys.key_at(k);
            set_value(section, key.is(VariantType::STRING) ? key.as_string() : key.to_string(),
                      keys.value_at(k));
        }
    }
}

// Strict form: without a list for skipped lines, reading stops at the first damaged one.
bool ConfigFile::parse(std::string_view text) {
    return parse(text, nullptr);
}

bool ConfigFile::parse(std::string_view text, std::vector<std::string>* skipped) {
    std::vector<Section> parsed;
    // Points into parsed, whose growth can move the sections; section_named() is therefore called
    // only where its result is assigned to current at once. Null until the first header or the
    // first key.
    Section* current = nullptr;
    // After a damaged section header the keys that follow belong to no known section.
    bool in_broken_section = false;
    // A repeated header continues the earlier section: [a] x=1, [b], [a] y=2 gives one section a
    // with x and y, still placed before b.
    auto section_named = [&](const std::string& name) {
        for (auto& s : parsed)
            if (s.name == name) return &s;
        parsed.push_back({name, {}});
        return &parsed.back();
    };
    Reader rd(text);
    // A name: quoted, or bare up to one of the stop characters (spaces trimmed at the ends).
    auto read_name = [&](const char* stops, std::string& out) {
        // Both stop sets used below include the line break, so a missing ']' or '=' cannot draw
        // the next line into the name.
        rd.skip_space(false);
        if (rd.peek() == '"') return rd.string_lit(out);
        size_t start = rd.pos;
        while (!rd.at_end() && !std::strchr(stops, rd.peek())) ++rd.pos;
        std::string_view n = rd.text().substr(start, rd.pos - start);
        while (!n.empty() && (n.back() == ' ' || n.back() == '\t')) n.remove_suffix(1);
        out = std::string(n);
        return true;
    };
    // After an entry only spaces and a comment may follow on its line.
    auto end_of_line = [&]() {
        // On success the cursor is at the start of the next line. The last line may end without a
        // line break, and a '\r' before the '\n' is accepted, so files with CRLF endings read the
        // same.
        rd.skip_space(false);
        if (rd.peek() == ';' || rd.peek() == '#')
            while (!rd.at_end() && rd.peek() != '\n') ++rd.pos;
        if (rd.peek() == '\r') ++rd.pos;
        if (rd.at_end()) return true;
        if (rd.peek() != '\n') return rd.fail("unexpected text at the end of the line");
        ++rd.pos;
        return true;
    };
    // One header or one entry; false when it is damaged.
    auto entry = [&]() {
        char c = rd.peek();
        if (c == '[') {
            ++rd.pos;
            std::string name;
            if (!read_name("]\n", name)) return false;
            rd.skip_space(false);
            if (rd.peek() != ']') {
                in_broken_section = true;
                return rd.fail("']' expected to close the section name");
            }
            ++rd.pos;
            if (!end_of_line()) {
                in_broken_section = true;
                return false;
            }
            // Reached only once the whole header line is good, so a damaged header does not open a
            // section.
            current = section_named(name);
            in_broken_section = false;
            return true;
        }
        std::string key;
        if (!read_name("=\n", key)) return false;
        // Without this, these keys would land in the section before the damaged header, possibly
        // overwriting its values. It takes effect only when damaged lines are skipped, since
        // otherwise reading has already stopped.
        if (in_broken_section) return rd.fail("key '" + key + "' follows a damaged section header");
        rd.skip_space(false);
        if (rd.peek() != '=') return rd.fail("'=' expected after key '" + key + "'");
        if (key.empty()) return rd.fail("empty key");
        ++rd.pos;
        Variant v;
        // Depth 0 makes the value start on the key's own line, though a bracket opened there may
        // run over several lines.
        if (!rd.value(v, 0)) return false;
        // Checked before anything is stored, so "a=1 2" leaves no key a behind.
        if (!end_of_line()) return false;
        // The unnamed section is created only when a key needs it, so a file that begins with a
        // header has none.
        if (!current) current = section_named("");
        // A repeated key takes the last value but keeps the place of its first appearance.
        for (auto& kv : current->keys)
            if (kv.first == key) {
                kv.second = std::move(v);
                return true;
            }
        current->keys.emplace_back(key, std::move(v));
        return true;
    };
    while (!rd.at_end()) {
        rd.skip_space(false);
        char c = rd.peek();
        if (c == '\n' || c == '\r') {
            ++rd.pos;
            continue;
        }
        if (c == ';' || c == '#') {
            while (!rd.at_end() && rd.peek() != '\n') ++rd.pos;
            continue;
        }
        if (entry()) continue;
        // The break leaves rd.error set, and the check after the loop turns that into a failed
        // parse.
        if (!skipped) break;
        // Line by line: note the damage, go on with the next line.
        skipped->push_back(rd.error);
        // Needed twice over: fail() would keep this old message for the next damaged line, and the
        // check after the loop would reject the whole text.
        rd.error.clear();
        while (!rd.at_end() && rd.peek() != '\n') ++rd.pos;
    }
    if (!rd.error.empty()) {
        error_ = rd.error;
        return false;
    }
    // The only place where the contents change; a failure above returns with the previous sections
    // intact.
    sections_ = std::move(parsed);
    error_.clear();
    return true;
}

// Built from the stored sections alone. Comments are not stored by parse(), so loading a file and
// saving it again drops them and normalises the spacing.
std::string ConfigFile::encode() const {
    std::string out;
    bool first = true;
    // Keys outside any section must come before the first header to read back the same.
    std::vector<const Section*> order;
    // The unnamed section has no header to mark it, so it goes first even if it was added last;
    // after [a] its keys would be read as part of a.
    if (const Section* top = find("")) order.push_back(top);
    for (const auto& s : sections_)
        if (!s.name.empty()) order.push_back(&s);
    for (const Section* s : order) {
        if (!first) out += '\n';
        first = false;
        if (!s->name.empty()) {
            out += '[';
            out += name_text(s->name, true);
            out += "]\n";
        }
        for (const auto& kv : s->keys) {
            out += name_text(kv.first, false);
            out += '=';
            write_value(out, kv.second);
            out += '\n';
        }
    }
    return out;
}

// Uses the strict parse, so one damaged line rejects the file; whether reading or parsing fails,
// the previous contents stay.
bool ConfigFile::load(const std::string& path) {
    auto text = fs::read_file(path);
    if (!text) {
        error_ = "cannot read " + path;
        return false;
    }
    if (!parse(*text)) {
        error_ = path + ": " + error_;
        return false;
    }
    return true;
}

// The stored values are not touched; the method is not const because it records the outcome in
// error_.
bool ConfigFile::save(const std::string& path) {
    std::string err;
    if (!fs::write_file_atomic(path, encode(), &err)) {
        error_ = err;
        return false;
    }
    error_.clear();
    return true;
}

}  // namespace eng
