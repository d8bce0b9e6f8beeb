// Variant: the dynamically typed value that scene files, asset documents, the settings file,
// signals by name and methods by name carry. Arrays and dictionaries are values (copied on
// write), so a value read from a document can never be changed behind the reader's back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Object;
class Resource;

// Identity of a live object: a slot index and a generation (see ObjectDB). 0 is "no object".
using ObjectID = uint64_t;

enum class VariantType : uint8_t {
    NIL,
    BOOL,
    INT,
    FLOAT,
    STRING,
    VECTOR2,
    VECTOR2I,
    RECT2,
    RECT2I,
    COLOR,
    NODE_PATH,
    ARRAY,
    DICTIONARY,
    OBJECT,
    RESOURCE,
};
const char* variant_type_name(VariantType t);

// A path to a node: "Child/Grandchild", "../Sibling", "/root/Global", "%UniqueName",
// optionally followed by ":property:sub" names.
class NodePath {
public:
    NodePath() = default;
    NodePath(const char* text) : NodePath(std::string(text)) {}
    NodePath(const std::string& text);
    bool is_empty() const { return names_.empty() && subnames_.empty() && !absolute_; }
    bool is_absolute() const { return absolute_; }
    const std::vector<std::string>& names() const { return names_; }
    const std::vector<std::string>& subnames() const { return subnames_; }
    const std::string& text() const { return text_; }
    bool operator==(const NodePath& o) const { return text_ == o.text_; }
    bool operator!=(const NodePath& o) const { return text_ != o.text_; }

private:
    std::string text_;
    bool absolute_ = false;
    std::vector<std::string> names_;
    std::vector<std::string> subnames_;
};

class Variant;

// Ordered list of values, copied on write.
class Array {
public:
    Array();
    Array(std::initializer_list<Variant> items);
    size_t size() const;
    bool empty() const { return size() == 0; }
    const Variant& operator[](size_t i) const;
    Variant& operator[](size_t i);  // detaches a shared copy
    const Variant& at(size_t i) const { return (*this)[i]; }
    void push_back(Variant v);
    void insert(size_t at, Variant v);
    void remove_at(size_t i);
    void resize(size_t n);
    void clear();
    // Index of the first element equal to v, or -1.
    int64_t find(const Variant& v) const;
    bool has(const Variant& v) const { return find(v) >= 0; }
    Variant pop_back();
    Variant pop_front();
    const Variant& back() const;
    const Variant& front() const;
    void append_array(const Array& o);
    Array slice(size_t begin, size_t end) const;
    std::vector<Variant>::const_iterator begin() const;
    std::vector<Variant>::const_iterator end() const;
    const std::vector<Variant>& items() const;
    std::vector<Variant>& items_mut();
    bool operator==(const Array& o) const;
    bool operator!=(const Array& o) const { return !(*this == o); }

private:
    std::shared_ptr<std::vector<Variant>> data_;
    void detach();
};

// Dictionary that keeps keys in insertion order, copied on write.
class Dictionary {
public:
    struct Impl;
    Dictionary();
    Dictionary(std::initializer_list<std::pair<Variant, Variant>> items);
    size_t size() const;
    bool empty() const { return size() == 0; }
    bool has(const Variant& key) const;
    // Value for key, or nil (or the given default) when absent.
    const Variant& get(const Variant& key) const;
    Variant get(const Variant& key, const Variant& def) const;
    // Value for key, inserted as nil when absent. Detaches a shared copy.
    Variant& operator[](const Variant& key);
    void set(const Variant& key, Variant value);
    bool erase(const Variant& key);
    void clear();
    const std::vector<Variant>& keys() const;
    const std::vector<Variant>& values() const;
    const Variant& key_at(size_t i) const;
    const Variant& value_at(size_t i) const;
    Variant& value_at_mut(size_t i);
    // Copies every entry of o into this one; existing keys are replaced only when overwrite.
    void merge(const Dictionary& o, bool overwrite = false);
    bool operator==(const Dictionary& o) const;
    bool operator!=(const Dictionary& o) const { return !(*this == o); }

private:
    std::shared_ptr<Impl> data_;
    void detach();
};

