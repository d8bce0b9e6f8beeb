/*
 * Turns JSON scene files into reusable templates and builds node trees from them. The loader
 * registered near the end reads a file and calls parse, in which Parser checks names and value
 * types against ClassDB and fills the scene's Data with node templates, sub-resources and
 * connections. instantiate then walks those templates: it creates the nodes, sets properties that
 * point to other nodes once the whole tree stands, and connects signals last. Parsing collects its
 * problems in a list of messages, whereas problems met while building go to push_error. A scene
 * may instance other scenes, so both parsing and building can re-enter this code for a nested
 * file. The last two functions list the scene files in a folder and parse each of them to gather
 * errors.
 */
#include "engine/scene/packed_scene.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/io/files.h"
#include "engine/io/resource_loader.h"

namespace eng {

ENG_REGISTER(PackedScene)

using json = nlohmann::ordered_json;

namespace {

// One property assignment, checked at parse time and applied on every instantiate. When node_ref
// is set, value stays empty and node_path is looked up after the tree is built. info points at the
// class's own property record, which must outlive the template.
struct PropValue {
    const PropertyInfo* info = nullptr;
    Variant value;
    bool node_ref = false;  // an object property given as a node path
    std::string node_path;
};

// One node as written in the file. Exactly one of cls and instance is set on a finished template:
// cls for a node created from a class, instance for one that comes from another scene. Code that
// needs the class must handle both cases.
struct NodeTemplate {
    std::string name;
    const ClassInfo* cls = nullptr;
    Ref<PackedScene> instance;
    std::string instance_path;
    std::vector<PropValue> props;
    std::vector<std::string> groups;
    Dictionary meta;
    // Tells a missing "unique" key from an explicit false. Without it, the root of an instanced
    // scene would lose the setting its own file gave it.
    bool has_unique = false;
    bool unique = false;
    std::vector<std::unique_ptr<NodeTemplate>> children;
    // Changes to one node inside the instanced scene. The path starts at that scene's root, and
    // the changes touch only the new copy, not the shared template.
    struct Override {
        std::string path;
        std::vector<PropValue> props;
        std::vector<std::string> groups;
        Dictionary meta;
    };
    std::vector<Override> overrides;
};

// A signal connection by name. Both node paths are relative to the scene's root, unlike
// node-valued properties, whose paths start at the node that has the property.
struct ConnTemplate {
    std::string from, signal, to, method;
    Array binds;
    int unbinds = 0;
    uint32_t flags = 0;
};

// Scenes being parsed right now, to refuse a scene that instances itself.
std::vector<std::string>& loading_stack() {
    static std::vector<std::string> s;
    return s;
}

}  // namespace

// The parsed form of one scene. Instances are built from it without changing it, so one scene can
// be instantiated many times. The resources in subs are shared: each instance is handed the same
// objects, not copies.
struct PackedScene::Data {
    std::string file;
    std::unique_ptr<NodeTemplate> root;
    std::vector<ConnTemplate> connections;
    std::map<std::string, Ref<Resource>> subs;
};

// Defined here rather than inline because Data is an incomplete type outside this file, and
// destroying the scene has to destroy its Data.
PackedScene::PackedScene() = default;
PackedScene::~PackedScene() = default;

namespace {

// Turns the parser's byte offset into a line number by counting the newlines before it, starting
// from 1. An offset just after the second newline gives 3. The offset is clamped because it can
// lie past the end of the text when the input stops too early.
std::string line_of(const std::string& text, size_t byte) {
    size_t line = 1 + size_t(std::count(text.begin(), text.begin() + long(std::min(byte, text.size())), '\n'));
    return std::to_string(line);
}

// Fills the Data it is given and appends to the caller's error list; it holds references to both,
// so they must outlive it. Most problems are recorded and parsing goes on, so that one run reports
// as many of them as it can.
class Parser {
public:
    Parser(PackedScene::Data& d, std::vector<std::string>& errors) : d_(d), errors_(errors) {}

    void error(const std::string& where, const std::string& what) {
        errors_.push_back(d_.file + ": " + (where.empty() ? "" : "node '" + where + "': ") + what);
    }

    // Accepts an array of exactly n numbers, so callers can try several lengths in turn. The
    // buffer needs room for n values and may be partly written when the result is false.
    bool number_array(const json& j, size_t n, double* out) {
        if (!j.is_array() || j.size() != n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (!j[i].is_number()) return false;
            out[i] = j[i].get<double>();
        }
        return true;
    }

