// Combo scoring of the fourth campaign. Only the ranks that the campaign save keeps are here
// so far; the scoring comes with its levels.
#pragma once

#include <string>

namespace kestrin {

class DiscoLevel {
public:
    // Best rank letter per level at (world - 1) * 4 + (level - 1); "Z" means none.
    static inline std::string level_ranks = std::string(32, 'Z');
};

}  // namespace kestrin
