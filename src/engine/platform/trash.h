// Moving files and folders to the desktop's trash (freedesktop.org layout).
#pragma once

#include <string>

namespace eng::os {

struct TrashResult {
    bool ok = false;
    bool used_fallback = false;  // true when the item was renamed aside instead of trashed
    std::string new_path;        // where the item is now
    std::string error;           // why trashing failed (also set when the fallback was used)
};

// Folder of the user's trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string trash_dir();
// Moves a file or folder into <trash>/files/<name> with <trash>/info/<name>.trashinfo
// (original path and deletion date), choosing "name.2", "name.3"... when the name is taken.
// When that fails (no trash folder can be made, another file system), the item is renamed
// aside in its own folder to "<name>.trashed-<unix time>" instead.
TrashResult move_to_trash(const std::string& path);

}  // namespace eng::os