class Variant {
public:
    using ResourcePtr = std::shared_ptr<Resource>;
    struct ObjectHandle {
        ObjectID id = 0;
        bool operator==(const ObjectHandle& o) const { return id == o.id; }
    };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool v) : v_(v) {}
    Variant(int v) : v_(int64_t(v)) {}
    Variant(unsigned v) : v_(int64_t(v)) {}
    Variant(long v) : v_(int64_t(v)) {}
    Variant(long long v) : v_(int64_t(v)) {}
    Variant(unsigned long v) : v_(int64_t(v)) {}
    Variant(unsigned long long v) : v_(int64_t(v)) {}
    Variant(float v) : v_(double(v)) {}
    Variant(double v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(std::string_view v) : v_(std::string(v)) {}
    Variant(const Vector2& v) : v_(v) {}
    Variant(const Vector2i& v) : v_(v) {}
    Variant(const Rect2& v) : v_(v) {}
    Variant(const Rect2i& v) : v_(v) {}
    Variant(const Color& v) : v_(v) {}
    Variant(const NodePath& v) : v_(v) {}
    Variant(Array v) : v_(std::move(v)) {}
    Variant(Dictionary v) : v_(std::move(v)) {}
    Variant(const Object* o);
    Variant(ResourcePtr r) : v_(std::move(r)) {}
    template <class R>
        requires std::is_base_of_v<Resource, R>
    Variant(std::shared_ptr<R> r) : v_(ResourcePtr(std::move(r))) {}
    static Variant from_object_id(ObjectID id) {
        Variant v;
        v.v_ = ObjectHandle{id};
        return v;
    }

    VariantType type() const { return VariantType(v_.index()); }
    bool is_nil() const { return type() == VariantType::NIL; }
    bool is(VariantType t) const { return type() == t; }
    bool is_num() const { return type() == VariantType::INT || type() == VariantType::FLOAT; }

    // Conversions. Numbers convert between int and float; anything else gives the default.
    bool as_bool() const;  // truthiness: nil, false, 0, "", empty containers are false
    int64_t as_int(int64_t def = 0) const;
    double as_float(double def = 0.0) const;
    const std::string& as_string() const;  // empty unless a string
    Vector2 as_vector2() const;             // also from Vector2i
    Vector2i as_vector2i() const;           // also from Vector2 (truncated)
    Rect2 as_rect2() const;
    Rect2i as_rect2i() const;
    Color as_color() const;  // also from "#rrggbb" text
    NodePath as_node_path() const;  // also from a string
    const Array& as_array() const;
    const Dictionary& as_dictionary() const;
    Array& array_ref();            // turns this into an empty array first if it is not one
    Dictionary& dictionary_ref();  // turns this into an empty dictionary first if it is not one
    ObjectID as_object_id() const;
    Object* as_object() const;  // null when not an object or the object is gone
    ResourcePtr as_resource() const;
    template <class T>
    T* as() const;  // the object as T, or null
    template <class R>
    std::shared_ptr<R> as_res() const {
        return std::dynamic_pointer_cast<R>(as_resource());
    }

    // Readable text of any value ("(1, 2)", "[1, 2]", "{\"a\": 1}").
    std::string to_string() const;

    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }
    size_t hash() const;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Vector2, Vector2i, Rect2, Rect2i, Color,
                 NodePath, Array, Dictionary, ObjectHandle, ResourcePtr>
        v_;
};

struct Dictionary::Impl {
    std::vector<Variant> keys;
    std::vector<Variant> values;
    // Positions by key hash, so lookups stay fast in large documents (numbers hash by value,
    // so 1 and 1.0 share a bucket).
    std::unordered_multimap<size_t, uint32_t> index;
};

struct VariantHasher {
    size_t operator()(const Variant& v) const { return v.hash(); }
};

// Interpolation used by tweens and animation tracks: numbers, vectors, rectangles and colours
// blend linearly; everything else switches to b at t >= 1.
Variant variant_lerp(const Variant& a, const Variant& b, double t);
// a + b and a - b for the same kinds (used for relative tweens); otherwise b.
Variant variant_add(const Variant& a, const Variant& b);
Variant variant_sub(const Variant& a, const Variant& b);

}  // namespace eng
