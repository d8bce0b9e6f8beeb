// The typed value notation of the sheet tile maps: integers, booleans, quoted texts, Vector2i(x, y),
// lists [a, b] and maps {key: value}. Written on one line with ", " and ": " separators.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kestrin::gfx {

struct TypedValue;
using TypedList = std::vector<TypedValue>;
using TypedMap = std::vector<std::pair<TypedValue, TypedValue>>;  // insertion order

struct Vec2i {
    int x = 0, y = 0;
    bool operator==(const Vec2i&) const = default;
};

struct TypedValue {
    std::variant<std::monostate, bool, long long, std::string, Vec2i, TypedList, TypedMap> v;

    TypedValue() = default;
    TypedValue(bool b) : v(b) {}
    TypedValue(int i) : v((long long)i) {}
    TypedValue(long long i) : v(i) {}
    TypedValue(std::string s) : v(std::move(s)) {}
    TypedValue(const char* s) : v(std::string(s)) {}
    TypedValue(Vec2i p) : v(p) {}
    TypedValue(TypedList l) : v(std::move(l)) {}
    TypedValue(TypedMap m) : v(std::move(m)) {}

    bool operator==(const TypedValue& o) const { return v == o.v; }
    // The member of a map by key, or null.
    const TypedValue* get(const TypedValue& key) const;
};

// The notation text of a value.
std::string write_typed(const TypedValue& value);
// Parses a notation text; throws std::runtime_error describing the offending position.
TypedValue parse_typed(const std::string& text);

}  // namespace kestrin::gfx
