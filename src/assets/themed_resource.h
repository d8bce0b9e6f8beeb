// Data resources that hold one resource per level theme, per campaign, or per time of day.
// Scenes fill their fields; ResourceSetter picks the field for the current run state.
#pragma once

#include <array>
#include <string>

#include "engine/core/object.h"

namespace kestrin {

// One optional resource per level theme (16 fields, in this order).
class ThemedResource : public eng::Resource {
    ENG_CLASS(ThemedResource, eng::Resource)
public:
    static constexpr std::array<const char*, 16> FIELDS = {
        "Overworld", "Underground", "Desert",  "Snow",     "Jungle", "Underwater", "Beach",      "Garden",
        "Mountain",  "Autumn",      "Skyland", "Pipeland", "Space",  "Volcano",    "GhostHouse", "Castle"};
    static void bind(eng::ClassBuilder<ThemedResource>& b);
    std::array<eng::Ref<eng::Resource>, FIELDS.size()> values;
    // The field of that name (null when unset or not a field).
    eng::Ref<eng::Resource> get_field(const std::string& name) const;
    void set_field(const std::string& name, eng::Ref<eng::Resource> value);
    // Accessors of one slot, registered as the property of that field's name.
    template <size_t I>
    eng::Ref<eng::Resource> get_slot() const {
        return values[I];
    }
    template <size_t I>
    void set_slot(eng::Ref<eng::Resource> v) {
        values[I] = std::move(v);
    }
};

// One optional resource per campaign id: KTR1, KTRVX, KTRQ, KTRNOX.
class CampaignResource : public eng::Resource {
    ENG_CLASS(CampaignResource, eng::Resource)
public:
    static constexpr std::array<const char*, 4> FIELDS = {"KTR1", "KTRVX", "KTRQ", "KTRNOX"};
    static void bind(eng::ClassBuilder<CampaignResource>& b);
    std::array<eng::Ref<eng::Resource>, FIELDS.size()> values;
    eng::Ref<eng::Resource> get_field(const std::string& name) const;
    void set_field(const std::string& name, eng::Ref<eng::Resource> value);
    // Accessors of one slot, registered as the property of that field's name.
    template <size_t I>
    eng::Ref<eng::Resource> get_slot() const {
        return values[I];
    }
    template <size_t I>
    void set_slot(eng::Ref<eng::Resource> v) {
        values[I] = std::move(v);
    }
};

// Day and Night variants (read by the authoring converter).
class TimedResource : public eng::Resource {
    ENG_CLASS(TimedResource, eng::Resource)
public:
    static constexpr std::array<const char*, 2> FIELDS = {"Day", "Night"};
    static void bind(eng::ClassBuilder<TimedResource>& b);
    std::array<eng::Ref<eng::Resource>, FIELDS.size()> values;
    eng::Ref<eng::Resource> get_field(const std::string& name) const;
    void set_field(const std::string& name, eng::Ref<eng::Resource> value);
    // Accessors of one slot, registered as the property of that field's name.
    template <size_t I>
    eng::Ref<eng::Resource> get_slot() const {
        return values[I];
    }
    template <size_t I>
    void set_slot(eng::Ref<eng::Resource> v) {
        values[I] = std::move(v);
    }
};

}  // namespace kestrin
