// The level file: one JSON document with the level's "Info", its five sublevels ("Levels") and
// the game's "Version". These functions move one sublevel between the document and plain data
// (tiles as cells of five layers, entities as scene, tile position and property values), so the
// editor's saver and loader nodes only gather from and build into the live layers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/entity_id_map.h"
#include "editor/level_settings.h"
#include "editor/property_field.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace kestrin {

inline constexpr int kLevelLayerCount = 5;
inline constexpr int kSubLevelCount = 5;
// The player's scene: a record naming it moves the level's existing player.
inline constexpr std::string_view kPlayerScene = "Scenes/Prefabs/Entities/Player";
// Folder of the user folder that holds saved levels.
inline constexpr std::string_view kCustomLevelsDir = "custom_levels";
// Largest level file read; larger files are refused before parsing.
inline constexpr size_t kMaxLevelFileBytes = size_t(32) << 20;
// Most unpacked bytes one sublevel may take over all its chunks, and most records of each kind
// one chunk may hold (one per cell of its 32 columns and 64 storable rows).
inline constexpr size_t kMaxUnpackedSubLevel = size_t(16) << 20;
inline constexpr size_t kMaxRecordsPerChunk = 32 * 64;
// Most entities one sublevel loads; a shared level cannot make the game build an unbounded
// number of nodes. Far above what a level needs, far below what would stall loading.
inline constexpr size_t kMaxEntitiesPerSubLevel = 10000;

// Most members any object of a level file may have. The JSON reader finds keys by a linear
// search, so one object of a few hundred thousand keys would take minutes to read; no real
// layer comes near this many chunks (half a million columns).
inline constexpr size_t kMaxObjectMembers = 16384;

// The on-screen error for a record whose id the map lacks.
inline constexpr std::string_view kMissingEntityIdError =
    "MISSING ENTITY ID!!!! TEVAN FORGOT TO UPDATE THE MAP AGAIN :(";

struct LevelInfo {
    std::string name;
    std::string author;
    std::string description;
    int difficulty = 0;  // 0..4
    bool operator==(const LevelInfo&) const = default;
};

// One used cell of a tile layer.
struct LevelTile {
    int layer = 0;        // 0..4
    eng::Vector2i cell;   // column, row
    int source = 0;       // tile source id
    eng::Vector2i atlas;  // atlas coordinates
    int alternative = 0;  // flips and alternatives; never stored, read back as 0
    bool operator==(const LevelTile&) const = default;
};

// One placed entity, as the saver gathers it.
struct LevelEntity {
    int layer = 0;
    eng::Vector2i tile;                      // the entity's "tile_position" mark
    std::string scene;                       // packaged path of its scene
    std::vector<EntityProperty> properties;  // its exposer's properties in record order
};

// What a sublevel holds.
struct SubLevel {
    std::vector<LevelTile> tiles;
    std::vector<LevelEntity> entities;  // in child order per layer
    LevelData data;
    BackgroundSettings bg;
};

// One entity record read back, with what the map says of its id.
struct LoadedEntity {
    int layer = 0;
    eng::Vector2i tile;
    std::string id;
    std::string scene;
    eng::Vector2i offset{0, 8};
    bool is_player = false;           // move the existing player instead of making one
    std::vector<std::string> fields;  // property fields for the entity's exposer
    // Where the entity goes: tile × 16 + (8, 8) + offset.
    eng::Vector2 position() const;
};

struct LoadedSubLevel {
    bool saved = false;  // false: the element was {} (or unreadable); nothing else is set
    std::vector<LevelTile> tiles;
    std::vector<LoadedEntity> entities;
    LevelData data;                          // the settings given, with the Data string applied
    BackgroundSettings bg;                   // likewise with the BG string
    std::vector<std::string> screen_errors;  // errors the game shows on screen
};

// The document of a new level: "Info" {} and "Levels" five {}.
eng::Variant new_level_document();

// The sublevel object of plain data: "Layers" (five objects of chunk index -> {"Tiles",
// "Entities"}), "Data" and "BG". Tiles are written by layer, column, then row, so the
// document never depends on how a tile map orders its cells; source-6 tiles are left out;
// tiles and entities that cannot be stored are left out with a warning naming `where`. An
// entity whose scene has no id is written with an empty id (and a warning).
eng::Dictionary encode_sublevel(const SubLevel& sublevel, const EntityIDMap& map,
                                const std::string& where = "level");

// Puts the sublevel into element `sub_level_id` of "Levels" (made five elements long first),
// replaces "Info" with the four values in order and sets "Version". Changes `document` in place
// (a document that is not an object becomes a new one) and returns it.
eng::Variant& save_level(eng::Variant& document, int sub_level_id, const SubLevel& sublevel,
                         const LevelInfo& info, const std::string& version, const EntityIDMap& map,
                         const std::string& where = "level");

// Reads element `index` of "Levels". A never-saved ({}) element gives saved == false and
// leaves `data` and `bg` as given. Chunks with a bad key or that fail to unpack, and bad
// records, are skipped with a warning naming `where`; records whose id the map lacks add
// kMissingEntityIdError to screen_errors. A second entity at the cell of one already read on
// the same layer, and entities past kMaxEntitiesPerSubLevel, are refused with a warning (and
// the cap once on screen). Never throws or crashes on any document.
LoadedSubLevel load_sublevel(const eng::Variant& document, int index, const EntityIDMap& map,
                             const LevelData& data, const BackgroundSettings& bg,
                             const std::string& where = "level");

// The "Info" of a document; missing or wrong members read as empty (difficulty 0, held to 0..4).
LevelInfo read_level_info(const eng::Variant& document);

struct LevelFileParse {
    eng::Variant document;  // a JSON object
    std::string error;      // names the file and what is wrong
    bool ok() const { return error.empty(); }
};
// Parses a level file's text; anything but a JSON object, a text with an object of more than
// kMaxObjectMembers members (refused before parsing), or a document with a chunk outside the
// editing area (named in the error) is an error.
LevelFileParse parse_level_file(std::string_view text, const std::string& where);
// Reads and parses a level file; a file over kMaxLevelFileBytes is refused.
LevelFileParse read_level_file(const std::string& path);

// The document as a level file: compact JSON, keys in document order.
std::string level_file_text(const eng::Variant& document);
// The file name with '<', '>', ':', '?', '!' and '/' removed (and control bytes, which no
// file name needs).
std::string clean_level_file_name(std::string_view file_name);
// Writes the document to custom_levels/<cleaned name> in the user folder, atomically,
// replacing an older file, and prints "saved". False with `error` when the cleaned name is
// empty, "." or "..", or the file cannot be written.
bool write_level_file(const eng::Variant& document, std::string_view file_name, std::string* error = nullptr);

}  // namespace kestrin
