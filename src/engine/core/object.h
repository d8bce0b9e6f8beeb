// Objects, the class registry, weak handles and shared resources.
//
// Every engine and game class derives from Object and declares itself with ENG_CLASS(Self, Base)
// in its body and ENG_REGISTER(Self) in its source file. A class may define
//     static void bind(eng::ClassBuilder<Self>& b);
// to register its properties, methods and signals; registration order is declaration order.
// Scene files, asset documents, group calls and the editor's property menu go through this
// registry, so everything they may touch must be registered.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"

// Declares a registered class inside its body.
#define ENG_CLASS(Self, Base)                                                                      \
public:                                                                                            \
    using base_type = Base;                                                                        \
    static const char* static_class_name() { return #Self; }                                       \
    static const ::eng::ClassInfo& static_class_info() { return ::eng::ClassDB::register_class<Self>(); } \
    const ::eng::ClassInfo& class_info() const override { return static_class_info(); }            \
                                                                                                   \
private:

// Registers a class with the class registry at start-up; put it in the class's source file.
#define ENG_REGISTER(Self) static const ::eng::ClassRegistrar<Self> eng_registrar_##Self##_{};

namespace eng {

class Object;
struct ClassInfo;

// The table of live objects. Handles hold an ObjectID; once the object is deleted its slot's
// generation changes and every old handle reads null.
class ObjectDB {
public:
    static ObjectID add(Object* o);
    static void remove(ObjectID id);
    static Object* get(ObjectID id);
    static size_t live_count();
};

// Weak, generation-checked handle to an object. Reads null once the object is freed.
template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(const T* p);
    T* get() const { return static_cast<T*>(ObjectDB::get(id_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool is_valid() const { return get() != nullptr; }
    ObjectID id() const { return id_; }
    void reset() { id_ = 0; }
    bool operator==(const ObjectRef& o) const { return id_ == o.id_; }
    bool operator==(const T* p) const { return get() == p; }

private:
    ObjectID id_ = 0;
};

// Shared resources (textures, sounds, scenes, shapes). They remember their packaged path.
template <class T>
using Ref = std::shared_ptr<T>;

enum class PropertyHint : uint8_t {
    NONE,
    RANGE,         // hint_string "min,max[,step]"
    ENUM,          // hint_string "A,B,C" (value is the index)
    FLAGS,         // hint_string "A,B,C" (bit per name)
    FILE,          // hint_string "*.png,*.json"
    RESOURCE_TYPE, // hint_string is the resource class
    MULTILINE,
    NODE_PATH_TYPE,
};

struct PropertyInfo {
    std::string name;
    VariantType type = VariantType::NIL;  // NIL: any value
    PropertyHint hint = PropertyHint::NONE;
    std::string hint_string;
    std::string class_name;  // for OBJECT and RESOURCE properties: the class the value must have
    bool storage = true;     // copied by duplicate() and saved by the editor
    std::function<Variant(const Object&)> getter;
    std::function<void(Object&, const Variant&)> setter;
    bool has_default = false;
    Variant default_value;
};

struct MethodInfo {
    std::string name;
    int arg_count = 0;                // required plus optional arguments; -1 takes any
    std::vector<Variant> defaults;    // values of the last arguments when a call leaves them out
    std::function<Variant(Object&, const Array&)> call;
};

struct SignalInfo {
    std::string name;
    std::vector<std::string> arg_names;
    std::function<SignalBase&(Object&)> get;
};

struct ClassInfo {
    std::string name;
    const ClassInfo* base = nullptr;
    std::function<Object*()> create;  // empty for abstract classes
    bool is_resource = false;
    std::vector<PropertyInfo> properties;  // own properties, declaration order
    std::vector<MethodInfo> methods;
    std::vector<SignalInfo> signals;

    bool is_a(const ClassInfo* other) const;
    bool is_a(std::string_view other) const;
    const PropertyInfo* find_property(std::string_view n) const;  // searches the bases too
    const MethodInfo* find_method(std::string_view n) const;
    const SignalInfo* find_signal(std::string_view n) const;
    // Every property of the class, base classes first, each in declaration order.
    std::vector<const PropertyInfo*> all_properties() const;
    // The default of a property: the registered one, or read from a fresh instance.
    Variant property_default(std::string_view n) const;
};

class ClassDB {
public:
    static const ClassInfo* find(std::string_view name);
    // New instance of a registered class by name, or null for unknown or abstract classes.
    static Object* create(std::string_view name);
    static std::vector<std::string> class_names();
    template <class T>
    static ClassInfo& register_class();
    static ClassInfo& add(std::unique_ptr<ClassInfo> info);
};

// ---------------------------------------------------------------------------------------------

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    static const char* static_class_name() { return "Object"; }
    static const ClassInfo& static_class_info();
    virtual const ClassInfo& class_info() const { return static_class_info(); }
    const std::string& get_class() const { return class_info().name; }
    bool is_class(std::string_view name) const { return class_info().is_a(name); }
    ObjectID get_instance_id() const { return id_; }

    // Registered properties by name. set() returns false (and logs) for an unknown property.
    Variant get(std::string_view property) const;
    bool set(std::string_view property, const Variant& value);
    bool has_property(std::string_view property) const { return class_info().find_property(property) != nullptr; }
    // Property with sub-names: "position:x", "modulate:a".
    Variant get_indexed(const std::string& path) const;
    bool set_indexed(const std::string& path, const Variant& value);

    // Registered methods by name. Extra arguments beyond what the method takes are dropped, so a
    // handler that ignores a signal's argument can still be connected to it.
    bool has_method(std::string_view method) const { return class_info().find_method(method) != nullptr; }
    Variant call(std::string_view method, const Array& args = {});
    template <class... A>
    Variant callv(std::string_view method, A&&... args) {
        return call(method, Array{Variant(std::forward<A>(args))...});
    }

    // Registered signals by name.
    SignalBase* get_signal(std::string_view name);
    bool has_signal(std::string_view name) const { return class_info().find_signal(name) != nullptr; }
    // Connects a signal by name to a method by name of target. Returns 0 on failure (logged).
    uint64_t connect(std::string_view signal, Object* target, const std::string& method, const Array& binds = {},
                     uint32_t flags = 0, int unbinds = 0);
    bool emit_signal(std::string_view signal, const Array& args = {});

    // Metadata: named values attached to an object, set by scene files and game code.
    void set_meta(const std::string& name, const Variant& value);
    Variant get_meta(const std::string& name, const Variant& def = Variant()) const;
    bool has_meta(const std::string& name) const { return meta_.has(name); }
    void remove_meta(const std::string& name) { meta_.erase(name); }
    const Dictionary& get_meta_dict() const { return meta_; }

private:
    ObjectID id_ = 0;
    Dictionary meta_;
};

template <class T>
ObjectRef<T>::ObjectRef(const T* p) : id_(p ? p->get_instance_id() : 0) {}

template <class T>
T* Variant::as() const {
    return dynamic_cast<T*>(as_object());
}

class Resource : public Object {
    ENG_CLASS(Resource, Object)
public:
    // The packaged path the resource was loaded from ("" for resources made in code).
    const std::string& get_path() const { return path_; }
    void set_path(const std::string& p) { path_ = p; }
    // Copy with every registered property (sub-resources are shared unless deep).
    virtual Ref<Resource> duplicate(bool deep = false) const;

private:
    std::string path_;
};

// ---------------------------------------------------------------------------------------------
// Conversions between C++ values and Variants, used by the registry.

template <class T, class>
struct VariantTraits;

template <>
struct VariantTraits<Variant> {
    static constexpr VariantType type = VariantType::NIL;
    static Variant to(const Variant& v) { return v; }
    static Variant from(const Variant& v) { return v; }
};
template <>
struct VariantTraits<bool> {
    static constexpr VariantType type = VariantType::BOOL;
    static Variant to(bool v) { return v; }
    static bool from(const Variant& v) { return v.as_bool(); }
};
template <class T>
struct VariantTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr VariantType type = VariantType::INT;
    static Variant to(T v) { return int64_t(v); }
    static T from(const Variant& v) { return T(v.as_int()); }
};
template <class T>
struct VariantTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr VariantType type = VariantType::INT;
    static Variant to(T v) { return int64_t(v); }
    static T from(const Variant& v) { return T(v.as_int()); }
};
template <class T>
struct VariantTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr VariantType type = VariantType::FLOAT;
    static Variant to(T v) { return double(v); }
    static T from(const Variant& v) { return T(v.as_float()); }
};
template <>
struct VariantTraits<std::string> {
    static constexpr VariantType type = VariantType::STRING;
    static Variant to(const std::string& v) { return v; }
    static std::string from(const Variant& v) {
        return v.is(VariantType::NODE_PATH) ? v.as_node_path().text() : v.as_string();
    }
};
#define ENG_SIMPLE_TRAITS(T, TYPE, GET)                        \
    template <>                                                \
    struct VariantTraits<T> {                                  \
        static constexpr VariantType type = VariantType::TYPE; \
        static Variant to(const T& v) { return v; }            \
        static T from(const Variant& v) { return v.GET(); }    \
    };
