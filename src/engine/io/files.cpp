/*
 * Finds, reads, lists and writes files under the packaged roots and the user folder, whose
 * locations are kept as process-wide state. Until set_packaged_roots and set_user_dir have been
 * called, packaged lookups find nothing and user file calls are refused. Packaged names are
 * resolved by find_packaged, which tries the roots in order, while user names pass through
 * safe_user_path and join_inside; both routes share one check on relative paths. Copies and user
 * file writes end in write_file_atomic, which replaces a target by renaming a finished temporary
 * file over it. File system errors come back as return values: nullopt, an empty string or list,
 * or false with an optional message.
 */
#include "engine/io/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace eng::fs {

namespace stdfs = std::filesystem;

namespace {
// A function-local static is built on the first call, so code that runs during static
// initialisation can already use the list.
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
    // Whole components are compared, so "a..b/c" passes, while "a/../b" is refused although it
    // would end up inside the root.
    for (const auto& part : stdfs::path(p))
        if (part == "..") return false;
    return true;
}
}  // namespace

void set_packaged_roots(std::vector<std::string> r) {
    roots() = std::move(r);
}
// The reference is to the live list: a later set_packaged_roots changes what its holder sees and
// invalidates iterators into it.
const std::vector<std::string>& packaged_roots() {
    return roots();
}

std::string find_packaged(const std::string& packaged_path) {
    std::string p = packaged_path;
    if (p.rfind("res://", 0) == 0) p = p.substr(6);
    if (!safe_relative(p)) return "";
    for (const auto& root : roots()) {
        stdfs::path full = stdfs::path(root) / p;
        std::error_code ec;
        // With an error_code a missing file is simply false, so the search goes on to the next
        // root. A folder of the same name is passed over too.
        if (stdfs::is_regular_file(full, ec)) return full.string();
    }
    return "";
}

bool packaged_exists(const std::string& packaged_path) {
    return !find_packaged(packaged_path).empty();
}

std::optional<std::string> read_packaged(const std::string& packaged_path) {
    std::string full = find_packaged(packaged_path);
    if (full.empty()) return std::nullopt;
    return read_file(full);
}

void set_user_dir(const std::string& dir) {
    // Kept absolute: pack lookups tell user files from packaged ones by this prefix, and a
    // relative one would never match the absolute paths they build.
    if (dir.empty()) {
        // With no user folder, safe_user_path returns "" and user reads and writes are refused.
        user_root().clear();
        return;
    }
    std::error_code ec;
    stdfs::path full = stdfs::absolute(dir, ec);
    if (ec) full = dir;
    // Normalising is textual and may leave a trailing slash, which the loop strips:
    // "/home/a/../b/" becomes "/home/b/" and then "/home/b". The size test keeps a bare "/"
    // intact.
    std::string text = full.lexically_normal().generic_string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    user_root() = text;
}
const std::string& user_dir() {
    return user_root();
}
// Joins without checking: an absolute argument would replace the user folder altogether.
// safe_user_path is the variant that refuses such paths.
std::string user_path(const std::string& relative) {
    return (stdfs::path(user_root()) / relative).string();
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    // An empty file gives an empty string, not nullopt, so callers can tell it from one that could
    // not be opened.
    return ss.str();
}

std::optional<std::string> read_file_head(const std::string& path, size_t max_bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::error_code ec;
    uintmax_t size = stdfs::file_size(path, ec);
    // Never allocate more than the file holds, whatever the caller's limit.
    std::string out(ec ? std::min<size_t>(max_bytes, 1 << 20) : size_t(std::min<uintmax_t>(max_bytes, size)),
                    '\0');
    in.read(out.data(), std::streamsize(max_bytes));
    // Meeting the end of the file sets eofbit and failbit but not badbit, so a file shorter than
    // max_bytes still counts as read.
    if (in.bad()) return std::nullopt;
    out.resize(size_t(in.gcount()));
    return out;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return stdfs::is_regular_file(path, ec);
}

bool dir_exists(const std::string& path) {
    std::error_code ec;
    return stdfs::is_directory(path, ec);
}