    // Accepts {"$sub": id}, {"$res": path} or a plain path string. It sets ok itself at the start,
    // so a caller that gathers failures over several values must pass a flag of its own. An id is
    // found only if resources() has already stored it.
    Ref<Resource> resource_ref(const json& j, const std::string& where, bool& ok) {
        ok = true;
        std::string path;
        if (j.is_object() && j.size() == 1 && j.contains("$sub")) {
            std::string id = j["$sub"].is_string() ? j["$sub"].get<std::string>() : "";
            auto it = d_.subs.find(id);
            if (it == d_.subs.end()) {
                error(where, "unknown sub-resource '" + id + "'");
                ok = false;
                return nullptr;
            }
            return it->second;
        }
        if (j.is_object() && j.size() == 1 && j.contains("$res") && j["$res"].is_string())
            path = j["$res"].get<std::string>();
        else if (j.is_string())
            path = j.get<std::string>();
        else {
            ok = false;
            return nullptr;
        }
        std::string err;
        Ref<Resource> r = ResourceLoader::load(path, &err);
        if (!r) {
            error(where, "cannot load resource '" + path + "': " + err);
            ok = false;
        }
        return r;
    }

    // A value without a declared type.
    Variant general(const json& j, const std::string& where, bool& ok) {
        // The JSON type decides the result, so 3 becomes an integer and 3.0 a float. The function
        // only ever clears ok, never sets it; the caller starts it as true, and a failure deep
        // inside a nested array or object still shows at the end.
        switch (j.type()) {
            case json::value_t::null: return Variant();
            case json::value_t::boolean: return j.get<bool>();
            case json::value_t::number_integer:
            case json::value_t::number_unsigned: return int64_t(j.get<int64_t>());
            case json::value_t::number_float: return j.get<double>();
            case json::value_t::string: return j.get<std::string>();
            case json::value_t::array: {
                Array a;
                for (const auto& e : j) a.push_back(general(e, where, ok));
                return a;
            }
            case json::value_t::object: {
                // An object with a single "$" key is a tagged value: {"$vec2": [3, 4]} becomes
                // Vector2(3, 4). A tag with the wrong contents, such as {"$vec2": [3]}, matches
                // none of these tests and reaches the "bad value" error below. Objects with more
                // keys are plain dictionaries.
                if (j.size() == 1) {
                    auto it = j.begin();
                    const std::string& k = it.key();
                    double v[4];
                    if (k == "$vec2" && number_array(*it, 2, v)) return Vector2(v[0], v[1]);
                    if (k == "$vec2i" && number_array(*it, 2, v)) return Vector2i(int(v[0]), int(v[1]));
                    if (k == "$rect2" && number_array(*it, 4, v)) return Rect2(v[0], v[1], v[2], v[3]);
                    if (k == "$color" && it->is_string()) {
                        Color c;
                        if (Color::from_html(it->get<std::string>(), c)) return c;
                    }
                    if (k == "$sub" || k == "$res") {
                        // A separate flag, because resource_ref begins by setting its flag to true
                        // and would wipe out a failure found earlier in the same array or
                        // dictionary.
                        bool rok;
                        Ref<Resource> r = resource_ref(j, where, rok);
                        if (!rok) ok = false;
                        return Variant(r);
                    }
                    if (!k.empty() && k[0] == '$') {
                        error(where, "bad value " + j.dump());
                        ok = false;
                        return Variant();
                    }
                }
                Dictionary d;
                for (auto it = j.begin(); it != j.end(); ++it) d[it.key()] = general(it.value(), where, ok);
                return d;
            }
            default: ok = false; return Variant();
        }
    }

