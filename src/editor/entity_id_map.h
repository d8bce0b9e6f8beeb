// The entity id map: two-digit ids naming entity scenes and their spawn offsets, shipped as
// the packaged document "EntityIDMap.json" (an object of id -> [scene path, "x,y"]). Stored
// levels name entities only by these ids, so an id once given is never renumbered or reused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace kestrin {

// One entry of the map.
struct EntityIDEntry {
    std::string id;              // two digits
    std::string scene;           // packaged path of the entity scene
    eng::Vector2i offset{0, 8};  // spawn offset in pixels from the cell's centre
    bool operator==(const EntityIDEntry& o) const {
        return id == o.id && scene == o.scene && offset == o.offset;
    }
};

// A palette entry as the map update sees it: an entity entry with a scene.
struct PaletteEntity {
    std::string scene;
    eng::Vector2i offset{0, 8};
};

// The map itself, in document order.
class EntityIDMap {
public:
    // Reads a map document. Entries whose id is not two digits of the alphabet, whose value is
    // not [text, "x,y"], or whose id repeats are skipped with a warning naming `where`; a text
    // that is not a JSON object gives an empty map and a warning.
    static EntityIDMap parse(std::string_view json_text, const std::string& where);
    // The map of the packaged tree (MAP_PATH); empty with a warning when missing.
    static EntityIDMap load_packaged();

    // The id of the first entry, in document order, whose scene is `scene` (named with or
    // without its file extension); "" when none.
    std::string get_map_id(std::string_view scene) const;
    // The entry of an id, or null.
    const EntityIDEntry* find(std::string_view id) const;
    bool has(std::string_view id) const { return find(id) != nullptr; }
    const std::vector<EntityIDEntry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Adds an entry (replacing the value of an existing id).
    void set(const std::string& id, const std::string& scene, eng::Vector2i offset);
    void clear() { entries_.clear(); }
    // The development update from the palette: entry k (from 0) takes id k when that id is
    // free; when id k is taken by another value, the entry gets a new id (the map's size, or
    // the next unused id after it) unless its value is already in the map.
    void update_from_palette(const std::vector<PaletteEntity>& palette);

    // The map as a JSON object in document order (tab-indented text for the packaged file).
    std::string to_json() const;

private:
    std::vector<EntityIDEntry> entries_;
};

// A scene's packaged name as the map stores it: without "res://" and without the ".scene.json"
// of its file ("Scenes/Prefabs/Entities/Player").
std::string packaged_scene_name(std::string_view path);

// "x,y" for an offset, as the map stores it ("0,8" for the default).
std::string offset_text(eng::Vector2i offset);
// Parses "x,y" (two integers, optional spaces); nullopt otherwise.
std::optional<eng::Vector2i> parse_offset_text(std::string_view text);

// The editor scene's owner of the map. The map is class-level: the saver and the editor's
// paste read it through map().
class EntityIDMapper : public eng::Node {
    ENG_CLASS(EntityIDMapper, eng::Node)

public:
    // Packaged path of the map document.
    static constexpr const char* MAP_PATH = "EntityIDMap.json";

    static void bind(eng::ClassBuilder<EntityIDMapper>& b);
    // Reads the class-level map from MAP_PATH.
    void _ready() override;

    // The class-level map (empty until a mapper became ready or set_map was called).
    static const EntityIDMap& map();
    static void set_map(EntityIDMap map);
    // The first id whose scene is `scene`, "" when none.
    static std::string get_map_id(std::string_view scene) { return map().get_map_id(scene); }
    // The map value for a palette entry: [scene path, offset text].
    static eng::Array get_selector_info_arr(const PaletteEntity& entry);

    // Development operations: reread the map, update it from the palette and write it to
    // `path` as tab-indented JSON; clear_map empties it and writes it. False (with a warning)
    // when the file cannot be written.
    static bool update_map(const std::vector<PaletteEntity>& palette, const std::string& path);
    static bool clear_map(const std::string& path);

    bool auto_update = true;
};

}  // namespace kestrin
