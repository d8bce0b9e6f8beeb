// Where resource packs live and how a packaged or custom-character path mirrors into one.
// A pack is <user folder>/resource_packs/<pack>; its files mirror the packaged folder "Assets"
// (Assets/Sprites/X.png is <pack>/Sprites/X.png), and a custom character's file
// <user folder>/custom_characters/<folder>/<file> is <pack>/Sprites/Players/CustomCharacters/<folder>/<file>.
// Paths in the game are either packaged ("Assets/...") or absolute paths in the user folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrin::packs {

// Largest pack file read whole (documents, pictures, sounds, fonts).
constexpr size_t MAX_PACK_FILE_BYTES = size_t(64) << 20;

// The enabled list in lookup order (settings visuals/resource_packs; only BaseAssets when the
// settings are not running). Entries that are not text are skipped.
std::vector<std::string> enabled_packs();
// <user folder>/resource_packs/<pack>, or "" for a name that is empty or would leave that folder.
std::string pack_folder(const std::string& pack);
// The path's mirror inside the pack (no existence test), or "" when the path is neither under
// "Assets/" nor a custom character's file, or when it would leave the pack folder.
std::string mirror_path(const std::string& path, const std::string& pack);
// The mirrored file when the pack holds it, else path unchanged.
std::string resource_pack_path(const std::string& path, const std::string& pack);
// The first enabled pack's mirrored file that exists, else path unchanged.
std::string pure_resource_path(const std::string& path);
// The first enabled pack that holds the path's mirror, or "" when none does.
std::string pack_holding(const std::string& path);

// Whether the path is a file in the user folder (a pack or custom-character file).
bool is_user_path(const std::string& path);
// The text after the last "." of the path's file name, lower-cased; "" when the name has none.
std::string file_extension(const std::string& path);
// The folder part of a path ("" for a bare name) and its file name.
std::string dir_of(const std::string& path);
std::string file_name_of(const std::string& path);
// Whether a file exists at the path (packaged or user).
bool exists(const std::string& path);
// The bytes of a packaged or user file (user files at most MAX_PACK_FILE_BYTES), or nullopt.
std::optional<std::string> read(const std::string& path);

}  // namespace kestrin::packs
