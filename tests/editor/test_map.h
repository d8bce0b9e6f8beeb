// A small entity id map for the codec tests.
#pragma once

#include "editor/entity_id_map.h"

namespace kestrin::testing {

inline constexpr const char* kTestMapJson = R"({
    "AA": ["Scenes/Prefabs/Entities/Player", "0,8"],
    "AB": ["Scenes/Prefabs/Entities/Items/Coin", "0,8"],
    "AC": ["Scenes/Prefabs/Entities/Items/SuperMushroom", "0,8"],
    "AD": ["Scenes/Test/Block", "0,0"],
    "AE": ["Scenes/Test/Track", "-8,4"],
    "AF": ["Scenes/Prefabs/Entities/Items/Coin", "4,4"]
})";

inline EntityIDMap test_map() {
    return EntityIDMap::parse(kTestMapJson, "test map");
}

}  // namespace kestrin::testing
