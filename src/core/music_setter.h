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

// Sets a level's "music" to a music document path ("" for none), as text or as a document
// resource, whichever the level's property holds; a node without the property is left alone.
void set_level_music(eng::Node* level, const std::string& document);

}  // namespace kestrin
