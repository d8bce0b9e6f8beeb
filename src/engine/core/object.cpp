/*
 * Implements the run-time object model: ids that go stale when their object dies, a registry that
 * finds classes, properties, methods and signals by name, and signal connections built on both.
 * Object's constructor and destructor keep the id table current. Access by name starts at the
 * object's ClassInfo, climbs its base chain and ends in a stored getter, setter or call function.
 * Connections made by name hold the target's id instead of a pointer, so a dead target is noticed
 * on lookup and its entry swept out later. The id table and the class map are shared by the whole
 * process and built on first use.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/message_queue.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// ObjectDB

namespace {
// One entry of the id table. A free slot has a null object and already carries the generation its
// next user will get.
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct ObjectTable {
    std::vector<Slot> slots;
    // Indices of emptied slots; the one freed last is reused first.
    std::vector<uint32_t> free;
    size_t live = 0;
};
// Never destroyed: objects owned by other static singletons may be freed after it would be.
ObjectTable& table() {
    static ObjectTable* t = new ObjectTable();
    return *t;
}
}  // namespace

// The id packs the slot's generation into the high 32 bits and index + 1 into the low 32. The very
// first object has generation 1 and index 0, so its id is 0x100000001. The + 1 and the non-zero
// generation leave id 0 free to mean "no object".
ObjectID ObjectDB::add(Object* o) {
    ObjectTable& t = table();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = uint32_t(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = o;
    ++t.live;
    return (ObjectID(t.slots[index].generation) << 32) | ObjectID(index + 1);
}

void ObjectDB::remove(ObjectID id) {
    ObjectTable& t = table();
    uint32_t index = uint32_t(id & 0xffffffffu) - 1;
    if (index >= t.slots.size()) return;
    Slot& s = t.slots[index];
    // A stale id must not clear a slot that now belongs to another object, nor put the same index
    // on the free list twice.
    if (s.generation != uint32_t(id >> 32)) return;
    s.object = nullptr;
    // Raised on removal rather than on reuse, so old ids stop matching at once. A generation that
    // wraps round to 0 becomes 1.
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    t.free.push_back(index);
    --t.live;
}

Object* ObjectDB::get(ObjectID id) {
    if (id == 0) return nullptr;
    ObjectTable& t = table();
    uint32_t index = uint32_t(id & 0xffffffffu) - 1;
    if (index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[index];
    return s.generation == uint32_t(id >> 32) ? s.object : nullptr;
}

size_t ObjectDB::live_count() { return table().live; }

bool object_alive(ObjectID id) { return ObjectDB::get(id) != nullptr; }

// ---------------------------------------------------------------------------------------------
// ClassInfo and ClassDB

bool ClassInfo::is_a(const ClassInfo* other) const {
    // Compares addresses, which relies on one ClassInfo per registered class. A class counts as
    // its own kind.
    for (const ClassInfo* c = this; c; c = c->base)
        if (c == other) return true;
    return false;
}
bool ClassInfo::is_a(std::string_view other) const {
    for (const ClassInfo* c = this; c; c = c->base)
        if (c->name == other) return true;
    return false;
}
// A class's own entries are searched before its bases, so a name registered again in a subclass
// hides the base's entry. The result points into the class's vector and goes stale if another
// property is added there; find_method and find_signal work the same way.
const PropertyInfo* ClassInfo::find_property(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (const auto& p : c->properties)
            if (p.name == n) return &p;
    return nullptr;
}
const MethodInfo* ClassInfo::find_method(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (const auto& m : c->methods)
            if (m.name == n) return &m;
    return nullptr;
}
const SignalInfo* ClassInfo::find_signal(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (const auto& s : c->signals)
            if (s.name == n) return &s;
    return nullptr;
}
std::vector<const PropertyInfo*> ClassInfo::all_properties() const {
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c; c = c->base) chain.push_back(c);
    std::vector<const PropertyInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& p : (*it)->properties) {
            // A subclass may register a property again to change its hint; keep one entry.
            auto same = std::find_if(out.begin(), out.end(), [&](const PropertyInfo* q) { return q->name == p.name; });
            // The newer entry takes over the old one's position: if the base registers a and b and
            // the subclass a and c, the result is the subclass's a, the base's b, then c.
            if (same != out.end())
                *same = &p;
            else
                out.push_back(&p);
        }
    return out;
}
// Without a registered default this constructs a whole object, reads the property and deletes the
// object on return, so asking can run the class's constructor. Unknown properties, and classes
// that cannot be created, give nil.
Variant ClassInfo::property_default(std::string_view n) const {
    const PropertyInfo* p = find_property(n);
    if (!p) return Variant();
    if (p->has_default) return p->default_value;
    if (!create) return Variant();
    std::unique_ptr<Object> fresh(create());
    return p->getter ? p->getter(*fresh) : Variant();
}

namespace {
std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>& classes() {
    // Built on the first call, so registrars that run during static initialisation can use it
    // whatever order their source files come in. std::less<> allows lookup by string_view without
    // building a string.
    static auto* m = new std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>();
    return *m;
}
}  // namespace

ClassInfo& ClassDB::add(std::unique_ptr<ClassInfo> info) {
    auto& m = classes();
    // Copied first, because info is moved into the map below.
    std::string name = info->name;
    auto it = m.find(name);
    if (it != m.end()) {
        // The first registration wins: the new info is dropped and the caller gets the existing
        // entry.
        push_error("class '" + name + "' is registered twice");
        return *it->second;
    }
    return *(m[name] = std::move(info));
}
const ClassInfo* ClassDB::find(std::string_view name) {
    auto& m = classes();
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
}
Object* ClassDB::create(std::string_view name) {
    const ClassInfo* c = find(name);
    return c && c->create ? c->create() : nullptr;
}
std::vector<std::string> ClassDB::class_names() {
    std::vector<std::string> out;
    // The map is ordered by key, so the names come out sorted.
    for (auto& [k, v] : classes()) out.push_back(k);
    return out;
}

bool variant_fits(const Variant& v, VariantType t) {
    if (t == VariantType::NIL || v.type() == t) return true;
    switch (t) {
        case VariantType::INT:
        case VariantType::FLOAT: return v.is_num() || v.is(VariantType::BOOL);
        case VariantType::BOOL: return v.is_num();
        case VariantType::NODE_PATH: return v.is(VariantType::STRING);
        case VariantType::STRING: return v.is(VariantType::NODE_PATH);
        case VariantType::VECTOR2: return v.is(VariantType::VECTOR2I);
        case VariantType::VECTOR2I: return v.is(VariantType::VECTOR2);
        case VariantType::RECT2: return v.is(VariantType::RECT2I);
        case VariantType::RECT2I: return v.is(VariantType::RECT2);
        case VariantType::COLOR: {
            // The parsed colour is thrown away; only whether the text parses counts.
            Color c;
            return v.is(VariantType::STRING) && Color::from_html(v.as_string(), c);
        }
        case VariantType::OBJECT:
        case VariantType::RESOURCE: return v.is_nil();
        default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Object

const ClassInfo& Object::static_class_info() { return ClassDB::register_class<Object>(); }

// The id is live from before any derived constructor body until after the last derived destructor,
// so a lookup in between can return an object that is still being built or torn down.
Object::Object() { id_ = ObjectDB::add(this); }
Object::~Object() { ObjectDB::remove(id_); }

Variant Object::get(std::string_view property) const {
    const PropertyInfo* p = class_info().find_property(property);
    if (!p || !p->getter) return Variant();
    return p->getter(*this);
}

bool Object::set(std::string_view property, const Variant& value) {
    const PropertyInfo* p = class_info().find_property(property);
    if (!p || !p->setter) {
        push_error("class " + get_class() + " has no property '" + std::string(property) + "'");
        return false;
    }
    // The value is passed on unconverted; setters made by ClassBuilder convert it through
    // from_variant.
    p->setter(*this, value);
    return true;
}

// Reads one named part of a value: "y" of the vector (3, 4) gives 4. An unknown name or a type
// without a case gives nil, and get_indexed then carries that nil through the remaining names.
static Variant get_sub(const Variant& v, const std::string& sub) {
    switch (v.type()) {
        case VariantType::VECTOR2:
            if (sub == "x") return v.as_vector2().x;
            if (sub == "y") return v.as_vector2().y;
            break;
        case VariantType::VECTOR2I:
            if (sub == "x") return v.as_vector2i().x;
            if (sub == "y") return v.as_vector2i().y;
            break;
        case VariantType::COLOR: {
            Color c = v.as_color();
            if (sub == "r") return c.r;
            if (sub == "g") return c.g;
            if (sub == "b") return c.b;
            if (sub == "a") return c.a;
            break;
        }
        case VariantType::RECT2:
            if (sub == "position") return v.as_rect2().position;
            if (sub == "size") return v.as_rect2().size;
            break;
        case VariantType::DICTIONARY: return v.as_dictionary().get(sub);
        default: break;
    }
    return Variant();
}

// Counterpart of get_sub that changes v in place. Vectors, colours and rects are copied out,
// changed and stored back. False means v has no such part and was left as it was. A dictionary
// takes any key, adding it when missing.
static bool set_sub(Variant& v, const std::string& sub, const Variant& value) {
    switch (v.type()) {
        case VariantType::VECTOR2: {
            Vector2 p = v.as_vector2();
            if (sub == "x") p.x = value.as_float();
            else if (sub == "y") p.y = value.as_float();
            else return false;
            v = p;
            return true;
        }
        case VariantType::VECTOR2I: {
            Vector2i p = v.as_vector2i();
            if (sub == "x") p.x = int(value.as_int());
            else if (sub == "y") p.y = int(value.as_int());
            else return false;
            v = p;
            return true;
        }
        case VariantType::COLOR: {
            Color c = v.as_color();
            float f = float(value.as_float());
            if (sub == "r") c.r = f;
            else if (sub == "g") c.g = f;
            else if (sub == "b") c.b = f;
            else if (sub == "a") c.a = f;
            else return false;
            v = c;
            return true;
        }
        case VariantType::RECT2: {
            Rect2 r = v.as_rect2();
            if (sub == "position") r.position = value.as_vector2();
            else if (sub == "size") r.size = value.as_vector2();
            else return false;
            v = r;
            return true;
        }
        case VariantType::DICTIONARY: v.dictionary_ref()[sub] = value; return true;
        default: return false;
    }
}

Variant Object::get_indexed(const std::string& path) const {
    // The leading colon makes NodePath read the whole text as sub-names, so "position:x" splits
    // into "position" and "x".
    NodePath np(":" + path);
    const auto& subs = np.subnames();
    if (subs.empty()) return Variant();
    Variant v = get(subs[0]);
    for (size_t i = 1; i < subs.size(); ++i) v = get_sub(v, subs[i]);
    return v;
}

bool Object::set_indexed(const std::string& path, const Variant& value) {
    NodePath np(":" + path);
    const auto& subs = np.subnames();
    if (subs.empty()) return false;
    if (subs.size() == 1) return set(subs[0], value);
    // Read the chain of values, change the innermost, write back outwards.
    std::vector<Variant> chain{get(subs[0])};
    // Stops before the last name, which is written rather than read. For "rect:position:x" the
    // chain holds the rect and its position: x is set in the position, the position is put back
    // into the rect, and then the property's setter runs once with the whole rect.
    for (size_t i = 1; i + 1 < subs.size(); ++i) chain.push_back(get_sub(chain.back(), subs[i]));
    if (!set_sub(chain.back(), subs.back(), value)) {
        push_error("cannot set '" + path + "' on " + get_class());
        return false;
    }
    for (size_t i = chain.size() - 1; i > 0; --i) set_sub(chain[i - 1], subs[i], chain[i]);
    return set(subs[0], chain[0]);
}

Variant Object::call(std::string_view method, const Array& args) {
    const MethodInfo* m = class_info().find_method(method);
    if (!m) {
        push_error("class " + get_class() + " has no method '" + std::string(method) + "'");
        return Variant();
    }
    // The argument count is settled before the stored function runs, because invoke_member reads
    // one entry of args for each parameter. A negative arg_count skips this and passes args
    // through as they are.
    if (m->arg_count < 0 || int(args.size()) == m->arg_count) return m->call(*this, args);
    if (int(args.size()) > m->arg_count) return m->call(*this, args.slice(0, size_t(m->arg_count)));
    size_t missing = size_t(m->arg_count) - args.size();
    if (missing > m->defaults.size()) {
        push_error("method " + get_class() + "." + std::string(method) + " takes " + std::to_string(m->arg_count) +
                   " arguments, got " + std::to_string(args.size()));
        return Variant();
    }
    Array full = args;
    // Defaults belong to the last parameters, so only their tail is used. With 3 parameters, 2
    // defaults and 2 arguments, 1 is missing and the loop starts at 1, adding just the last
    // default.
    for (size_t i = m->defaults.size() - missing; i < m->defaults.size(); ++i) full.push_back(m->defaults[i]);
    return m->call(*this, full);
}

// The result points at a signal member inside this object, so it must not be kept longer than the
// object.
SignalBase* Object::get_signal(std::string_view name) {
    const SignalInfo* s = class_info().find_signal(name);
    return s ? &s->get(*this) : nullptr;
}

uint64_t Object::connect(std::string_view signal, Object* target, const std::string& method, const Array& binds,
                         uint32_t flags, int unbinds) {
    SignalBase* s = get_signal(signal);
    if (!s) {
        push_error("class " + get_class() + " has no signal '" + std::string(signal) + "'");
        return 0;
    }
    // A wrong method name is reported here, at connect time, rather than when the signal first
    // fires.
    if (!target || !target->has_method(method)) {
        push_error("cannot connect signal '" + std::string(signal) + "': " +
                   (target ? "class " + target->get_class() + " has no method '" + method + "'" : "no target"));
        return 0;
    }
    ObjectID tid = target->get_instance_id();
    std::string m = method;
    // Captures the target's id and looks it up on each call, so a deleted target is skipped.
    // Unbinds come off the end of the emitted arguments before the binds go on: with (1, 2)
    // emitted, unbinds 1 and binds [9], the method gets (1, 9).
    auto fn = [tid, m, binds, unbinds](const Array& args) {
        Object* t = ObjectDB::get(tid);
        if (!t) return;
        Array full = args;
        for (int i = 0; i < unbinds && !full.empty(); ++i) full.pop_back();
        full.append_array(binds);
        t->call(m, full);
    };
    // The method name doubles as the tag, which lets disconnect_target drop only the connections
    // to that method.
    return s->connect_array(tid, fn, flags, method);
}

bool Object::emit_signal(std::string_view signal, const Array& args) {
    SignalBase* s = get_signal(signal);
    if (!s) {
        push_error("class " + get_class() + " has no signal '" + std::string(signal) + "'");
        return false;
    }
    s->emit_array(args);
    return true;
}

// Setting nil erases the entry, so a stored nil never occurs through this call and has_meta turns
// false.
void Object::set_meta(const std::string& name, const Variant& value) {
    if (value.is_nil())
        meta_.erase(name);
    else
        meta_[name] = value;
}

Variant Object::get_meta(const std::string& name, const Variant& def) const { return meta_.get(name, def); }

ENG_REGISTER(Object)
ENG_REGISTER(Resource)

Ref<Resource> Resource::duplicate(bool deep) const {
    // The copy starts as a newly created instance, so a class without a create function gives
    // null. State outside the stored properties and the metadata keeps its initial value unless a
    // subclass overrides this method.
    if (!class_info().create) return nullptr;
    Ref<Resource> copy(static_cast<Resource*>(class_info().create()));
    for (const PropertyInfo* p : class_info().all_properties()) {
        if (!p->storage || !p->getter || !p->setter) continue;
        Variant v = p->getter(*this);
        // The call is virtual, so a sub-resource's own override is used. Only a property that is
        // itself a resource is copied deeply; resources inside an array or dictionary are handed
        // over as they are.
        if (deep && v.is(VariantType::RESOURCE) && v.as_resource()) v = v.as_resource()->duplicate(true);
        p->setter(*copy, v);
    }
    for (size_t i = 0; i < get_meta_dict().size(); ++i)
        copy->set_meta(get_meta_dict().key_at(i).as_string(), get_meta_dict().value_at(i));
    // Comes after the property setters, so a path set by one of them does not survive.
    copy->set_path("");
    return copy;
}

// ---------------------------------------------------------------------------------------------
// SignalBase

uint64_t SignalBase::next_id() {
    // One counter serves all signals, so an id is unique across the process. The first is 1, which
    // leaves 0 for Object::connect to return on failure.
    static uint64_t id = 0;
    return ++id;
}

uint64_t SignalBase::add(std::shared_ptr<Connection> c) {
    c->id = next_id();
    uint64_t id = c->id;
    // Drop dead connections now and then so long-lived signals do not grow without bound.
    if (connections_.size() >= prune_at_) {
        std::erase_if(connections_, [](const auto& x) { return x->removed || !target_alive(*x); });
        // Waiting until the list doubles spreads the cost of a sweep over many adds: 40 survivors
        // put the next sweep at 80 entries, 5 survivors at the minimum of 16.
        prune_at_ = std::max<size_t>(16, connections_.size() * 2);
    }
    connections_.push_back(std::move(c));
    return id;
}

uint64_t SignalBase::connect_array(ObjectID target, std::function<void(const Array&)> fn, uint32_t flags,
                                   std::string tag) {
    auto c = std::make_shared<Connection>();
    c->target = target;
    c->flags = flags;
    c->tag = std::move(tag);
    c->array_fn = std::move(fn);
    return add(std::move(c));
}

// The removed flag is set before the entry is erased, because a list returned by begin_emit may
// still share this connection and the flag is how its holder can tell.
bool SignalBase::disconnect(uint64_t connection) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it)
        if ((*it)->id == connection) {
            (*it)->removed = true;
            connections_.erase(it);
            return true;
        }
    return false;
}

void SignalBase::disconnect_target(ObjectID target, const std::string& tag) {
    std::erase_if(connections_, [&](const auto& c) {
        // An empty tag matches every connection to the target.
        bool match = c->target == target && (tag.empty() || c->tag == tag);
        if (match) c->removed = true;
        return match;
    });
}

void SignalBase::disconnect_all() {
    for (auto& c : connections_) c->removed = true;
    connections_.clear();
}

// Entries of dead targets can stay in the list until the next sweep, so finding the id is not
// enough.
bool SignalBase::is_connected(uint64_t connection) const {
    for (auto& c : connections_)
        if (c->id == connection && !c->removed && target_alive(*c)) return true;
    return false;
}

bool SignalBase::is_connected_to(ObjectID target, const std::string& tag) const {
    for (auto& c : connections_)
        if (c->target == target && !c->removed && target_alive(*c) && (tag.empty() || c->tag == tag)) return true;
    return false;
}

size_t SignalBase::connection_count() const {
    size_t n = 0;
    for (auto& c : connections_)
        if (!c->removed && target_alive(*c)) ++n;
    return n;
}

// Returns the connections to run for one emit as a separate list, so connections_ can change while
// the caller goes through it. A connection added meanwhile waits for the next emit, and shared
// ownership keeps a disconnected one from being freed too early.
std::vector<std::shared_ptr<SignalBase::Connection>> SignalBase::begin_emit() {
    std::vector<std::shared_ptr<Connection>> list;
    list.reserve(connections_.size());
    bool dead = false;
    for (auto& c : connections_) {
        if (c->removed || !target_alive(*c)) {
            dead = true;
            continue;
        }
        list.push_back(c);
    }
    // One-shot connections leave connections_ here, before their handlers run, so a handler that
    // emits the same signal again does not fire them twice. They stay in the returned list for
    // this emit. The test avoids the erase pass when there is nothing to drop.
    if (dead || std::any_of(list.begin(), list.end(), [](auto& c) { return c->flags & CONNECT_ONE_SHOT; }))
        std::erase_if(connections_,
                      [](const auto& c) { return c->removed || !target_alive(*c) || (c->flags & CONNECT_ONE_SHOT); });
    return list;
}

}  // namespace eng
