// The two roots every file of the game lives under: the packaged tree (read-only: data/ and
// the build's generated assets) and the user folder. Game code names packaged files by their
// packaged path ("Assets/Sprites/UI/Font.fnt") and user files by a path relative to the user
// folder ("saves/KTR1.sav").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::fs {

// The packaged roots, searched in order; the first that holds a file supplies it.
void set_packaged_roots(std::vector<std::string> roots);
const std::vector<std::string>& packaged_roots();
// Absolute path of a packaged file, or "" when no root holds it. Paths that leave the tree
// ("..", absolute) are refused.
std::string find_packaged(const std::string& packaged_path);
bool packaged_exists(const std::string& packaged_path);
std::optional<std::string> read_packaged(const std::string& packaged_path);

// The user folder (created on demand by the callers that write into it).
void set_user_dir(const std::string& dir);
const std::string& user_dir();
// Absolute path of a file in the user folder.
std::string user_path(const std::string& relative);

// Plain file system helpers on absolute paths.
std::optional<std::string> read_file(const std::string& path);
// At most the first max_bytes bytes of a file (all of a shorter file); nullopt when unreadable.
std::optional<std::string> read_file_head(const std::string& path, size_t max_bytes);
bool file_exists(const std::string& path);
bool dir_exists(const std::string& path);

// --- Finding the roots at start-up ---

// Folder of the running binary (from /proc/self/exe), "" when unknown.
std::string executable_dir();
// The packaged roots of a run: with data_dir given, that folder alone (plus its sibling "gen"
// when present); otherwise the first "data" folder found next to the binary or up to three
// folders above it, followed by the first "gen" folder (the build's generated assets) found
// next to the binary or up to two folders above it.
std::vector<std::string> default_packaged_roots(const std::string& data_dir = "");
// $XDG_DATA_HOME/kestrin when XDG_DATA_HOME is set and absolute, else ~/.local/share/kestrin.
std::string default_user_dir();

// --- Listing ---

struct DirEntry {
    std::string name;  // file or folder name, no path
    bool is_dir = false;
    bool operator==(const DirEntry& o) const { return name == o.name && is_dir == o.is_dir; }
};
// Entries of a folder sorted by name (byte order), so results never depend on the file
// system's own order. Empty when the folder does not exist or cannot be read.
std::vector<DirEntry> list_dir(const std::string& path);
// Names of the regular files (or of the folders) of a folder, sorted by name.
std::vector<std::string> list_files(const std::string& path);
std::vector<std::string> list_dirs(const std::string& path);
// Entries of a packaged folder over every root (a name held by several roots appears once,
// from the first root), sorted by name. Paths that leave the tree give nothing.
std::vector<DirEntry> list_packaged(const std::string& packaged_dir);

// --- Changing files ---

// Creates a folder and its missing parents (mkdir -p). True when the folder exists afterwards.
bool make_dirs(const std::string& path);
// True when anything (file, folder, link) exists at path.
bool exists(const std::string& path);
// Deletes one file or empty folder. True when nothing is left at path.
bool remove_file(const std::string& path);
// Deletes a file or a whole folder tree. True when nothing is left at path.
bool remove_all(const std::string& path);
// Renames (moves) within one file system. False on failure (target replaced when a file).
bool rename_path(const std::string& from, const std::string& to, std::string* error = nullptr);
// Copies one file, replacing the target atomically. False (and error) on failure.
bool copy_file(const std::string& from, const std::string& to, std::string* error = nullptr);
// Copies a folder tree into `to` (created when missing); same-named files are replaced.
bool copy_dir(const std::string& from, const std::string& to, std::string* error = nullptr);
// Writes a whole file atomically: the bytes go to a temporary file in the same folder, which
// is flushed and then renamed over the target. On failure the old file is left intact, no
// temporary file remains and error (when given) names the file and the system's reason.
bool write_file_atomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// --- User files (paths relative to the user folder; ".." and absolute paths refused) ---

// Absolute path of a user file, or "" when the relative path would leave the user folder.
std::string safe_user_path(const std::string& relative);
std::optional<std::string> read_user_file(const std::string& relative);
// Atomic write of a user file; missing parent folders are created first.
bool write_user_file(const std::string& relative, std::string_view bytes, std::string* error = nullptr);

// Joins folder and a relative path, or "" when the relative path is absolute or climbs out
// with "..". Used for every path that comes from outside (pack files, archives, levels).
std::string join_inside(const std::string& folder, const std::string& relative);

}  // namespace eng::fs
