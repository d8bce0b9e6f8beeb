// The base-pack generator. Only the flag start-up sets is here so far; the generator itself
// comes with the ROM pipeline's screens.
#pragma once

namespace kestrin {

class ResourceGenerator {
public:
    // The screen reports that it is updating the assets (a stale base pack was discarded).
    static inline bool updating = false;
};

}  // namespace kestrin
