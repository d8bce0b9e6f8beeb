/*
 * Translates packaged and custom-character paths into pack folders and answers questions about
 * paths by their text or by a file test. mirror_path computes the candidate, resource_pack_path
 * keeps it if the file exists, and pure_resource_path and pack_holding repeat that over the
 * enabled list. Nothing is cached here, so a newly added pack file counts at the next call.
 */
#include "assets/pack_paths.h"

#include <algorithm>
#include <cctype>

#include "core/global.h"
#include "core/settings.h"
#include "engine/io/files.h"

namespace kestrin::packs {

namespace fs = eng::fs;

namespace {
constexpr const char* ASSETS_PREFIX = "Assets/";
constexpr const char* CHARACTERS_IN_PACK = "Sprites/Players/CustomCharacters/";

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

std::vector<std::string> enabled_packs() {
    eng::Variant list = Settings::get_value("visuals", "resource_packs", eng::Array{Global::ROM_PACK_NAME});
    std::vector<std::string> out;
    for (const auto& v : list.as_array())
        if (v.is(eng::VariantType::STRING)) out.push_back(v.as_string());
    return out;
}

std::string pack_folder(const std::string& pack) {
    if (pack.empty()) return "";
    // join_inside answers "" for a name such as "../x", and mirror_path then gives up on that
    // pack.
    return fs::join_inside(fs::user_path("resource_packs"), pack);
}

std::string mirror_path(const std::string& path, const std::string& pack) {
    std::string folder = pack_folder(pack);
    if (folder.empty()) return "";
    if (starts_with(path, ASSETS_PREFIX))
        return fs::join_inside(folder, path.substr(std::char_traits<char>::length(ASSETS_PREFIX)));
    // The closing slash keeps a neighbour such as "custom_characters_old" from matching.
    std::string characters = fs::user_path("custom_characters") + "/";
    if (starts_with(path, characters))
        return fs::join_inside(folder, CHARACTERS_IN_PACK + path.substr(characters.size()));
    // A path that already lies in a pack ends here, which pure_resource_path relies on.
    return "";
}

std::string resource_pack_path(const std::string& path, const std::string& pack) {
    std::string candidate = mirror_path(path, pack);
    // An unchanged path is the sign for "not in this pack"; pack_holding tests for it.
    return !candidate.empty() && fs::file_exists(candidate) ? candidate : path;
}

std::string pure_resource_path(const std::string& path) {
    // Once a pack supplied the file the path lies in the pack and later packs cannot mirror it,
    // so the first pack of the list that holds the file wins.
    std::string out = path;
    for (const auto& pack : enabled_packs()) out = resource_pack_path(out, pack);
    return out;
}

std::string pack_holding(const std::string& path) {
    for (const auto& pack : enabled_packs())
        if (resource_pack_path(path, pack) != path) return pack;
    return "";
}

bool is_user_path(const std::string& path) {
    const std::string& dir = fs::user_dir();
    // With an empty user folder the prefix would be "/" and every absolute path would match.
    return !dir.empty() && starts_with(path, dir + "/");
}

std::string file_name_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dir_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string file_extension(const std::string& path) {
    // Cutting to the file name first keeps a dot in a folder from counting: "a.b/c" gives "",
    // "x/Song.MP3" gives "mp3".
    std::string name = file_name_of(path);
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return "";
    std::string ext = name.substr(dot + 1);
    // The unsigned char parameter matters: tolower is undefined for negative char values other
    // than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool exists(const std::string& path) {
    if (path.empty()) return false;
    return path[0] == '/' ? fs::file_exists(path) : fs::packaged_exists(path);
}

std::optional<std::string> read(const std::string& path) {
    if (path.empty()) return std::nullopt;
    if (path[0] != '/') return fs::read_packaged(path);
    if (!fs::file_exists(path)) return std::nullopt;
    // Read one byte past the cap so that an oversized file is refused rather than cut.
    auto bytes = fs::read_file_head(path, MAX_PACK_FILE_BYTES + 1);
    // A file of exactly the cap passes; packaged files returned above and are not capped.
    if (!bytes || bytes->size() > MAX_PACK_FILE_BYTES) return std::nullopt;
    return bytes;
}

}  // namespace kestrin::packs
