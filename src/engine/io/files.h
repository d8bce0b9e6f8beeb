// The two roots every file of the game lives under: the packaged tree (read-only: data/ and
// the build's generated assets) and the user folder. Game code names packaged files by their
// packaged path ("Assets/Sprites/UI/Font.fnt") and user files by a path relative to the user
// folder ("saves/KTR1.sav").
#pragma once

#include <optional>
#include <string>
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
bool file_exists(const std::string& path);
bool dir_exists(const std::string& path);

}  // namespace eng::fs
