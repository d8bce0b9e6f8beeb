// Editable entity properties as a level file stores them: one field per property, written by
// the kind of value the property holds. These are the value-level rules behind an entity's
// PropertyExposer component; the component itself only gathers the values from its entity.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/entity_id_map.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace kestrin {

// A track's path steps in stored order: a step is stored as its index here.
inline constexpr std::array<eng::Vector2i, 8> kTrackDirections = {
    eng::Vector2i{-1, -1}, eng::Vector2i{0, -1}, eng::Vector2i{1, -1}, eng::Vector2i{1, 0},
    eng::Vector2i{1, 1},   eng::Vector2i{0, 1},  eng::Vector2i{-1, 1}, eng::Vector2i{-1, 0}};

// The kind of value a property holds at the moment it is written or read.
enum class PropertyKind : uint8_t {
    NONE,        // nothing (null)
    TRACK_PATH,  // a track's list of steps
    TEXT,
    SCENE,  // a packaged entity scene
    INT,
    BOOL,
    OTHER,  // anything else: stored as an empty field and never read
};

struct PropertyValue {
    PropertyKind kind = PropertyKind::NONE;
    std::vector<eng::Vector2i> steps;  // TRACK_PATH
    std::string text;                  // TEXT, or the scene path for SCENE
    int64_t number = 0;                // INT
    bool flag = false;                 // BOOL
    eng::Variant other;                // OTHER: carried, never stored

    static PropertyValue none() { return {}; }
    static PropertyValue track_path(std::vector<eng::Vector2i> s);
    static PropertyValue of_text(std::string t);
    static PropertyValue scene_path(std::string path);
    static PropertyValue integer(int64_t n);
    static PropertyValue boolean(bool b);
    static PropertyValue of_other(eng::Variant v);
    bool operator==(const PropertyValue& o) const;
};

struct EntityProperty {
    std::string name;
    PropertyValue value;
    bool operator==(const EntityProperty& o) const { return name == o.name && value == o.value; }
};

// The field of one property. Text has ',' written '&' and '=' written '\x1f' (the byte can
// never come from the game's font, so every other text keeps its stored form); a scene without
// an id, and null, are "!!". Values the format cannot hold (an int outside 0..4095, a track
// step that is not one of kTrackDirections) are left out with a warning naming `where`: the int
// gives an empty field, the step is dropped, so later fields keep their places.
std::string property_field(const EntityProperty& property, const EntityIDMap& map, const std::string& where);
// Reads one field into the property by the kind of its current value: a track path gets the
// steps appended; a scene (or null, for a property named "item") takes the id's scene when the
// map has the id; an int takes a one- or two-digit value (-1 for a character outside the
// alphabet; an empty or longer field leaves it unchanged with a warning); a bool is false for
// "A" and true otherwise.
void apply_property_field(EntityProperty& property, std::string_view field, const EntityIDMap& map,
                          const std::string& where);

// The fields of every property, each preceded by ',' (what follows the id in a record).
std::string property_fields(const std::vector<EntityProperty>& properties, const EntityIDMap& map,
                            const std::string& where);
// Reads fields into the properties in order and stops at the first missing field. True when
// every property got its field (the entity's modifier_applied is then due).
bool apply_property_fields(std::vector<EntityProperty>& properties, const std::vector<std::string>& fields,
                           const EntityIDMap& map, const std::string& where);

}  // namespace kestrin
