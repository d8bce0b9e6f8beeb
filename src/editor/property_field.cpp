/*
 * Translates property values to and from the text fields of a level record. Both directions switch
 * on the PropertyKind the value has at that moment, so reading needs a property already filled
 * with its current value. property_fields and apply_property_fields walk a whole list and match
 * fields to properties purely by position. That is why a value that cannot be stored still yields
 * a field, if an empty one. Scenes pass through the id map, and `where` serves only to name the
 * entity in warnings.
 */
#include "editor/property_field.h"

#include "editor/level_digits.h"
#include "engine/core/log.h"

namespace kestrin {

namespace {
// Stands for '=' inside a stored text, which would otherwise end the record.
constexpr char kEqualsInText = '\x1f';
constexpr const char* kNoScene = "!!";
}  // namespace

PropertyValue PropertyValue::track_path(std::vector<eng::Vector2i> s) {
    PropertyValue v;
    v.kind = PropertyKind::TRACK_PATH;
    v.steps = std::move(s);
    return v;
}
PropertyValue PropertyValue::of_text(std::string t) {
    PropertyValue v;
    v.kind = PropertyKind::TEXT;
    v.text = std::move(t);
    return v;
}
PropertyValue PropertyValue::scene_path(std::string path) {
    PropertyValue v;
    v.kind = PropertyKind::SCENE;
    v.text = std::move(path);
    return v;
}
PropertyValue PropertyValue::integer(int64_t n) {
    PropertyValue v;
    v.kind = PropertyKind::INT;
    v.number = n;
    return v;
}
PropertyValue PropertyValue::boolean(bool b) {
    PropertyValue v;
    v.kind = PropertyKind::BOOL;
    v.flag = b;
    return v;
}
PropertyValue PropertyValue::of_other(eng::Variant other) {
    PropertyValue v;
    v.kind = PropertyKind::OTHER;
    v.other = std::move(other);
    return v;
}

// Compares only the member that belongs to the kind, so leftovers in the other members cannot make
// two values differ. PropertyExposer relies on this to decide whether a value has to be written
// back.
bool PropertyValue::operator==(const PropertyValue& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case PropertyKind::NONE:
            return true;
        case PropertyKind::TRACK_PATH:
            return steps == o.steps;
        case PropertyKind::TEXT:
        case PropertyKind::SCENE:
            return text == o.text;
        case PropertyKind::INT:
            return number == o.number;
        case PropertyKind::BOOL:
            return flag == o.flag;
        case PropertyKind::OTHER:
            return other == o.other;
    }
    return false;
}

std::string property_field(const EntityProperty& property, const EntityIDMap& map, const std::string& where) {
    const PropertyValue& v = property.value;
    switch (v.kind) {
        case PropertyKind::TRACK_PATH: {
            std::string field;
            for (const auto& step : v.steps) {
                // Linear search for the step's index, which becomes its digit: (1, 0) is at index
                // 3 and is written as digit_char(3). A step such as (0, 0) or (2, 0) runs off the
                // end and is dropped, so the field holds one character per valid step.
                size_t i = 0;
                while (i < kTrackDirections.size() && !(kTrackDirections[i] == step)) ++i;
                if (i == kTrackDirections.size()) {
                    eng::push_warning(where + ": property \"" + property.name + "\": track step (" +
                                      std::to_string(step.x) + ", " + std::to_string(step.y) +
                                      ") is not a unit step, left out");
                    continue;
                }
                field += digit_char(int64_t(i));
            }
            return field;
        }
        case PropertyKind::TEXT: {
            std::string field = v.text;
            // A ',' left in the text would be taken for a field separator when the record is
            // split. Each replacement is one character for one, so "a,b=c" keeps its length of
            // five.
            for (char& c : field) {
                if (c == ',')
                    c = '&';
                else if (c == '=')
                    c = kEqualsInText;
            }
            return field;
        }
        case PropertyKind::SCENE: {
            std::string id = map.get_map_id(v.text);
            // A scene the map does not know is written just like null, so the two cannot be told
            // apart in the record.
            return id.empty() ? kNoScene : id;
        }
        case PropertyKind::NONE:
            return kNoScene;
        case PropertyKind::INT:
            // 4095 is the largest number that fits; 4096 or -1 gives an empty field. On reading,
            // an empty field matches neither length below, so the property keeps the value it had.
            if (v.number < 0 || v.number > kMaxTwoDigitValue) {
                eng::push_warning(where + ": property \"" + property.name +
                                  "\": " + std::to_string(v.number) + " is outside 0..4095, not stored");
                return "";
            }
            return encode_number(v.number);
        case PropertyKind::BOOL:
            return v.flag ? "B" : "A";
        case PropertyKind::OTHER:
            return "";
    }
    return "";
}

void apply_property_field(EntityProperty& property, std::string_view field, const EntityIDMap& map,
                          const std::string& where) {
    PropertyValue& v = property.value;
    switch (v.kind) {
        case PropertyKind::TRACK_PATH:
            // Steps are added to those already in the value, so a caller that wants only the
            // stored path must start from an empty one. A bad character is skipped alone and the
            // rest of the field is still read.
            for (char c : field) {
                const int i = digit_value(c);
                if (i < 0 || i >= int(kTrackDirections.size())) {
                    eng::push_warning(where + ": property \"" + property.name + "\": track step \"" +
                                      std::string(1, c) + "\" is not a direction, skipped");
                    continue;
                }
                v.steps.push_back(kTrackDirections[size_t(i)]);
            }
            return;
        case PropertyKind::TEXT:
            v.text.assign(field);
            for (char& c : v.text) {
                if (c == '&')
                    c = ',';
                else if (c == kEqualsInText)
                    c = '=';
            }
            return;
        // A null value has no kind to read by, so only the name "item" marks it as a place for a
        // scene; other null properties ignore their field.
        case PropertyKind::NONE:
            if (property.name != "item") return;
            [[fallthrough]];
        case PropertyKind::SCENE:
            // The whole value is replaced, which also turns a NONE into a SCENE. An id missing
            // from the map leaves the value, and its kind, as it was.
            if (const EntityIDEntry* e = map.find(field)) v = PropertyValue::scene_path(e->scene);
            return;
        case PropertyKind::INT:
            // The length of the field selects the decoder, so no padding is needed for small
            // numbers.
            if (field.size() == 2) {
                v.number = decode_two_digits(field);
            } else if (field.size() == 1) {
                v.number = digit_value(field[0]);
            } else {
                eng::push_warning(where + ": property \"" + property.name + "\": number field \"" +
                                  std::string(field) + "\" is not one or two digits, value kept");
            }
            return;
        case PropertyKind::BOOL:
            v.flag = field != "A";
            return;
        case PropertyKind::OTHER:
            return;
    }
}

std::string property_fields(const std::vector<EntityProperty>& properties, const EntityIDMap& map,
                            const std::string& where) {
    std::string out;
    for (const auto& p : properties) {
        // The comma is written even when the field is empty, which keeps later fields in place:
        // false, the int 5000 and true become ",A,,B".
        out += ',';
        out += property_field(p, map, where);
    }
    return out;
}

bool apply_property_fields(std::vector<EntityProperty>& properties, const std::vector<std::string>& fields,
                           const EntityIDMap& map, const std::string& where) {
    for (size_t i = 0; i < properties.size(); ++i) {
        // Properties read before the gap keep their new values; nothing is rolled back. Surplus
        // fields beyond the last property are ignored and the result is still true.
        if (i >= fields.size()) return false;
        apply_property_field(properties[i], fields[i], map, where);
    }
    return true;
}

}  // namespace kestrin
