// MusicSetter: picks a level's music by campaign and world. As it enters the tree it sets the
// current level's music document from MUSIC; a campaign and world the table lacks leave the
// music as the scene gave it.
#pragma once

#include <string>

#include "engine/core/node.h"

namespace kestrin {

class MusicSetter : public eng::Node {
    ENG_CLASS(MusicSetter, eng::Node)
public:
    // The music document of a campaign's world, or "" when the table has none.
    static std::string MUSIC(const std::string& campaign, int world);

    void _enter_tree() override;
};

}  // namespace kestrin