ENG_SIMPLE_TRAITS(Vector2, VECTOR2, as_vector2)
ENG_SIMPLE_TRAITS(Vector2i, VECTOR2I, as_vector2i)
ENG_SIMPLE_TRAITS(Rect2, RECT2, as_rect2)
ENG_SIMPLE_TRAITS(Rect2i, RECT2I, as_rect2i)
ENG_SIMPLE_TRAITS(Color, COLOR, as_color)
ENG_SIMPLE_TRAITS(NodePath, NODE_PATH, as_node_path)
ENG_SIMPLE_TRAITS(Array, ARRAY, as_array)
ENG_SIMPLE_TRAITS(Dictionary, DICTIONARY, as_dictionary)
#undef ENG_SIMPLE_TRAITS

template <class R>
struct VariantTraits<std::shared_ptr<R>, std::enable_if_t<std::is_base_of_v<Resource, R>>> {
    static constexpr VariantType type = VariantType::RESOURCE;
    static Variant to(const std::shared_ptr<R>& v) { return Variant(std::static_pointer_cast<Resource>(v)); }
    static std::shared_ptr<R> from(const Variant& v) { return std::dynamic_pointer_cast<R>(v.as_resource()); }
};
template <class T>
struct VariantTraits<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static constexpr VariantType type = VariantType::OBJECT;
    static Variant to(const T* v) { return Variant(static_cast<const Object*>(v)); }
    static T* from(const Variant& v) { return dynamic_cast<T*>(v.as_object()); }
};
template <class T>
struct VariantTraits<ObjectRef<T>> {
    static constexpr VariantType type = VariantType::OBJECT;
    static Variant to(const ObjectRef<T>& v) { return Variant(static_cast<const Object*>(v.get())); }
    static ObjectRef<T> from(const Variant& v) { return ObjectRef<T>(dynamic_cast<T*>(v.as_object())); }
};
template <class E>
struct VariantTraits<std::vector<E>> {
    static constexpr VariantType type = VariantType::ARRAY;
    static Variant to(const std::vector<E>& v) {
        Array a;
        for (const auto& e : v) a.push_back(VariantTraits<E>::to(e));
        return a;
    }
    static std::vector<E> from(const Variant& v) {
        std::vector<E> out;
        for (const auto& e : v.as_array()) out.push_back(VariantTraits<E>::from(e));
        return out;
    }
};

