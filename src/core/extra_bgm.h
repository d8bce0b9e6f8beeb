// ExtraBGM: an alternative level track behind the "extra_bgm" audio setting. When it becomes
// ready with the setting at 1, it gives its owner (the level at the root of its scene) the
// music document `extra_track`.
#pragma once

#include <string>

#include "engine/core/node.h"

namespace kestrin {

class ExtraBGM : public eng::Node {
    ENG_CLASS(ExtraBGM, eng::Node)
public:
    static void bind(eng::ClassBuilder<ExtraBGM>& b);
    // Packaged path of a music description document ("" for none).
    std::string extra_track;

    void _ready() override;
};

}  // namespace kestrin
