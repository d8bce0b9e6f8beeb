/*
 * Moves a file or folder into the desktop trash, or renames it aside in its own folder when that
 * fails. move_to_trash turns the path into a normalised absolute one and hands it to try_trash,
 * which reserves a name through the info file and then moves the item. Both fill the same
 * TrashResult, so a trashing error stays readable after a successful fallback.
 */
#include "engine/platform/trash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/io/files.h"
#include "engine/platform/os.h"

namespace eng::os {

namespace stdfs = std::filesystem;

// A relative XDG_DATA_HOME is ignored like an unset one; without a usable HOME the path starts at
// the working directory.
std::string trash_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (stdfs::path(xdg) / "Trash").string();
    const char* home = std::getenv("HOME");
    return (stdfs::path(home && home[0] ? home : ".") / ".local" / "share" / "Trash").string();
}

namespace {

// Percent-encodes a path as the trash info file wants it (bytes outside the unreserved set
// and '/').
std::string encode_path(const std::string& p) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep the hex index in 0..15 and isalnum defined: a space (0x20) becomes
    // "%20".
    for (unsigned char c : p) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string local_time_text() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// Tries "name", then "name.2" up to "name.9999"; r gets new_path on success and error on failure,
// while ok is left to the caller.
bool try_trash(const std::string& abs, TrashResult& r) {
    std::string base = trash_dir();
    std::string files = base + "/files", info = base + "/info";
    if (!fs::make_dirs(files) || !fs::make_dirs(info)) {
        r.error = "cannot create the trash folders in " + base;
        return false;
    }
    std::string name = stdfs::path(abs).filename().string();
    std::string body =
        "[Trash Info]\nPath=" + encode_path(abs) + "\nDeletionDate=" + local_time_text() + "\n";
    for (int n = 1; n < 10000; ++n) {
        std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        std::string info_path = info + "/" + candidate + ".trashinfo";
        // Creating the info file exclusively reserves the name, as the layout requires.
        int fd = ::open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            r.error = "cannot write " + info_path + ": " + std::strerror(errno);
            return false;
        }
        bool wrote = ::write(fd, body.data(), body.size()) == ssize_t(body.size());
        ::close(fd);
        std::string target = files + "/" + candidate;
        // The files folder may hold an item without an info file, and rename would replace a file
        // there, so the target is checked first. A taken name gives up its reservation and the
        // next number is tried.
        if (!wrote || fs::exists(target) || ::rename(abs.c_str(), target.c_str()) != 0) {
            int err = errno;
            ::unlink(info_path.c_str());
            if (wrote && fs::exists(target)) continue;
            r.error = "cannot move " + abs + " to the trash: " + std::strerror(err);
            return false;
        }
        r.new_path = target;
        return true;
    }
    r.error = "no free name in the trash for " + name;
    return false;
}

}  // namespace

TrashResult move_to_trash(const std::string& path) {
    TrashResult r;
    std::error_code ec;
    stdfs::path abs = stdfs::absolute(path, ec);
    if (ec || !fs::exists(abs.string())) {
        r.error = "nothing to move to the trash at " + path;
        return r;
    }
    // "dir/" would name an empty filename; normalise it away.
    abs = abs.lexically_normal();
    // "/a/dir/" has no filename part; its parent path is "/a/dir", which names the item.
    if (!abs.has_filename()) abs = abs.parent_path();
    if (try_trash(abs.string(), r)) {
        r.ok = true;
        return r;
    }
    std::string trash_error = r.error;
    // The new name is in the same folder, so this rename does not cross file systems as the move
    // to the trash can.
    std::string aside = abs.string() + ".trashed-" + std::to_string(uint64_t(get_unix_time()));
    for (int n = 2; fs::exists(aside) && n < 1000; ++n)
        aside =
            abs.string() + ".trashed-" + std::to_string(uint64_t(get_unix_time())) + "-" + std::to_string(n);
    if (::rename(abs.c_str(), aside.c_str()) == 0) {
        r.ok = true;
        r.used_fallback = true;
        r.new_path = aside;
        r.error = trash_error;
        return r;
    }
    r.error = trash_error + "; renaming aside failed too: " + std::strerror(errno);
    return r;
}

}  // namespace eng::os
