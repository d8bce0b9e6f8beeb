/*
 * Stores, converts, compares, hashes and prints values whose kind is known only at run time. Array
 * and Dictionary hold their contents through a shared pointer: copying one shares the storage, and
 * a write takes a private copy first when another owner exists. Dictionary lookups go through
 * Variant::hash() and then Variant::operator==, so a change to one has to be matched in the other.
 * Objects are held by ID and looked up again on access, while resources are held by shared
 * pointer.
 */
#include "engine/core/variant.h"

#include <cstdio>
#include <functional>
#include <sstream>

#include "engine/core/object.h"

namespace eng {

// type() is a cast of v_.index(), so VariantType has to list the kinds in the same order as the
// alternatives of v_. A new kind needs its place in both lists and a case in the switches below.
const char* variant_type_name(VariantType t) {
    switch (t) {
        case VariantType::NIL: return "Nil";
        case VariantType::BOOL: return "bool";
        case VariantType::INT: return "int";
        case VariantType::FLOAT: return "float";
        case VariantType::STRING: return "String";
        case VariantType::VECTOR2: return "Vector2";
        case VariantType::VECTOR2I: return "Vector2i";
        case VariantType::RECT2: return "Rect2";
        case VariantType::RECT2I: return "Rect2i";
        case VariantType::COLOR: return "Color";
        case VariantType::NODE_PATH: return "NodePath";
        case VariantType::ARRAY: return "Array";
        case VariantType::DICTIONARY: return "Dictionary";
        case VariantType::OBJECT: return "Object";
        case VariantType::RESOURCE: return "Resource";
    }
    return "?";
}

// ---------------------------------------------------------------------------------------------
// Color text

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes 3, 4, 6 or 8 hex digits in either case, with or without a leading '#'. out is written only
// on success, so a caller's default survives bad text.
bool Color::from_html(const std::string& text, Color& out) {
    std::string_view s = text;
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    for (char c : s)
        if (hex_digit(c) < 0) return false;
    // A single digit stands for itself doubled, and 17 is 0x11: "#f80" gives 255, 136 and 0, the
    // same as "#ff8800".
    auto one = [&](size_t i) { return hex_digit(s[i]) * 17 / 255.0f; };
    auto two = [&](size_t i) { return (hex_digit(s[i]) * 16 + hex_digit(s[i + 1])) / 255.0f; };
    switch (s.size()) {
        case 3: out = Color(one(0), one(1), one(2), 1.0f); return true;
        case 4: out = Color(one(0), one(1), one(2), one(3)); return true;
        case 6: out = Color(two(0), two(2), two(4), 1.0f); return true;
        case 8: out = Color(two(0), two(2), two(4), two(6)); return true;
        default: return false;
    }
}

std::string Color::to_html(bool with_alpha) const {
    // The packed value is read with red in the lowest byte and alpha in the highest, so the shifts
    // grow from left to right in the text.
    uint32_t p = to_rgba8();
    char buf[16];
    if (with_alpha)
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff, p >> 24);
    else
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff);
    return buf;
}

// ---------------------------------------------------------------------------------------------
// NodePath

