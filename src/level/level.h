// The level base. Only the class-level state that outlives a level scene is here so far; the
// level node itself comes with the level runtime.
#pragma once

#include <string>

#include "core/global.h"

namespace kestrin {

class Level {
public:
    // The next level to enter starts afresh / resets the clock.
    static inline bool first_load = true;
    static inline bool can_set_time = true;
    // Scene path that reloading restarts.
    static inline std::string start_level_path;
    // The coin-heaven hand-over.
    static inline bool in_vine_level = false;
    static inline std::string vine_return_level;
    static inline std::string vine_warp_level;

    // Scenes/Levels/<current campaign>/World<w>/<w>-<l> ("World-1/-1-1" for the minus world).
    static std::string get_scene_string(int world_num = 0, int level_num = 0) {
        std::string campaign = Global::get() ? Global::get()->current_campaign : "KTR1";
        std::string w = std::to_string(world_num), l = std::to_string(level_num);
        return "Scenes/Levels/" + campaign + "/World" + w + "/" + w + "-" + l;
    }
};

}  // namespace kestrin
