/*
 * Carries property values between a live entity and the fields of its level record. Saving goes
 * through gather, which turns each listed property into a PropertyValue, and on to
 * property_fields. Loading classifies the current value first, lets apply_property_field change it
 * by that kind, and writes back only what differs. The order of the properties array fixes the
 * field order in both directions, so reordering it misreads stored records. The id map is one
 * static shared by the instances, filled by set_map or the first _ready.
 */
#include "editor/property_exposer.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/io/resource_loader.h"

namespace kestrin {

namespace {

struct SharedMap {
    EntityIDMap map;
    // Kept apart from the map's contents, so a map passed to set_map counts as loaded even when it
    // has no entries.
    bool loaded = false;
};

SharedMap& shared() {
    static SharedMap m;
    return m;
}

// Empty fields are kept, because fields are matched to properties by position: "a,,b" gives three
// parts, a trailing comma adds an empty last part, and an empty record gives one empty part.
std::vector<std::string> split_fields(std::string_view record) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = record.find(',', start);
        parts.emplace_back(
            record.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

}  // namespace

// The kind chosen here also decides how a stored field is read later, since the field itself
// carries no type.
PropertyValue property_value_of(const eng::Variant& v, bool on_track) {
    using eng::VariantType;
    switch (v.type()) {
        case VariantType::NIL:
            return PropertyValue::none();
        case VariantType::ARRAY: {
            if (!on_track) return PropertyValue::of_other(v);
            std::vector<eng::Vector2i> steps;
            for (const auto& e : v.as_array()) steps.push_back(e.as_vector2i());
            return PropertyValue::track_path(std::move(steps));
        }
        case VariantType::STRING:
            return PropertyValue::of_text(v.as_string());
        case VariantType::RESOURCE: {
            auto res = v.as_resource();
            // An empty handle becomes NONE rather than OTHER, so it is written as "!!" and a
            // property named "item" can still receive a scene when read.
            if (!res) return PropertyValue::none();
            if (res->is_class("PackedScene"))
                return PropertyValue::scene_path(packaged_scene_name(res->get_path()));
            return PropertyValue::of_other(v);
        }
        case VariantType::OBJECT:
            return v.as_object() ? PropertyValue::of_other(v) : PropertyValue::none();
        case VariantType::INT:
            return PropertyValue::integer(v.as_int());
        case VariantType::BOOL:
            return PropertyValue::boolean(v.as_bool());
        // Types without a case above become OTHER, which is written as an empty field and left
        // untouched on reading.
        default:
            return PropertyValue::of_other(v);
    }
}

void PropertyExposer::bind(eng::ClassBuilder<PropertyExposer>& b) {
    b.property("properties", &PropertyExposer::properties);
    b.property("filters", &PropertyExposer::filters);
    b.property("properties_force_selector", &PropertyExposer::properties_force_selector);
    b.signal("modifier_applied", &PropertyExposer::modifier_applied);
    b.method("get_string", &PropertyExposer::get_string);
    b.method("apply_string", &PropertyExposer::apply_string);
}

void PropertyExposer::_ready() {
    set_name(NODE_NAME);
    if (!shared().loaded) set_map(EntityIDMap::load_packaged());
}

const EntityIDMap& PropertyExposer::map() {
    return shared().map;
}

void PropertyExposer::set_map(EntityIDMap map) {
    shared().map = std::move(map);
    shared().loaded = true;
}

eng::Node* PropertyExposer::entity() const {
    return get_owner() ? get_owner() : get_parent();
}

std::vector<EntityProperty> PropertyExposer::gather() const {
    std::vector<EntityProperty> out;
    eng::Node* e = entity();
    if (!e) return out;
    const bool on_track = e->is_class("Track");
    for (const auto& name : properties) {
        const std::string& n = name.as_string();
        out.push_back({n, property_value_of(e->get(n), on_track)});
    }
    return out;
}

std::string PropertyExposer::get_string() const {
    eng::Node* e = entity();
    return property_fields(gather(), map(), e ? e->get_name() : get_name());
}

void PropertyExposer::apply_string(const std::string& record) {
    std::vector<std::string> parts = split_fields(record);
    // A record "x,y,A,5" leaves "A" and "5". The min keeps the erase in range when the record has
    // fewer than two parts.
    parts.erase(parts.begin(), parts.begin() + std::min<ptrdiff_t>(2, ptrdiff_t(parts.size())));
    apply_fields(parts);
}

void PropertyExposer::apply_fields(const std::vector<std::string>& fields) {
    eng::Node* e = entity();
    if (!e) return;
    const std::string where = "entity " + e->get_name();
    const bool on_track = e->is_class("Track");
    for (size_t i = 0; i < properties.size(); ++i) {
        if (i >= fields.size()) return;  // a short record: the rest keep their values
        const std::string& name = properties[i].as_string();
        EntityProperty p{name, property_value_of(e->get(name), on_track)};
        // Needed twice: to detect a change, and to know how many track steps existed before the
        // field was appended.
        const PropertyValue before = p.value;
        apply_property_field(p, fields[i], map(), where);
        // Skipping equal values avoids a needless set on the entity. It also covers fields that
        // changed nothing, such as a scene id the map lacks.
        if (p.value == before) continue;
        switch (p.value.kind) {
            case PropertyKind::TRACK_PATH: {
                eng::Array path;
                for (const auto& s : p.value.steps) path.push_back(s);
                e->set(name, path);
                if (e->is_node_ready() && e->has_method("add_piece")) {
                    // Reading appends steps, so the new ones start at the old size: with 2 steps
                    // before and 5 now, pieces are added for indexes 2, 3 and 4. The path was
                    // already set in full above, hence the false argument.
                    for (size_t s = before.steps.size(); s < p.value.steps.size(); ++s)
                        e->call("add_piece", eng::Array{p.value.steps[s], false});
                    if (e->has_method("update_pieces")) e->call("update_pieces");
                }
                break;
            }
            case PropertyKind::TEXT:
                e->set(name, p.value.text);
                break;
            case PropertyKind::SCENE: {
                std::string error;
                // The value holds the packaged path without its extension. A failed load only
                // warns, and the later properties are still applied.
                auto scene = eng::ResourceLoader::load(p.value.text + ".scene.json", &error);
                if (scene)
                    e->set(name, eng::Variant(scene));
                else
                    eng::push_warning(where + ": property \"" + name + "\": " + error);
                break;
            }
            case PropertyKind::INT:
                e->set(name, p.value.number);
                break;
            case PropertyKind::BOOL:
                e->set(name, p.value.flag);
                break;
            case PropertyKind::NONE:
            case PropertyKind::OTHER:
                break;
        }
    }
    // Reached only when no field was missing; the early return above skips the signal.
    modifier_applied.emit();
}

ENG_REGISTER(PropertyExposer)

}  // namespace kestrin
