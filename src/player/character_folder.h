// Where a character's files live and how its CharacterInfo.json and SFX.json are read. Built-in
// characters are packaged under Assets/Sprites/Players/<id>/; custom ones are the folders of
// <user folder>/custom_characters that hold a CharacterInfo.json, in name order, so a custom
// character's index is 4 plus its place among them (the order the carousel lists them in).
// Custom files are outside input: every read is capped, every value range-checked, and an id or
// a file name that would leave the character's folder is refused.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/resource_setter_new.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace kestrin {

// What CharacterInfo.json holds, with the defaults of a file that leaves a field out.
struct CharacterInfo {
    std::string name;
    eng::Dictionary physics;  // tunable name -> number
    eng::Vector2 small_hitbox_scale{1, 1};
    eng::Vector2 big_hitbox_scale{1, 1};
    double small_crouch_scale = 0.75;
    double big_crouch_scale = 0.5;
};

class CharacterFolder {
public:
    // Largest CharacterInfo.json / SFX.json read (a character's documents are a few lines).
    static constexpr size_t MAX_DOCUMENT_BYTES = 64 * 1024;
    // Most sound entries taken from one SFX.json.
    static constexpr size_t MAX_SFX_ENTRIES = 256;
    // Hitbox scales outside this range are refused (a zero or huge body breaks the physics).
    static constexpr double MIN_SCALE = 0.25, MAX_SCALE = 4.0;
    static constexpr int BUILT_IN_COUNT = 4;

    // The custom characters' ids: folders of custom_characters holding a CharacterInfo.json, sorted.
    static std::vector<std::string> custom_ids();
    // Every character id by index: the built-in four, then the custom ones.
    static std::vector<std::string> all_ids();
    // The id of a character index (0-3 built-in, 4 and up custom); the first built-in one when
    // the index names no character.
    static std::string id_for_index(int index);
    // As id_for_index, but "" for an index outside the table; the folder is read only for custom
    // characters.
    static std::string id_at(int index);
    // Whether a custom id is a plain folder name (no separators, not "." or "..", not empty).
    static bool valid_id(const std::string& id);
    // Path of one of the character's files: a packaged path for a built-in character, an
    // absolute path inside its custom folder otherwise; "" when id or file would leave the folder.
    static std::string file_path(const std::string& id, bool custom, const std::string& file);
    // The file through the packs (the first enabled pack holding its mirror), else itself.
    static std::string pack_path(const std::string& path);
    // Reads and checks a CharacterInfo.json; nullopt with error naming the file and the bad field.
    static std::optional<CharacterInfo> read_info(const std::string& path, std::string* error);
    // Checks an already-read CharacterInfo.json text (path only names it in errors).
    static std::optional<CharacterInfo> parse_info(const std::string& text, const std::string& path,
                                                   std::string* error);
    // The sound map of a character: sound name -> sound path, as the audio manager takes it. A
    // file the game has is the game's (unless the character is custom and has its own of that
    // name); else the character's own file when it exists; else the game's path. Missing or bad
    // SFX.json gives an empty map (bad entries are skipped with a warning in *error).
    static eng::Dictionary sfx_map(const std::string& id, bool custom, std::string* error);
    // Resolves one of the character's asset descriptions (a sprite set or the palette) with the
    // resolver in that mode, the resolvers' caches first cleared when the theme, time of day or
    // room changed as every resolver's update does; null when it does not resolve.
    static eng::Ref<eng::Resource> resolve(ResourceSetterNew& resolver, const std::string& path,
                                           ResourceSetterNew::ResourceMode mode);
};

}  // namespace kestrin
