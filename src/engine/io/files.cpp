#include "engine/io/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace eng::fs {

namespace stdfs = std::filesystem;

namespace {
std::vector<std::string>& roots() {
    static std::vector<std::string> r;
    return r;
}
std::string& user_root() {
    static std::string u;
    return u;
}
// A packaged path must stay inside its root: no absolute paths, no "..".
bool safe_relative(const std::string& p) {
    if (p.empty() || p[0] == '/' || p[0] == '\\') return false;
    for (const auto& part : stdfs::path(p))
        if (part == "..") return false;
    return true;
}
}  // namespace

void set_packaged_roots(std::vector<std::string> r) { roots() = std::move(r); }
const std::vector<std::string>& packaged_roots() { return roots(); }

std::string find_packaged(const std::string& packaged_path) {
    std::string p = packaged_path;
    if (p.rfind("res://", 0) == 0) p = p.substr(6);
    if (!safe_relative(p)) return "";
    for (const auto& root : roots()) {
        stdfs::path full = stdfs::path(root) / p;
        std::error_code ec;
        if (stdfs::is_regular_file(full, ec)) return full.string();
    }
    return "";
}

bool packaged_exists(const std::string& packaged_path) { return !find_packaged(packaged_path).empty(); }

std::optional<std::string> read_packaged(const std::string& packaged_path) {
    std::string full = find_packaged(packaged_path);
    if (full.empty()) return std::nullopt;
    return read_file(full);
}

void set_user_dir(const std::string& dir) { user_root() = dir; }
const std::string& user_dir() { return user_root(); }
std::string user_path(const std::string& relative) { return (stdfs::path(user_root()) / relative).string(); }

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return stdfs::is_regular_file(path, ec);
}

bool dir_exists(const std::string& path) {
    std::error_code ec;
    return stdfs::is_directory(path, ec);
}

}  // namespace eng::fs