    // A value for a registered property, converted to the property's type.
    bool typed(const json& j, const PropertyInfo& p, const std::string& where, PropValue& out) {
        // Only the address is stored, so p has to be the long-lived record from the class registry
        // and not a temporary copy.
        out.info = &p;
        auto bad = [&](const std::string& expected) {
            error(where, "property '" + p.name + "' expects " + expected + ", got " + j.dump());
            return false;
        };
        double v[4];
        switch (p.type) {
            case VariantType::NIL: {
                bool ok = true;
                out.value = general(j, where, ok);
                return ok;
            }
            case VariantType::BOOL:
                if (!j.is_boolean()) return bad("true or false");
                out.value = j.get<bool>();
                return true;
            case VariantType::INT:
                if (j.is_string() && (p.hint == PropertyHint::ENUM)) {
                    // Enum values may be written by name.
                    std::string names = p.hint_string, want = j.get<std::string>();
                    // Walks the comma-separated hint string. A name stands for its position unless
                    // it has its own number after a colon: with "A,B:5,C", A is 0, B is 5 and C is
                    // 2, since index counts positions and does not carry on from 5. Names must
                    // match exactly, spaces and case included.
                    int index = 0;
                    size_t start = 0;
                    while (start <= names.size()) {
                        size_t comma = names.find(',', start);
                        std::string name = names.substr(start, comma == std::string::npos ? std::string::npos
                                                                                            : comma - start);
                        size_t colon = name.find(':');
                        int value = index;
                        if (colon != std::string::npos) {
                            value = std::atoi(name.c_str() + colon + 1);
                            name = name.substr(0, colon);
                        }
                        if (name == want) {
                            out.value = int64_t(value);
                            return true;
                        }
                        if (comma == std::string::npos) break;
                        start = comma + 1;
                        ++index;
                    }
                    return bad("one of " + p.hint_string);
                }
                if (j.is_number_integer()) {
                    out.value = j.get<int64_t>();
                    return true;
                }
                // Whole numbers written as floats are accepted, so 4.0 is stored as 4 while 4.5 is
                // refused. Below 9e15 a double still holds every whole number exactly, and the
                // value fits into int64_t.
                if (j.is_number_float() && j.get<double>() == std::floor(j.get<double>()) &&
                    std::abs(j.get<double>()) < 9e15) {
                    out.value = int64_t(j.get<double>());
                    return true;
                }
                return bad("a whole number");
            case VariantType::FLOAT:
                if (!j.is_number()) return bad("a number");
                out.value = j.get<double>();
                return true;
            case VariantType::STRING:
                if (!j.is_string()) return bad("a string");
                out.value = j.get<std::string>();
                return true;
            case VariantType::NODE_PATH:
                if (!j.is_string()) return bad("a node path string");
                out.value = NodePath(j.get<std::string>());
                return true;
            case VariantType::VECTOR2:
                if (!number_array(j, 2, v)) return bad("[x, y]");
                out.value = Vector2(v[0], v[1]);
                return true;
            case VariantType::VECTOR2I:
                if (!number_array(j, 2, v)) return bad("[x, y]");
                // The conversion to int cuts off the fraction, so [1.9, -1.9] becomes (1, -1)
                // without an error. RECT2I does the same.
                out.value = Vector2i(int(v[0]), int(v[1]));
                return true;
            case VariantType::RECT2:
                if (!number_array(j, 4, v)) return bad("[x, y, w, h]");
                out.value = Rect2(v[0], v[1], v[2], v[3]);
                return true;
            case VariantType::RECT2I:
                if (!number_array(j, 4, v)) return bad("[x, y, w, h]");
                out.value = Rect2i(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
                return true;
            case VariantType::COLOR: {
                Color c;
                if (j.is_string() && Color::from_html(j.get<std::string>(), c)) {
                    out.value = c;
                    return true;
                }
                // Four numbers carry their own alpha; three get an alpha of 1, so [1, 0.5, 0] is
                // an opaque colour. number_array demands the exact count, so the two forms cannot
                // be confused.
                if (number_array(j, 4, v)) {
                    out.value = Color(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
                    return true;
                }
                if (number_array(j, 3, v)) {
                    out.value = Color(float(v[0]), float(v[1]), float(v[2]), 1.0f);
                    return true;
                }
                return bad("\"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
            }
            // The elements have no declared type and go through general(). A vector inside the
            // array therefore needs its tag: {"$vec2": [1, 2]} is a Vector2, but a bare [1, 2] is
            // a nested array.
            case VariantType::ARRAY: {
                if (!j.is_array()) return bad("an array");
                bool ok = true;
                out.value = general(j, where, ok);
                return ok;
            }
            case VariantType::DICTIONARY: {
                if (!j.is_object()) return bad("an object");
                bool ok = true;
                out.value = general(j, where, ok);
                return ok;
            }
            case VariantType::RESOURCE: {
                if (j.is_null()) {
                    out.value = Variant();
                    return true;
                }
                bool ok;
                Ref<Resource> r = resource_ref(j, where, ok);
                if (!ok) return r ? true : (j.is_string() || j.is_object() ? false : bad("a resource"));
                out.value = Variant(r);
                return true;
            }
            // No nodes exist while parsing, so only the path is kept here. Whether the node is
            // really there is found out in instantiate. A null needs no lookup and is applied like
            // an ordinary value.
            case VariantType::OBJECT:
                if (j.is_null()) {
                    out.value = Variant();
                    return true;
                }
                if (!j.is_string()) return bad("a node path string");
                out.node_ref = true;
                out.node_path = j.get<std::string>();
                return true;
        }
        return bad("a value of type " + std::string(variant_type_name(p.type)));
    }

    void properties(const json& j, const ClassInfo* cls, const std::string& where, std::vector<PropValue>& out) {
        if (j.is_null()) return;
        if (!j.is_object()) {
            error(where, "\"properties\" must be an object");
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            const PropertyInfo* p = cls ? cls->find_property(it.key()) : nullptr;
            // A property without a setter is refused here with the same message as an unknown one.
            // That is why the code that applies values can call the setter without testing it.
            if (!p || !p->setter) {
                error(where, "unknown property '" + it.key() + "' of class " + (cls ? cls->name : "?"));
                continue;
            }
            PropValue pv;
            if (typed(it.value(), *p, where, pv)) out.push_back(std::move(pv));
        }
    }

    void groups_meta(const json& j, const std::string& where, std::vector<std::string>& groups, Dictionary& meta) {
        if (j.contains("groups")) {
            if (!j["groups"].is_array()) error(where, "\"groups\" must be an array of names");
            else
                for (const auto& g : j["groups"]) {
                    if (g.is_string()) groups.push_back(g.get<std::string>());
                    else error(where, "group names must be strings");
                }
        }
        if (j.contains("metadata")) {
            if (!j["metadata"].is_object()) error(where, "\"metadata\" must be an object");
            else {
                bool ok = true;
                meta = general(j["metadata"], where, ok).as_dictionary();
            }
        }
    }

    // Parses a node and, recursively, its children. It returns null when no usable template can be
    // made, for example for an unknown class; smaller mistakes are recorded and the template is
    // still returned. Either way the error list has grown, which makes parse() fail.
    std::unique_ptr<NodeTemplate> node(const json& j, const std::string& parent_path) {
        auto t = std::make_unique<NodeTemplate>();
        if (!j.is_object()) {
            error(parent_path, "a node must be an object");
            return nullptr;
        }
        static const char* known[] = {"name", "type", "instance", "override", "properties", "groups",
                                      "metadata", "unique", "children"};
        if (j.contains("name") && j["name"].is_string()) t->name = j["name"].get<std::string>();
        // Builds the path shown in messages: a child "Gun" of the root "Player" is reported as
        // "Player/Gun". An unnamed root shows as "." and passes an empty path down, so its child
        // is simply "Gun".
        std::string where = parent_path.empty() ? (t->name.empty() ? "." : t->name) : parent_path + "/" + t->name;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
                std::end(known))
                error(where, "unknown key \"" + it.key() + "\"");
        if (t->name.empty() && !j.contains("instance")) error(where, "a node needs a \"name\"");
        const ClassInfo* cls = nullptr;
        if (j.contains("instance")) {
            if (!j["instance"].is_string()) {
                error(where, "\"instance\" must be a scene path");
                return nullptr;
            }
            t->instance_path = j["instance"].get<std::string>();
            auto& stack = loading_stack();
            std::string inst_file = PackedScene::file_of(t->instance_path);
            if (std::find(stack.begin(), stack.end(), inst_file) != stack.end()) {
                error(where, "scene '" + t->instance_path + "' instances itself");
                return nullptr;
            }
            std::string err;
            t->instance = PackedScene::load(t->instance_path, &err);
            if (!t->instance) {
                error(where, "cannot instance '" + t->instance_path + "': " + err);
                return nullptr;
            }
            // The class of the instanced scene's root stands in for a "type", so that the
            // properties written on this node can be checked below. It is kept in the local
            // variable only; t->cls stays null for instances.
            cls = ClassDB::find(t->instance->root_class());
            if (t->name.empty()) t->name = std::filesystem::path(t->instance_path).filename().string();
            if (j.contains("type")) error(where, "a node has either \"type\" or \"instance\", not both");
            if (j.contains("override")) {
                const json& ov = j["override"];
                if (!ov.is_object()) error(where, "\"override\" must map node paths to changes");
                else
                    for (auto it = ov.begin(); it != ov.end(); ++it) {
                        NodeTemplate::Override o;
                        o.path = it.key();
                        std::string owhere = where + "/" + o.path;
                        // The path is looked up in the instanced scene's template, so a node that
                        // was renamed or removed there is reported now rather than when the scene
                        // is built.
                        const ClassInfo* ocls = ClassDB::find(t->instance->class_at(o.path));
                        if (!ocls) {
                            error(owhere, "no node '" + o.path + "' in '" + t->instance_path + "'");
                            continue;
                        }
                        if (it.value().contains("properties"))
                            properties(it.value()["properties"], ocls, owhere, o.props);
                        groups_meta(it.value(), owhere, o.groups, o.meta);
                        t->overrides.push_back(std::move(o));
                    }
            }
        } else {
            if (!j.contains("type") || !j["type"].is_string()) {
                error(where, "a node needs a \"type\" or an \"instance\"");
                return nullptr;
            }
            std::string type = j["type"].get<std::string>();
            cls = ClassDB::find(type);
            if (!cls) {
                error(where, "unknown class '" + type + "'");
                return nullptr;
            }
            if (!cls->is_a("Node") || !cls->create) {
                error(where, "class '" + type + "' is not a node that can be created");
                return nullptr;
            }
            t->cls = cls;
        }
        if (j.contains("properties")) properties(j["properties"], cls, where, t->props);
        groups_meta(j, where, t->groups, t->meta);
        if (j.contains("unique")) {
            if (!j["unique"].is_boolean()) error(where, "\"unique\" must be true or false");
            else {
                t->has_unique = true;
                t->unique = j["unique"].get<bool>();
            }
        }
        if (j.contains("children")) {
            if (!j["children"].is_array()) error(where, "\"children\" must be an array");
            else
                for (const auto& c : j["children"])
                    if (auto child = node(c, where == "." ? "" : where)) t->children.push_back(std::move(child));
        }
        return t;
    }

    // Creates the sub-resources in file order. Each is stored only after its properties have been
    // read, so it can refer to resources above it but not to itself or to those below.
    void resources(const json& j) {
        if (!j.is_object()) {
            error("", "\"resources\" must be an object");
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string where = "resource " + it.key();
            const json& r = it.value();
            if (!r.is_object() || !r.contains("type") || !r["type"].is_string()) {
                error("", where + ": needs a \"type\"");
                continue;
            }
            const ClassInfo* cls = ClassDB::find(r["type"].get<std::string>());
            if (!cls || !cls->is_resource || !cls->create) {
                error("", where + ": unknown resource class '" + r["type"].get<std::string>() + "'");
                continue;
            }
            // The is_resource test above is what makes this cast valid. The Ref takes over the new
            // object.
            Ref<Resource> res(static_cast<Resource*>(cls->create()));
            std::vector<PropValue> props;
            if (r.contains("properties")) properties(r["properties"], cls, where, props);
            for (auto& p : props) {
                if (p.node_ref) error("", where + ": resources cannot refer to nodes");
                else p.info->setter(*res, p.value);
            }
            d_.subs[it.key()] = res;
        }
    }

    // Needs the finished node tree, because both ends are looked up in it to check that the signal
    // and the method exist. A failed check adds an error, and that makes parse() return false.
    void connections(const json& j) {
        if (!j.is_array()) {
            error("", "\"connections\" must be an array");
            return;
        }
        for (const auto& c : j) {
            ConnTemplate ct;
            if (!c.is_object() || !c.contains("from") || !c.contains("signal") || !c.contains("to") ||
                !c.contains("method") || !c["from"].is_string() || !c["signal"].is_string() ||
                !c["to"].is_string() || !c["method"].is_string()) {
                error("", "a connection needs \"from\", \"signal\", \"to\" and \"method\" strings: " + c.dump());
                continue;
            }
            ct.from = c["from"].get<std::string>();
            ct.signal = c["signal"].get<std::string>();
            ct.to = c["to"].get<std::string>();
            ct.method = c["method"].get<std::string>();
            bool ok = true;
            if (c.contains("binds")) ct.binds = general(c["binds"], ct.from, ok).as_array();
            if (c.contains("unbinds")) {
                if (!c["unbinds"].is_number_integer() || c["unbinds"].get<int>() < 0) {
                    error(ct.from, "\"unbinds\" must be a whole number ≥ 0");
                    continue;
                }
                ct.unbinds = c["unbinds"].get<int>();
            }
            if (c.contains("flags")) {
                // Flags are combined, so ["deferred", "one_shot"] sets both. A bare string works
                // as well, since iterating over a single JSON value yields that value once.
                for (const auto& f : c["flags"]) {
                    std::string fl = f.is_string() ? f.get<std::string>() : "";
                    if (fl == "deferred") ct.flags |= CONNECT_DEFERRED;
                    else if (fl == "one_shot") ct.flags |= CONNECT_ONE_SHOT;
                    else if (fl == "persist") ct.flags |= CONNECT_PERSIST;
                    else error(ct.from, "unknown connection flag " + f.dump());
                }
            }
            const ClassInfo* from_cls = ClassDB::find(class_at(ct.from));
            const ClassInfo* to_cls = ClassDB::find(class_at(ct.to));
            if (!from_cls) error(ct.from, "connection from a node that is not in the scene");
            else if (!from_cls->find_signal(ct.signal))
                error(ct.from, "class " + from_cls->name + " has no signal '" + ct.signal + "'");
            if (!to_cls) error(ct.to, "connection to a node that is not in the scene");
            else if (!to_cls->find_method(ct.method))
                error(ct.to, "class " + to_cls->name + " has no method '" + ct.method + "'");
            if (ok) d_.connections.push_back(std::move(ct));
        }
    }

    std::string class_at(const std::string& path) { return PackedScene::class_at_data(d_, path); }

private:
    PackedScene::Data& d_;
    std::vector<std::string>& errors_;
};

}  // namespace

std::string PackedScene::file_of(const std::string& path) {
    std::string p = path.rfind("res://", 0) == 0 ? path.substr(6) : path;
    const std::string ext = ".scene.json";
    if (p.size() >= ext.size() && p.compare(p.size() - ext.size(), ext.size(), ext) == 0) return p;
    return p + ext;
}

// A root that is itself an instance passes the question on to its scene, through as many levels as
// there are. The result is empty when nothing has been parsed or the root failed.
std::string PackedScene::root_class() const {
    if (!data_ || !data_->root) return "";
    const NodeTemplate& r = *data_->root;
    return r.cls ? r.cls->name : (r.instance ? r.instance->root_class() : "");
}

// Visits the nodes written in this file, with a list instead of recursion. Instances have no cls,
// so the classes inside an instanced scene are not added, but children that this file hangs below
// an instance are.
void PackedScene::collect_classes(std::set<std::string>& out) const {
    if (!data_ || !data_->root) return;
    std::vector<const NodeTemplate*> todo{data_->root.get()};
    while (!todo.empty()) {
        const NodeTemplate* t = todo.back();
        todo.pop_back();
        if (t->cls) out.insert(t->cls->name);
        for (const auto& c : t->children) todo.push_back(c.get());
    }
}

std::string PackedScene::class_at(const std::string& path) const {
    return data_ ? class_at_data(*data_, path) : "";
}

// Answers from the templates alone, without building a node, so that parsing can check paths. An
// empty string means that there is no such node.
std::string PackedScene::class_at_data(const Data& d, const std::string& path) {
    if (!d.root) return "";
    NodePath np(path);
    const NodeTemplate* t = d.root.get();
    const auto& names = np.names();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        if (n == ".") continue;
        const NodeTemplate* next = nullptr;
        for (const auto& c : t->children)
            if (c->name == n) next = c.get();
        // Children added by this file are tried first, then the instanced scene. For "Enemy/Gun",
        // where Enemy is an instance without a "Gun" of its own here, the remaining "Gun" is
        // looked up in Enemy's scene, which may pass it on again.
        if (!next && t->instance) {
            // The rest of the path lies inside the instanced scene.
            std::string rest;
            for (size_t k = i; k < names.size(); ++k) rest += (rest.empty() ? "" : "/") + names[k];
            return t->instance->class_at(rest);
        }
        if (!next) return "";
        t = next;
    }
    return t->cls ? t->cls->name : (t->instance ? t->instance->root_class() : "");
}

// Replaces whatever the scene held before. After a failure the data may be partly filled, and
// validate_scenes still reads the classes from it.
bool PackedScene::parse(const std::string& text, const std::string& file, std::vector<std::string>& errors) {
    data_ = std::make_unique<Data>();
    data_->file = file;
    // The caller's list may already contain messages, so success means that none were added, not
    // that the list is empty.
    size_t before = errors.size();
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        errors.push_back(file + ": line " + line_of(text, e.byte) + ": malformed JSON (" + e.what() + ")");
        return false;
    }
    if (!j.is_object()) {
        errors.push_back(file + ": a scene file must hold a JSON object");
        return false;
    }
    // Pushed only after the early returns above, so each push is matched by the pop at the end.
    loading_stack().push_back(file);
    Parser p(*data_, errors);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "resources" && it.key() != "root" && it.key() != "connections")
            p.error("", "unknown key \"" + it.key() + "\"");
    // The order matters: nodes look up sub-resources by id, and connections look up the classes of
    // nodes. The order of these keys in the file does not.
    if (j.contains("resources")) p.resources(j["resources"]);
    if (!j.contains("root"))
        p.error("", "no \"root\" node");
    else
        data_->root = p.node(j["root"], "");
    if (j.contains("connections") && data_->root) p.connections(j["connections"]);
    loading_stack().pop_back();
    return errors.size() == before;
}

