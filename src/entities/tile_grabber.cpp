/*
 * Passes a node it is handed on to another node by property name, so the receiver needs only a
 * matching property.
 */
#include "entities/tile_grabber.h"

#include "engine/core/log.h"

namespace kestrin {

ENG_REGISTER(TileGrabber)

void TileGrabber::bind(eng::ClassBuilder<TileGrabber>& b) {
    b.property("value_name", &TileGrabber::value_name);
    b.property("saved_node", &TileGrabber::saved_node);
    b.property("delete_grabbed", &TileGrabber::delete_grabbed);
    b.method("tile_grabbed", &TileGrabber::tile_grabbed);
}

void TileGrabber::tile_grabbed(eng::Node* node) {
    if (!node) return;
    saved_node = node;
    // A grabber without an owner serves its parent instead.
    Node* target = get_owner() ? get_owner() : get_parent();
    if (target && !value_name.empty()) {
        if (target->has_property(value_name))
            target->set(value_name, eng::Variant(static_cast<const eng::Object*>(node)));
        else
            eng::push_warning("TileGrabber: " + target->get_name() + " has no property \"" + value_name + "\"");
    }
    // The receiver and the grabber itself are spared, even when one of them is the node handed in.
    if (delete_grabbed && node != target && node != this) node->queue_free();
}

}  // namespace kestrin
