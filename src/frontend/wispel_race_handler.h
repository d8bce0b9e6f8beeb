// The Wispel race. Only the results that the campaign save keeps are here so far; the race
// itself comes with its screens.
#pragma once

#include <array>
#include <string>

namespace kestrin {

class WispelRaceHandler {
public:
    // Per race level: "0" none beaten, "1" to "4" that many colours from White on, "5" all.
    static inline std::string cleared_wispel_levels = "00000000";
    // Best race time per race level in seconds; -1 means none.
    static inline std::array<double, 8> best_times{-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
};

}  // namespace kestrin