namespace {

// A node-valued property waiting for the tree to be complete. The file is kept for the error
// message.
struct PendingRef {
    ObjectRef<Node> node;
    const PropertyInfo* info;
    std::string path;
    std::string file;
};

// Puts the stored settings on a node, for its own entry as well as for overrides. Node-valued
// properties are only queued, because their target may not have been created yet, so their setters
// run after all the plain ones.
void apply(Node* n, const std::vector<PropValue>& props, const std::vector<std::string>& groups,
           const Dictionary& meta, std::vector<PendingRef>& pending, const std::string& file) {
    for (const auto& p : props) {
        if (p.node_ref)
            pending.push_back({n, p.info, p.node_path, file});
        else
            p.info->setter(*n, p.value);
    }
    for (const auto& g : groups) n->add_to_group(g, true);
    for (size_t i = 0; i < meta.size(); ++i) n->set_meta(meta.key_at(i).as_string(), meta.value_at(i));
}

// Creates one node with its children and returns it as a raw pointer that the caller must attach
// or own. Only the scene's root is built with a null scene_root. A null result means that an
// instanced scene could not be built.
Node* build(const NodeTemplate& t, Node* scene_root, std::vector<PendingRef>& pending, const std::string& file,
            bool with_children = true) {
    Node* n = nullptr;
    if (t.instance) {
        // The nested scene comes back complete, with its own node references and connections
        // already in place. The overrides and then this node's own properties are applied on top,
        // so where both set a property on the instance's root, the node's own value wins.
        n = t.instance->instantiate().release();
        if (!n) return nullptr;
        n->set_scene_file_path(t.instance_path);
        for (const auto& o : t.overrides) {
            Node* target = n->get_node_or_null(o.path);
            if (target) apply(target, o.props, o.groups, o.meta, pending, file);
            else push_error(file + ": node '" + o.path + "' vanished from '" + t.instance_path + "'");
        }
    } else {
        n = static_cast<Node*>(t.cls->create());
    }
    if (!t.name.empty()) n->set_name(t.name);
    apply(n, t.props, t.groups, t.meta, pending, file);
    if (t.has_unique) n->set_unique_name_in_owner(t.unique);
    // The root of an instance gets the outer scene's root as owner, while the nodes inside keep
    // the owner their own scene gave them.
    if (scene_root && scene_root != n) n->set_owner(scene_root);
    if (!with_children) return n;
    for (const auto& c : t.children) {
        Node* child = build(*c, scene_root ? scene_root : n, pending, file);
        if (child) n->add_child(child);
    }
    return n;
}

}  // namespace