template <class T>
using traits_of = VariantTraits<std::remove_cv_t<std::remove_reference_t<T>>>;

template <class T>
Variant to_variant(const T& v) {
    return traits_of<T>::to(v);
}
template <class T>
auto from_variant(const Variant& v) {
    return traits_of<T>::from(v);
}

// Whether a value may be stored in a property of the given type: numbers convert between int
// and float, strings convert to node paths and colours, nil fits objects and resources.
bool variant_fits(const Variant& v, VariantType t);

// ---------------------------------------------------------------------------------------------
// Registration

namespace detail {
template <class F>
struct fn_traits;
template <class C, class R, class... A>
struct fn_traits<R (C::*)(A...)> {
    using ret = R;
    using args = std::tuple<A...>;
    static constexpr size_t arity = sizeof...(A);
};
template <class C, class R, class... A>
struct fn_traits<R (C::*)(A...) const> : fn_traits<R (C::*)(A...)> {};

template <class T, class R, class... A, size_t... I>
Variant invoke_member(R (T::*fn)(A...), T& obj, const Array& args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        (obj.*fn)(from_variant<A>(args[I])...);
        return Variant();
    } else {
        return to_variant((obj.*fn)(from_variant<A>(args[I])...));
    }
}
template <class T, class R, class... A, size_t... I>
Variant invoke_member(R (T::*fn)(A...) const, T& obj, const Array& args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        (obj.*fn)(from_variant<A>(args[I])...);
        return Variant();
    } else {
        return to_variant((obj.*fn)(from_variant<A>(args[I])...));
    }
}
}  // namespace detail

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    // A property backed by a data member.
    template <class M>
    PropertyInfo& property(const std::string& name, M T::*member, PropertyHint hint = PropertyHint::NONE,
                           std::string hint_string = "") {
        PropertyInfo p;
        p.name = name;
        p.type = traits_of<M>::type;
        p.hint = hint;
        p.hint_string = std::move(hint_string);
        p.getter = [member](const Object& o) { return to_variant(static_cast<const T&>(o).*member); };
        p.setter = [member](Object& o, const Variant& v) { static_cast<T&>(o).*member = from_variant<M>(v); };
        return add_property(std::move(p));
    }
    // A property read and written through member functions.
    template <class G, class S>
        requires std::is_member_function_pointer_v<G> && std::is_member_function_pointer_v<S>
    PropertyInfo& property(const std::string& name, G getter, S setter, PropertyHint hint = PropertyHint::NONE,
                           std::string hint_string = "") {
        using R = typename detail::fn_traits<G>::ret;
        using A = std::tuple_element_t<0, typename detail::fn_traits<S>::args>;
        PropertyInfo p;
        p.name = name;
        p.type = traits_of<R>::type;
        p.hint = hint;
        p.hint_string = std::move(hint_string);
        p.getter = [getter](const Object& o) { return to_variant((static_cast<const T&>(o).*getter)()); };
        p.setter = [setter](Object& o, const Variant& v) { (static_cast<T&>(o).*setter)(from_variant<A>(v)); };
        return add_property(std::move(p));
    }
    // A method callable by name; `defaults` fill the last arguments a call leaves out.
    template <class F>
        requires std::is_member_function_pointer_v<F>
    MethodInfo& method(const std::string& name, F fn, std::vector<Variant> defaults = {}) {
        MethodInfo m;
        m.name = name;
        m.arg_count = int(detail::fn_traits<F>::arity);
        m.defaults = std::move(defaults);
        m.call = [fn](Object& o, const Array& args) {
            return detail::invoke_member(fn, static_cast<T&>(o), args,
                                         std::make_index_sequence<detail::fn_traits<F>::arity>());
        };
        info_.methods.push_back(std::move(m));
        return info_.methods.back();
    }
    // A method implemented by a function object taking (T&, const Array&).
    MethodInfo& method_array(const std::string& name, int arg_count,
                             std::function<Variant(T&, const Array&)> fn) {
        MethodInfo m;
        m.name = name;
        m.arg_count = arg_count;
        m.call = [fn](Object& o, const Array& args) { return fn(static_cast<T&>(o), args); };
        info_.methods.push_back(std::move(m));
        return info_.methods.back();
    }
    template <class... A>
    SignalInfo& signal(const std::string& name, Signal<A...> T::*member, std::vector<std::string> arg_names = {}) {
        SignalInfo s;
        s.name = name;
        s.arg_names = std::move(arg_names);
        s.get = [member](Object& o) -> SignalBase& { return static_cast<T&>(o).*member; };
        info_.signals.push_back(std::move(s));
        return info_.signals.back();
    }

