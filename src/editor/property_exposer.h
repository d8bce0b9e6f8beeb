// PropertyExposer: the component an entity scene carries when the entity has properties the
// editor edits and the level file stores. It turns the owning entity's live values into the
// record's property fields and back; the field rules themselves are in property_field.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/entity_id_map.h"
#include "editor/property_field.h"
#include "engine/core/node.h"

namespace kestrin {

// The kind of a live value as the level file sees it: a list on a track is a track path (its
// elements as steps), text is text, a scene resource is a scene (by its packaged path), nil or
// an empty resource or object handle is nothing, ints and bools are themselves, the rest other.
PropertyValue property_value_of(const eng::Variant& value, bool on_track);

class PropertyExposer : public eng::Node {
    ENG_CLASS(PropertyExposer, eng::Node)

public:
    // The saver, loader and editor find the component as the entity's child of this name.
    static constexpr const char* NODE_NAME = "EditorPropertyExposer";

    static void bind(eng::ClassBuilder<PropertyExposer>& b);
    // Takes NODE_NAME and, when no exposer has yet, reads the id map into the class-level copy.
    void _ready() override;

    // Names of the entity's saved properties, in record order.
    eng::Array properties;
    // Property name -> palette metadata key that the scene choice for it requires.
    eng::Dictionary filters;
    // Property name -> packaged scene of the property-menu row to use for it.
    eng::Dictionary properties_force_selector;
    // Emitted when a whole record has been read into the entity.
    eng::Signal<> modifier_applied;

    // The entity: the root of the scene holding the component (its owner), else its parent.
    eng::Node* entity() const;
    // The entity's listed properties with their current values.
    std::vector<EntityProperty> gather() const;
    // ',' and a field for each listed property (what the saver puts after the id).
    std::string get_string() const;
    // Reads a whole record (split at ','; the first property's field is the third part). Stops
    // at the first missing field, leaving the rest as they are; after the last property emits
    // modifier_applied. A track's new steps are built as pieces (add_piece without appending,
    // then update_pieces) when the track is already ready; a scene is loaded by its path.
    void apply_string(const std::string& record);
    // The same with the record's property fields alone (LoadedEntity::fields).
    void apply_fields(const std::vector<std::string>& fields);

    // The exposers' class-level copy of the id map.
    static const EntityIDMap& map();
    static void set_map(EntityIDMap map);
};

}  // namespace kestrin