// Returns null only when there is no usable root. A missing reference or connection end is
// reported and skipped, and the tree is still returned.
std::unique_ptr<Node> PackedScene::instantiate() const {
    if (!data_ || !data_->root) return nullptr;
    std::vector<PendingRef> pending;
    // The root is built first so that it can own everything below it.
    const NodeTemplate& rt = *data_->root;
    Node* root = build(rt, nullptr, pending, data_->file, false);
    if (!root) return nullptr;
    std::unique_ptr<Node> owned(root);
    for (const auto& c : rt.children)
        if (Node* child = build(*c, root, pending, data_->file)) root->add_child(child);
    // Replaces the path build() set if this root is itself an instance. When this scene is in turn
    // nested in another, the outer build() then sets the path written there.
    root->set_scene_file_path(get_path());
    // All nodes are attached by now, so a path can lead to a sibling built later. It is resolved
    // from the node that has the property: "../Door" names a sibling of that node.
    for (auto& p : pending) {
        Node* n = p.node.get();
        if (!n) continue;
        Node* target = n->get_node_or_null(p.path);
        if (!target) {
            push_error(p.file + ": node '" + n->get_name() + "': property '" + p.info->name +
                       "' names a node that is not there: '" + p.path + "'");
            continue;
        }
        p.info->setter(*n, Variant(static_cast<const Object*>(target)));
    }
    // Connected last, so signals that setters emit while the tree is being built do not reach this
    // scene's own connections.
    for (const auto& c : data_->connections) {
        Node* from = root->get_node_or_null(c.from);
        Node* to = root->get_node_or_null(c.to);
        if (!from || !to) {
            push_error(data_->file + ": connection " + c.from + "." + c.signal + " → " + c.to + "." + c.method +
                       ": node missing");
            continue;
        }
        from->connect(c.signal, to, c.method, c.binds, c.flags, c.unbinds);
    }
    return owned;
}