NodePath::NodePath(const std::string& text) : text_(text) {
    // text_ keeps the spelling as given, and equality and hashing use it: "a//b" and "a/b" are
    // different paths although both parse to the names a and b.
    std::string_view s = text;
    size_t colon = s.find(':');
    std::string_view names = s.substr(0, colon);
    if (!names.empty() && names[0] == '/') {
        absolute_ = true;
        names.remove_prefix(1);
    }
    size_t start = 0;
    // Empty parts and "." are dropped while ".." stays as a name, so "/root//Global/" gives root
    // and Global. A trailing slash puts start at names.size(), which substr still accepts.
    while (start <= names.size() && !names.empty()) {
        size_t slash = names.find('/', start);
        std::string_view part = names.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!part.empty() && part != ".") names_.emplace_back(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (colon != std::string_view::npos) {
        std::string_view rest = s.substr(colon + 1);
        size_t st = 0;
        // "a:position:x" gives the subnames position and x; a lone trailing colon adds none.
        while (true) {
            size_t c = rest.find(':', st);
            std::string_view part = rest.substr(st, c == std::string_view::npos ? std::string_view::npos : c - st);
            if (!part.empty()) subnames_.emplace_back(part);
            if (c == std::string_view::npos) break;
            st = c + 1;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Array

static const Variant& nil_variant() {
    // One shared nil lets the const accessors return a reference even when the element is missing.
    // As a function-local static it is built on first use, so static initialisers elsewhere can
    // rely on it.
    static const Variant nil;
    return nil;
}

// Both constructors allocate storage, so the methods use data_ without a null check. A moved-from
// Array has no storage and must be assigned again before use.
Array::Array() : data_(std::make_shared<std::vector<Variant>>()) {}
Array::Array(std::initializer_list<Variant> items) : data_(std::make_shared<std::vector<Variant>>(items)) {}
void Array::detach() {
    // The other owners keep the old vector. The copy is one level deep in cost: nested arrays and
    // dictionaries go on sharing their own storage until they are written.
    if (data_.use_count() > 1) data_ = std::make_shared<std::vector<Variant>>(*data_);
}
size_t Array::size() const { return data_->size(); }
const Variant& Array::operator[](size_t i) const { return i < data_->size() ? (*data_)[i] : nil_variant(); }
// Indexing past the end grows the array, even for a read through a non-const array: index 5 on an
// empty one leaves six elements, all nil. Use the reference before the array changes size or is
// copied, because a later copy shares the element it points to.
Variant& Array::operator[](size_t i) {
    detach();
    if (i >= data_->size()) data_->resize(i + 1);
    return (*data_)[i];
}
void Array::push_back(Variant v) {
    detach();
    data_->push_back(std::move(v));
}
void Array::insert(size_t at, Variant v) {
    detach();
    if (at > data_->size()) at = data_->size();
    data_->insert(data_->begin() + long(at), std::move(v));
}
void Array::remove_at(size_t i) {
    // Checked before detach(), so a miss does not clone shared storage.
    if (i >= data_->size()) return;
    detach();
    data_->erase(data_->begin() + long(i));
}
void Array::resize(size_t n) {
    detach();
    data_->resize(n);
}
void Array::clear() {
    // detach() would copy elements that are about to be dropped, so shared storage is simply
    // swapped for a new empty vector.
    if (data_.use_count() > 1)
        data_ = std::make_shared<std::vector<Variant>>();
    else
        data_->clear();
}
int64_t Array::find(const Variant& v) const {
    for (size_t i = 0; i < data_->size(); ++i)
        if ((*data_)[i] == v) return int64_t(i);
    return -1;
}
Variant Array::pop_back() {
    if (data_->empty()) return Variant();
    // Has to come before the move: taking the element out of shared storage would empty it for the
    // other owners as well.
    detach();
    Variant v = std::move(data_->back());
    data_->pop_back();
    return v;
}
Variant Array::pop_front() {
    if (data_->empty()) return Variant();
    detach();
    Variant v = std::move(data_->front());
    // The remaining elements shift down by one, so the cost grows with the array's length, unlike
    // pop_back().
    data_->erase(data_->begin());
    return v;
}
const Variant& Array::back() const { return data_->empty() ? nil_variant() : data_->back(); }
const Variant& Array::front() const { return data_->empty() ? nil_variant() : data_->front(); }
void Array::append_array(const Array& o) {
    detach();
    // o may be this array, and insert() must not be given iterators into the vector it is growing.
    // [1, 2] appended to itself gives [1, 2, 1, 2].
    std::vector<Variant> copy = *o.data_;
    data_->insert(data_->end(), copy.begin(), copy.end());
}
Array Array::slice(size_t b, size_t e) const {
    Array out;
    // The range is half open: slice(1, 3) of [a, b, c, d] gives [b, c]. The end is clamped to the
    // size, and a start at or past the end gives an empty array.
    e = std::min(e, data_->size());
    for (size_t i = b; i < e; ++i) out.data_->push_back((*data_)[i]);
    return out;
}
std::vector<Variant>::const_iterator Array::begin() const { return data_->begin(); }
std::vector<Variant>::const_iterator Array::end() const { return data_->end(); }
const std::vector<Variant>& Array::items() const { return *data_; }
std::vector<Variant>& Array::items_mut() {
    detach();
    return *data_;
}
bool Array::operator==(const Array& o) const { return data_ == o.data_ || *data_ == *o.data_; }

// ---------------------------------------------------------------------------------------------
// Dictionary

Dictionary::Dictionary() : data_(std::make_shared<Impl>()) {}
Dictionary::Dictionary(std::initializer_list<std::pair<Variant, Variant>> items) : data_(std::make_shared<Impl>()) {
    // Going through set() means a repeated key keeps its first position and takes its last value.
    for (auto& [k, v] : items) set(k, v);
}
void Dictionary::detach() {
    if (data_.use_count() > 1) data_ = std::make_shared<Impl>(*data_);
}
// Returns the position of key in keys and values, or -1. The index narrows the search to keys with
// the same hash and operator== then rejects collisions. The multimap gives no useful order among
// them, so the lowest position is chosen to keep the answer repeatable.
static int64_t dict_find(const Dictionary::Impl& d, const Variant& key) {
    auto [a, b] = d.index.equal_range(key.hash());
    int64_t loose = -1;
    int64_t best = -1;
    for (auto it = a; it != b; ++it) {
        const Variant& k = d.keys[it->second];
        if (!(k == key)) continue;
        // The key of the same kind wins; a number of the other kind (1 for 1.0) is the fallback.
        if (k.type() == key.type()) {
            if (best < 0 || int64_t(it->second) < best) best = int64_t(it->second);
        } else if (loose < 0 || int64_t(it->second) < loose) {
            loose = int64_t(it->second);
        }
    }
    return best >= 0 ? best : loose;
}

// Rebuilds the index from keys. Its entries are positions, which stop being right once an earlier
// key has been removed.
static void dict_reindex(Dictionary::Impl& d) {
    d.index.clear();
    d.index.reserve(d.keys.size());
    for (size_t i = 0; i < d.keys.size(); ++i) d.index.emplace(d.keys[i].hash(), uint32_t(i));
}

size_t Dictionary::size() const { return data_->keys.size(); }
bool Dictionary::has(const Variant& key) const { return dict_find(*data_, key) >= 0; }
const Variant& Dictionary::get(const Variant& key) const {
    int64_t i = dict_find(*data_, key);
    return i < 0 ? nil_variant() : data_->values[size_t(i)];
}
Variant Dictionary::get(const Variant& key, const Variant& def) const {
    int64_t i = dict_find(*data_, key);
    return i < 0 ? def : data_->values[size_t(i)];
}
// A key that equals a stored one reuses its entry: writing under 1.0 in {1: "a"} replaces the
// value, and the stored key stays the int 1. Use the reference before the next insertion or erase,
// which may move the values.
Variant& Dictionary::operator[](const Variant& key) {
    detach();
    int64_t i = dict_find(*data_, key);
    if (i >= 0) return data_->values[size_t(i)];
    // Read before the push_back below, while keys.size() is still the position the new entry will
    // get. keys and values must grow together, since one position serves both.
    data_->index.emplace(key.hash(), uint32_t(data_->keys.size()));
    data_->keys.push_back(key);
    data_->values.emplace_back();
    return data_->values.back();
}
// value is a separate copy, so it may come from an entry of this same dictionary: growing the
// vectors cannot invalidate it.
void Dictionary::set(const Variant& key, Variant value) { (*this)[key] = std::move(value); }
bool Dictionary::erase(const Variant& key) {
    int64_t i = dict_find(*data_, key);
    if (i < 0) return false;
    // The clone keeps the order of entries, so the position found above still holds.
    detach();
    data_->keys.erase(data_->keys.begin() + i);
    data_->values.erase(data_->values.begin() + i);
    // Later entries have moved down: after erasing a from a, b, c, the key b sits at 0 while the
    // index still says 1. The rebuild makes erasing linear in the size.
    dict_reindex(*data_);
    return true;
}
void Dictionary::clear() { data_ = std::make_shared<Impl>(); }
const std::vector<Variant>& Dictionary::keys() const { return data_->keys; }
const std::vector<Variant>& Dictionary::values() const { return data_->values; }
const Variant& Dictionary::key_at(size_t i) const { return i < size() ? data_->keys[i] : nil_variant(); }
const Variant& Dictionary::value_at(size_t i) const { return i < size() ? data_->values[i] : nil_variant(); }
Variant& Dictionary::value_at_mut(size_t i) {
    detach();
    // Past the end, at() throws std::out_of_range, whereas value_at() answers nil.
    return data_->values.at(i);
}
void Dictionary::merge(const Dictionary& o, bool overwrite) {
    // src shares the storage at first, so the first write below detaches this dictionary and
    // leaves src unchanged while the loop walks it.
    Dictionary src = o;  // o may be this very dictionary
    // {a: 1} merged with {a: 2, b: 3} becomes {a: 1, b: 3}, or {a: 2, b: 3} with overwrite. New
    // keys go to the end in the order of src.
    for (size_t i = 0; i < src.size(); ++i)
        if (overwrite || !has(src.key_at(i))) set(src.key_at(i), src.value_at(i));
}
bool Dictionary::operator==(const Dictionary& o) const {
    if (data_ == o.data_) return true;
    if (size() != o.size()) return false;
    // Entries are matched by key, so order does not matter: {a: 1, b: 2} equals {b: 2, a: 1}. With
    // equal sizes, looking up this side's keys in o is enough.
    for (size_t i = 0; i < size(); ++i) {
        int64_t j = dict_find(*o.data_, data_->keys[i]);
        if (j < 0 || !(o.data_->values[size_t(j)] == data_->values[i])) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Variant

Variant::Variant(const Object* o) {
    // A null pointer leaves the value nil instead of an object handle with ID 0. Storing the ID
    // alone means the variant does not keep the object alive.
    if (o)
        v_ = ObjectHandle{o->get_instance_id()};
}

// Text is tested for emptiness and not for meaning, so "false" and "0" are true. Rectangles and
// colours fall to the default and are true whatever they hold.
bool Variant::as_bool() const {
    switch (type()) {
        case VariantType::NIL: return false;
        case VariantType::BOOL: return std::get<bool>(v_);
        case VariantType::INT: return std::get<int64_t>(v_) != 0;
        case VariantType::FLOAT: return std::get<double>(v_) != 0.0;
        case VariantType::STRING: return !std::get<std::string>(v_).empty();
        case VariantType::ARRAY: return !std::get<Array>(v_).empty();
        case VariantType::DICTIONARY: return !std::get<Dictionary>(v_).empty();
        // Looks the object up, so a handle turns false once its object is gone.
        case VariantType::OBJECT: return as_object() != nullptr;
        case VariantType::RESOURCE: return std::get<ResourcePtr>(v_) != nullptr;
        case VariantType::VECTOR2: return std::get<Vector2>(v_) != Vector2();
        case VariantType::VECTOR2I: return std::get<Vector2i>(v_) != Vector2i();
        case VariantType::NODE_PATH: return !std::get<NodePath>(v_).is_empty();
        default: return true;
    }
}
int64_t Variant::as_int(int64_t def) const {
    switch (type()) {
        case VariantType::BOOL: return std::get<bool>(v_) ? 1 : 0;
        case VariantType::INT: return std::get<int64_t>(v_);
        case VariantType::FLOAT: {
            double d = std::get<double>(v_);
            // NaN and the infinities give def. Casting a double outside the int64 range is
            // undefined, so values from 9.2e18 up, just short of the limit, saturate instead. The
            // rest truncate toward zero: -2.7 gives -2.
            if (!std::isfinite(d)) return def;
            if (d >= 9.2e18) return INT64_MAX;
            if (d <= -9.2e18) return INT64_MIN;
            return int64_t(d);
        }
        default: return def;
    }
}
double Variant::as_float(double def) const {
    switch (type()) {
        case VariantType::BOOL: return std::get<bool>(v_) ? 1.0 : 0.0;
        case VariantType::INT: return double(std::get<int64_t>(v_));
        case VariantType::FLOAT: return std::get<double>(v_);
        default: return def;
    }
}
// Does not convert: the int 5 gives "" here and "5" from to_string(). The static empty string lets
// a miss return a reference too.
const std::string& Variant::as_string() const {
    static const std::string empty;
    return type() == VariantType::STRING ? std::get<std::string>(v_) : empty;
}
Vector2 Variant::as_vector2() const {
    if (type() == VariantType::VECTOR2) return std::get<Vector2>(v_);
    if (type() == VariantType::VECTOR2I) return std::get<Vector2i>(v_).to_vector2();
    return {};
}
Vector2i Variant::as_vector2i() const {
    if (type() == VariantType::VECTOR2I) return std::get<Vector2i>(v_);
    if (type() == VariantType::VECTOR2) {
        Vector2 v = std::get<Vector2>(v_);
        // The cast drops the fraction, so (1.9, -1.9) becomes (1, -1).
        return {int(v.x), int(v.y)};
    }
    return {};
}
Rect2 Variant::as_rect2() const {
    if (type() == VariantType::RECT2) return std::get<Rect2>(v_);
    if (type() == VariantType::RECT2I) {
        Rect2i r = std::get<Rect2i>(v_);
        return Rect2(r.position.to_vector2(), r.size.to_vector2());
    }
    return {};
}
Rect2i Variant::as_rect2i() const {
    if (type() == VariantType::RECT2I) return std::get<Rect2i>(v_);
    if (type() == VariantType::RECT2) {
        Rect2 r = std::get<Rect2>(v_);
        return Rect2i(int(r.position.x), int(r.position.y), int(r.size.x), int(r.size.y));
    }
    return {};
}
Color Variant::as_color() const {
    if (type() == VariantType::COLOR) return std::get<Color>(v_);
    Color c;
    // Text that from_html rejects ends in the default colour, the same as a value of another kind.
    if (type() == VariantType::STRING && Color::from_html(std::get<std::string>(v_), c)) return c;
    return Color();
}
NodePath Variant::as_node_path() const {
    if (type() == VariantType::NODE_PATH) return std::get<NodePath>(v_);
    if (type() == VariantType::STRING) return NodePath(std::get<std::string>(v_));
    return {};
}
// A value of another kind reads as an empty array, so callers can loop over the result without
// checking the kind first.
const Array& Variant::as_array() const {
    static const Array empty;
    return type() == VariantType::ARRAY ? std::get<Array>(v_) : empty;
}
const Dictionary& Variant::as_dictionary() const {
    static const Dictionary empty;
    return type() == VariantType::DICTIONARY ? std::get<Dictionary>(v_) : empty;
}
Array& Variant::array_ref() {
    // A value of another kind is discarded here. An array that is already held may still share its
    // storage; its own methods detach when written.
    if (type() != VariantType::ARRAY) v_ = Array();
    return std::get<Array>(v_);
}
Dictionary& Variant::dictionary_ref() {
    if (type() != VariantType::DICTIONARY) v_ = Dictionary();
    return std::get<Dictionary>(v_);
}
ObjectID Variant::as_object_id() const {
    return type() == VariantType::OBJECT ? std::get<ObjectHandle>(v_).id : 0;
}
// Values of other kinds ask for ID 0, which stands for no object.
Object* Variant::as_object() const { return ObjectDB::get(as_object_id()); }
Variant::ResourcePtr Variant::as_resource() const {
    return type() == VariantType::RESOURCE ? std::get<ResourcePtr>(v_) : nullptr;
}

static std::string format_number(double d) {
    // Whole values keep one decimal so that a float does not read as an int: 3.0 prints "3.0" and
    // the int 3 prints "3". Fractions and values from 1e15 up use 14 significant digits, so 0.1 +
    // 0.2 prints "0.3" and 1e15 prints "1e+15".
    if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", d);
        return buf;
    }
    std::ostringstream os;
    os.precision(14);
    os << d;
    return os.str();
}

// A string on its own is returned bare, but inside an array or dictionary it is quoted, so that
// [1, "1"] shows which element is text. Containers print their elements by calling this method
// again.
std::string Variant::to_string() const {
    switch (type()) {
        case VariantType::NIL: return "<null>";
        case VariantType::BOOL: return std::get<bool>(v_) ? "true" : "false";
        case VariantType::INT: return std::to_string(std::get<int64_t>(v_));
        case VariantType::FLOAT: return format_number(std::get<double>(v_));
        case VariantType::STRING: return std::get<std::string>(v_);
        case VariantType::VECTOR2: {
            auto v = std::get<Vector2>(v_);
            return "(" + format_number(v.x) + ", " + format_number(v.y) + ")";
        }
        case VariantType::VECTOR2I: {
            auto v = std::get<Vector2i>(v_);
            return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
        }
        case VariantType::RECT2: {
            auto r = std::get<Rect2>(v_);
            // Wrapping position and size in a Variant reuses the vector format above.
            return "[P: " + Variant(r.position).to_string() + ", S: " + Variant(r.size).to_string() + "]";
        }
        case VariantType::RECT2I: {
            auto r = std::get<Rect2i>(v_);
            return "[P: " + Variant(r.position).to_string() + ", S: " + Variant(r.size).to_string() + "]";
        }
        case VariantType::COLOR: return std::get<Color>(v_).to_html();
        case VariantType::NODE_PATH: return std::get<NodePath>(v_).text();
        case VariantType::ARRAY: {
            std::string s = "[";
            const Array& a = std::get<Array>(v_);
            for (size_t i = 0; i < a.size(); ++i) {
                if (i) s += ", ";
                s += a[i].is(VariantType::STRING) ? "\"" + a[i].as_string() + "\"" : a[i].to_string();
            }
            return s + "]";
        }
        case VariantType::DICTIONARY: {
            std::string s = "{";
            const Dictionary& d = std::get<Dictionary>(v_);
            for (size_t i = 0; i < d.size(); ++i) {
                if (i) s += ", ";
                const Variant& k = d.key_at(i);
                s += k.is(VariantType::STRING) ? "\"" + k.as_string() + "\"" : k.to_string();
                s += ": ";
                const Variant& v = d.value_at(i);
                s += v.is(VariantType::STRING) ? "\"" + v.as_string() + "\"" : v.to_string();
            }
            return s + "}";
        }
        case VariantType::OBJECT: {
            Object* o = as_object();
            // The handle can outlive its object, so the lookup result is checked before the class
            // name is read.
            return o ? "<" + o->get_class() + "#" + std::to_string(o->get_instance_id()) + ">" : "<Freed Object>";
        }
        case VariantType::RESOURCE: {
            auto r = std::get<ResourcePtr>(v_);
            return r ? "<" + r->get_class() + ":" + r->get_path() + ">" : "<null>";
        }
    }
    return "";
}

bool Variant::operator==(const Variant& o) const {
    // Numbers compare by value, so 1 equals 1.0, but true does not equal 1 because a bool is not a
    // number here. Two ints skip the conversion because doubles cannot tell 9007199254740992 from
    // 9007199254740993.
    if (is_num() && o.is_num()) {
        if (type() == VariantType::INT && o.type() == VariantType::INT)
            return std::get<int64_t>(v_) == std::get<int64_t>(o.v_);
        return as_float() == o.as_float();
    }
    if (type() == VariantType::STRING && o.type() == VariantType::NODE_PATH)
        return as_string() == std::get<NodePath>(o.v_).text();
    if (type() == VariantType::NODE_PATH && o.type() == VariantType::STRING)
        return o.as_string() == std::get<NodePath>(v_).text();
    // std::variant compares the kind first, so Vector2 (1, 2) and Vector2i (1, 2) differ. Objects
    // match by ID, and resources by pointer and not by content.
    return v_ == o.v_;
}

// Folds v into the running hash h in a way that depends on order, so [1, 2] and [2, 1] normally
// hash differently.
static size_t mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

size_t Variant::hash() const {
    switch (type()) {
        case VariantType::NIL: return 0;
        case VariantType::BOOL: return std::get<bool>(v_) ? 1 : 2;
        case VariantType::INT: return std::hash<int64_t>()(std::get<int64_t>(v_));
        case VariantType::FLOAT: {
            double d = std::get<double>(v_);
            // A whole double is hashed as the int64 it equals, which lets 2.0 find the key 2. The
            // bound keeps the cast in range; infinities and NaN fail this test and use the double
            // hash.
            if (d == std::floor(d) && std::abs(d) < 9e18) return std::hash<int64_t>()(int64_t(d));
            return std::hash<double>()(d);
        }
        case VariantType::STRING: return std::hash<std::string>()(std::get<std::string>(v_));
        // Has to match the hash of a string with the same text, because operator== treats the two
        // as equal and a lookup by string would otherwise miss a NodePath key.
        case VariantType::NODE_PATH: return std::hash<std::string>()(std::get<NodePath>(v_).text());
        case VariantType::VECTOR2: {
            auto v = std::get<Vector2>(v_);
            return mix(std::hash<double>()(v.x), std::hash<double>()(v.y));
        }
        case VariantType::VECTOR2I: return Vector2iHash()(std::get<Vector2i>(v_));
        case VariantType::ARRAY: {
            // A different seed from the dictionary's keeps an empty array and an empty dictionary
            // apart.
            size_t h = 7;
            for (auto& e : std::get<Array>(v_)) h = mix(h, e.hash());
            return h;
        }
        case VariantType::DICTIONARY: {
            size_t h = 11;
            const Dictionary& d = std::get<Dictionary>(v_);
            for (size_t i = 0; i < d.size(); ++i) h = mix(mix(h, d.key_at(i).hash()), d.value_at(i).hash());
            return h;
        }
        case VariantType::OBJECT: return std::hash<uint64_t>()(std::get<ObjectHandle>(v_).id);
        case VariantType::RESOURCE: return std::hash<const void*>()(std::get<ResourcePtr>(v_).get());
        // Rectangles and colours get one hash per kind, which leaves it to operator== to tell them
        // apart.
        default: return size_t(type()) * 31;
    }
}

Variant variant_lerp(const Variant& a, const Variant& b, double t) {
    if (a.is_num() && b.is_num()) {
        double v = lerp(a.as_float(), b.as_float(), t);
        // Two ints stay an int, rounded to the nearest: 0 to 10 at t = 0.25 gives 2.5 and then 3.
        // An int with a float gives a float.
        if (a.is(VariantType::INT) && b.is(VariantType::INT)) return int64_t(std::llround(v));
        return v;
    }
    if (a.type() == b.type()) {
        switch (a.type()) {
            case VariantType::VECTOR2: return a.as_vector2().lerp(b.as_vector2(), t);
            case VariantType::VECTOR2I: {
                Vector2 v = a.as_vector2().lerp(b.as_vector2(), t);
                return Vector2i(int(std::lround(v.x)), int(std::lround(v.y)));
            }
            case VariantType::RECT2: {
                Rect2 ra = a.as_rect2(), rb = b.as_rect2();
                return Rect2(ra.position.lerp(rb.position, t), ra.size.lerp(rb.size, t));
            }
            case VariantType::COLOR: return a.as_color().lerp(b.as_color(), float(t));
            default: break;
        }
    }
    // Reached by mixed kinds, such as Vector2 with Vector2i, and by kinds without a blend, such as
    // strings, bools and Rect2i.
    return t >= 1.0 ? b : a;
}

Variant variant_add(const Variant& a, const Variant& b) {
    // Tested before the mixed case so that the sum stays an int and is not rounded through double.
    // 1 + 0.5 takes the next line and gives 1.5.
    if (a.is(VariantType::INT) && b.is(VariantType::INT)) return a.as_int() + b.as_int();
    if (a.is_num() && b.is_num()) return a.as_float() + b.as_float();
    if (a.is(VariantType::VECTOR2) && b.is(VariantType::VECTOR2)) return a.as_vector2() + b.as_vector2();
    if (a.is(VariantType::VECTOR2I) && b.is(VariantType::VECTOR2I)) return a.as_vector2i() + b.as_vector2i();
    if (a.is(VariantType::COLOR) && b.is(VariantType::COLOR)) return a.as_color() + b.as_color();
    // Vector2 with Vector2i counts as two different kinds, and rectangles and strings have no sum
    // here, so b comes back unchanged.
    return b;
}

// Follows the same order of cases as variant_add. The fallback is b itself, not negated: "x" minus
// "y" gives "y".
Variant variant_sub(const Variant& a, const Variant& b) {
    if (a.is(VariantType::INT) && b.is(VariantType::INT)) return a.as_int() - b.as_int();
    if (a.is_num() && b.is_num()) return a.as_float() - b.as_float();
    if (a.is(VariantType::VECTOR2) && b.is(VariantType::VECTOR2)) return a.as_vector2() - b.as_vector2();
    if (a.is(VariantType::VECTOR2I) && b.is(VariantType::VECTOR2I)) return a.as_vector2i() - b.as_vector2i();
    if (a.is(VariantType::COLOR) && b.is(VariantType::COLOR)) return a.as_color() - b.as_color();
    return b;
}

}  // namespace eng
