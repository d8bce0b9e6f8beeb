// Entity schemas and helpers shared by the level document tests and the fuzz test.
#pragma once

#include <string>
#include <vector>

#include "editor/level_document.h"
#include "editor/packed_string.h"

namespace kestrin::testing {

inline constexpr const char* kBlock = "Scenes/Test/Block";
inline constexpr const char* kTrack = "Scenes/Test/Track";
inline constexpr const char* kCoin = "Scenes/Prefabs/Entities/Items/Coin";
inline constexpr const char* kMushroom = "Scenes/Prefabs/Entities/Items/SuperMushroom";

// The exposer properties an entity scene starts with (its defaults).
inline std::vector<EntityProperty> schema(const std::string& scene) {
    using V = PropertyValue;
    if (scene == kBlock)
        return {{"item", V::none()},
                {"label", V::of_text("")},
                {"count", V::integer(1)},
                {"hidden", V::boolean(false)},
                {"tint", V::of_other(eng::Color(1, 1, 1, 1))}};
    if (scene == kTrack) return {{"path", V::track_path({})}, {"open", V::boolean(false)}};
    return {};
}

// What an editor holds after building a loaded sublevel: tiles as read, and each entity made
// from its scene with its record's fields applied.
inline SubLevel rebuild(const LoadedSubLevel& loaded, const EntityIDMap& map) {
    SubLevel s;
    s.tiles = loaded.tiles;
    for (const auto& e : loaded.entities) {
        LevelEntity le{e.layer, e.tile, e.scene, schema(e.scene)};
        apply_property_fields(le.properties, e.fields, map, e.scene);
        s.entities.push_back(std::move(le));
    }
    s.data = loaded.data;
    s.bg = loaded.bg;
    return s;
}

// The unpacked run of one member of a chunk ("" when absent).
inline std::string chunk_run(const eng::Variant& sublevel, int layer, const std::string& key,
                             const char* member) {
    const eng::Variant& chunk =
        sublevel.as_dictionary().get("Layers").as_array()[size_t(layer)].as_dictionary().get(key);
    return decompress_string(chunk.as_dictionary().get(member).as_string()).bytes;
}

}  // namespace kestrin::testing
