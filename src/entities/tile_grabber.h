// TileGrabber: a component for scenes that take hold of a node handed to them by the tile map
// (an item painted onto a block, say). tile_grabbed keeps the node in saved_node and in the
// owner's property named value_name; with delete_grabbed the node also leaves the level at the
// end of the frame, so only the owner's copy of what it needs remains.
#pragma once

#include <string>

#include "engine/core/node.h"

namespace kestrin {

class TileGrabber : public eng::Node {
    ENG_CLASS(TileGrabber, eng::Node)
public:
    static void bind(eng::ClassBuilder<TileGrabber>& b);
    std::string value_name = "item";
    eng::ObjectRef<eng::Node> saved_node;
    bool delete_grabbed = false;

    void tile_grabbed(eng::Node* node);
};

}  // namespace kestrin
