// Keys. Only the class-level count that the run resets is here so far.
#pragma once

namespace kestrin {

class KeyItem {
public:
    static inline int total_collected = 0;
};

}  // namespace kestrin