// The path is normalised first, so ResourceLoader sees one name per scene however the caller
// spells it.
Ref<PackedScene> PackedScene::load(const std::string& path, std::string* error) {
    return ResourceLoader::load_as<PackedScene>(file_of(path), error);
}

namespace {
// The constant exists for its initialiser, which registers the loader during static
// initialisation, without an explicit call.
const bool registered_loader = [] {
    ResourceLoader::add_loader("scene.json", [](const std::string& path, std::string& error) -> Ref<Resource> {
        auto text = fs::read_packaged(path);
        if (!text) {
            error = "no scene file '" + path + "'";
            return nullptr;
        }
        auto scene = std::make_shared<PackedScene>();
        std::vector<std::string> errors;
        // The path is set before parsing so that instanced roots know where they came from.
        scene->set_path(path);
        if (!scene->parse(*text, path, errors)) {
            // The caller receives a single string, so the first error goes there and the rest to
            // push_error. With three errors the string is the first one followed by "(and 2
            // more)".
            for (size_t i = 1; i < errors.size(); ++i) push_error(errors[i]);
            error = errors.empty() ? path + ": cannot parse" : errors[0];
            if (errors.size() > 1) error += " (and " + std::to_string(errors.size() - 1) + " more)";
            return nullptr;
        }
        return scene;
    });
    return true;
}();
}  // namespace