private:
    ClassInfo& info_;
    PropertyInfo& add_property(PropertyInfo p) {
        for (auto& existing : info_.properties)
            if (existing.name == p.name) return existing = std::move(p);
        info_.properties.push_back(std::move(p));
        return info_.properties.back();
    }
};

template <class T>
ClassInfo& ClassDB::register_class() {
    static ClassInfo* registered = nullptr;
    if (registered) return *registered;
    auto info = std::make_unique<ClassInfo>();
    info->name = T::static_class_name();
    if constexpr (!std::is_same_v<T, Object>) {
        using Base = typename T::base_type;
        info->base = &register_class<Base>();
    }
    info->is_resource = std::is_base_of_v<Resource, T>;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        info->create = [] { return static_cast<Object*>(new T()); };
    }
    registered = &add(std::move(info));
    if constexpr (requires { T::bind(std::declval<ClassBuilder<T>&>()); }) {
        if constexpr (std::is_same_v<decltype(&T::bind), void (*)(ClassBuilder<T>&)>) {
            ClassBuilder<T> b(*registered);
            T::bind(b);
        }
    }
    return *registered;
}

template <class T>
struct ClassRegistrar {
    ClassRegistrar() { ClassDB::register_class<T>(); }
};

// ---------------------------------------------------------------------------------------------
// Signal members that need the registry's conversions.

template <class... A>
template <class O>
uint64_t Signal<A...>::connect(const O* target, Fn fn, uint32_t flags) {
    return connect_typed(target ? target->get_instance_id() : 0, std::move(fn), flags);
}
template <class... A>
template <class X>
Variant Signal<A...>::to_variant_arg(const X& x) {
    return to_variant(x);
}
template <class... A>
template <size_t... I>
void Signal<A...>::emit_array_impl(const Array& args, std::index_sequence<I...>) {
    emit(from_variant<A>(args[I])...);
}

}  // namespace eng