std::string executable_dir() {
    std::error_code ec;
    stdfs::path exe = stdfs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    return exe.parent_path().string();
}

std::vector<std::string> default_packaged_roots(const std::string& data_dir) {
    std::vector<std::string> out;
    if (!data_dir.empty()) {
        out.push_back(data_dir);
        // For "/g/data" the sibling is "/g/gen". The given folder itself is added without a test
        // that it exists.
        stdfs::path gen = stdfs::path(data_dir).parent_path() / "gen";
        if (dir_exists(gen.string())) out.push_back(gen.string());
        return out;
    }
    std::string exe = executable_dir();
    if (exe.empty()) return out;
    // Installed layouts keep data/ beside the binary; build trees have it some levels up.
    stdfs::path dir = exe;
    // Four folders are tried. For a binary in /b/src/app these are /b/src/app/data, /b/src/data,
    // /b/data and /data.
    for (int up = 0; up <= 3 && !dir.empty(); ++up) {
        stdfs::path candidate = dir / "data";
        if (dir_exists(candidate.string())) {
            out.push_back(candidate.string());
            break;
        }
        // The parent of "/" is "/" itself, so this ends the climb at the top instead of testing
        // the same folder again.
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    // The build writes generated assets into <build>/gen; the binary lies in <build>/src/app.
    dir = exe;
    for (int up = 0; up <= 2 && !dir.empty(); ++up) {
        stdfs::path gen = dir / "gen";
        if (dir_exists(gen.string())) {
            // Added after data, so a file present in both trees is taken from data by
            // find_packaged.
            out.push_back(gen.string());
            break;
        }
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return out;
}

std::string default_user_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (stdfs::path(xdg) / "kestrin").string();
    const char* home = std::getenv("HOME");
    // Without HOME the result is relative to the current folder; set_user_dir turns it into an
    // absolute path.
    std::string base = (home && home[0]) ? home : ".";
    return (stdfs::path(base) / ".local" / "share" / "kestrin").string();
}

std::vector<DirEntry> list_dir(const std::string& path) {
    std::vector<DirEntry> out;
    std::error_code ec;
    stdfs::directory_iterator it(path, ec), end;
    if (ec) return out;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        // A separate code keeps a failed query on one entry from ending the loop; that entry is
        // just listed as not being a folder. Links are followed, so a link to a folder has is_dir
        // set.
        std::error_code ec2;
        out.push_back({it->path().filename().string(), it->is_directory(ec2)});
    }
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

std::vector<std::string> list_files(const std::string& path) {
    std::vector<std::string> out;
    // Not being a folder is not enough: sockets, pipes and dangling links are filtered out by
    // file_exists.
    for (auto& e : list_dir(path))
        if (!e.is_dir && file_exists((stdfs::path(path) / e.name).string())) out.push_back(e.name);
    return out;
}

std::vector<std::string> list_dirs(const std::string& path) {
    std::vector<std::string> out;
    for (auto& e : list_dir(path))
        if (e.is_dir) out.push_back(e.name);
    return out;
}

std::vector<DirEntry> list_packaged(const std::string& packaged_dir) {
    std::string p = packaged_dir;
    if (p.rfind("res://", 0) == 0) p = p.substr(6);
    if (!p.empty() && !safe_relative(p)) return {};
    std::vector<DirEntry> out;
    std::set<std::string> seen;
    for (const auto& root : roots()) {
        for (auto& e : list_dir((stdfs::path(root) / p).string()))
            if (seen.insert(e.name).second) out.push_back(e);
    }
    // Each root's list arrives sorted, but joined end to end they are not.
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

bool make_dirs(const std::string& path) {
    std::error_code ec;
    stdfs::create_directories(path, ec);
    // create_directories returns false when the folder was already there, so the outcome is judged
    // by what exists now.
    return dir_exists(path);
}

bool exists(const std::string& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link still counts as existing.
    // remove_file and remove_all rely on this, and report success for a path that was never there.
    return stdfs::exists(stdfs::symlink_status(path, ec));
}

bool remove_file(const std::string& path) {
    std::error_code ec;
    stdfs::remove(path, ec);
    return !exists(path);
}

bool remove_all(const std::string& path) {
    std::error_code ec;
    stdfs::remove_all(path, ec);
    return !exists(path);
}

bool rename_path(const std::string& from, const std::string& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (error) *error = "cannot move " + from + " to " + to + ": " + std::strerror(errno);
    return false;
}

namespace {
// A name in the same folder as the target, unique within this process.
std::string temp_name_for(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    // Sharing the target's folder keeps both names on one file system, which rename needs. In
    // process 812, "a.sav" gives "a.sav.tmp-812-0", and the next call ends in "-1".
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// One write may accept only part of the data: if 4096 of 10000 bytes go through, the next round
// offers the remaining 5904. On false, errno holds the reason.
bool write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // A zero return sets no errno, so one is supplied for the caller's message; going
            // round again could loop forever.
            errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}
}  // namespace

bool write_file_atomic(const std::string& path, std::string_view bytes, std::string* error) {
    // The error number is passed in because unlink may overwrite errno. An empty tmp means no
    // temporary file was created.
    auto fail = [&](const std::string& what, int err, const std::string& tmp) {
        if (!tmp.empty()) ::unlink(tmp.c_str());
        if (error) *error = "cannot write " + path + ": " + what + ": " + std::strerror(err);
        return false;
    };
    std::string tmp = temp_name_for(path);
    // O_EXCL makes the open fail if the name is already taken. The target gets this new file's
    // mode, 0644 less the umask, not the mode of the file it replaces.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("create temporary file", errno, "");
    if (!write_all(fd, bytes)) {
        int err = errno;
        ::close(fd);
        return fail("write", err, tmp);
    }
    // Flushing comes before the rename, so the target's name is not handed to data the disk has
    // yet to receive.
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        return fail("flush", err, tmp);
    }
    // close can report a late write error, so it is checked before the old file is given up.
    if (::close(fd) != 0) return fail("close", errno, tmp);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("rename", errno, tmp);
    return true;
}

bool copy_file(const std::string& from, const std::string& to, std::string* error) {
    auto bytes = read_file(from);
    if (!bytes) {
        if (error) *error = "cannot read " + from;
        return false;
    }
    // The whole file is held in memory, and only its bytes are copied, not its permissions.
    return write_file_atomic(to, *bytes, error);
}

bool copy_dir(const std::string& from, const std::string& to, std::string* error) {
    if (!dir_exists(from)) {
        if (error) *error = "not a folder: " + from;
        return false;
    }
    if (!make_dirs(to)) {
        if (error) *error = "cannot create folder " + to;
        return false;
    }
    for (const auto& e : list_dir(from)) {
        std::string src = (stdfs::path(from) / e.name).string();
        std::string dst = (stdfs::path(to) / e.name).string();
        bool ok = e.is_dir ? copy_dir(src, dst, error) : copy_file(src, dst, error);
        // Stops at the first failure; what was copied before it stays in the target.
        if (!ok) return false;
    }
    return true;
}

std::string join_inside(const std::string& folder, const std::string& relative) {
    if (!safe_relative(relative)) return "";
    return (stdfs::path(folder) / relative).string();
}

std::string safe_user_path(const std::string& relative) {
    // Without this test the join would yield a bare relative path, resolved against the current
    // folder.
    if (user_root().empty()) return "";
    return join_inside(user_root(), relative);
}

std::optional<std::string> read_user_file(const std::string& relative) {
    std::string full = safe_user_path(relative);
    if (full.empty()) return std::nullopt;
    return read_file(full);
}

bool write_user_file(const std::string& relative, std::string_view bytes, std::string* error) {
    std::string full = safe_user_path(relative);
    if (full.empty()) {
        if (error) *error = "user file path leaves the user folder or no user folder is set: " + relative;
        return false;
    }
    // The temporary file is created beside the target, so for "saves/a.sav" the "saves" folder
    // must exist before the write begins.
    std::string parent = stdfs::path(full).parent_path().string();
    if (!parent.empty() && !make_dirs(parent)) {
        if (error) *error = "cannot create folder " + parent;
        return false;
    }
    return write_file_atomic(full, bytes, error);
}

}  // namespace eng::fs