// Searches the folder and its subfolders under every packaged root. Roots without the folder are
// skipped, and a directory error ends the walk of that root only.
std::vector<std::string> list_packaged_scenes(const std::string& packaged_folder) {
    namespace stdfs = std::filesystem;
    std::vector<std::string> files;
    for (const auto& root : fs::packaged_roots()) {
        stdfs::path dir = stdfs::path(root) / packaged_folder;
        std::error_code ec;
        if (!stdfs::is_directory(dir, ec)) continue;
        for (auto it = stdfs::recursive_directory_iterator(dir, ec); !ec && it != stdfs::recursive_directory_iterator();
             it.increment(ec)) {
            std::string name = it->path().filename().string();
            // ".scene.json" is 11 characters long, so the size test asks for at least one
            // character before it and also keeps substr in range.
            if (it->is_regular_file() && name.size() > 11 && name.substr(name.size() - 11) == ".scene.json")
                files.push_back(stdfs::relative(it->path(), root).generic_string());
        }
    }
    // Paths are relative to their root, so a file present in two roots appears twice. unique
    // removes only neighbouring duplicates, hence the sort, which also makes the order the same on
    // every run.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// Parses each scene without instantiating it and gathers the errors of all files; an empty result
// means that every one was read and parsed. A broken scene also causes a "cannot instance" error
// in each scene that uses it. classes_used may be null.
std::vector<std::string> validate_scenes(const std::string& packaged_folder, std::set<std::string>* classes_used) {
    const std::vector<std::string> files = list_packaged_scenes(packaged_folder);
    std::vector<std::string> errors;
    for (const auto& f : files) {
        auto text = fs::read_packaged(f);
        if (!text) {
            errors.push_back(f + ": cannot read");
            continue;
        }
        PackedScene scene;
        scene.set_path(f);
        std::vector<std::string> errs;
        scene.parse(*text, f, errs);
        errors.insert(errors.end(), errs.begin(), errs.end());
        // Done even after a failed parse, so the set includes the classes of whatever nodes could
        // be read.
        if (classes_used) scene.collect_classes(*classes_used);
    }
    return errors;
}

}  // namespace eng
