/*
 * Decides once, on ready, whether its owner gets swapped, and then does the swap in a deferred
 * call. The new instance is built and given its properties before it joins the tree, takes over
 * position and rotation, and the old owner is freed last. When no swap is due the component just
 * removes itself.
 */
#include "entities/second_quest_replacer.h"

#include "core/global.h"
#include "engine/scene/packed_scene.h"
#include "entities/moving_platforms.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;

ENG_REGISTER(SecondQuestReplacer)

void SecondQuestReplacer::bind(eng::ClassBuilder<SecondQuestReplacer>& b) {
    b.property("new_scene", &SecondQuestReplacer::new_scene);
    b.property("properties", &SecondQuestReplacer::properties);
}

std::string SecondQuestReplacer::bare_path(const std::string& path) {
    const std::string ext = ".scene.json";
    // "Scenes/A.scene.json" becomes "Scenes/A". The size test is strict, so a path made of the
    // ending alone is returned unchanged.
    if (path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
        return path.substr(0, path.size() - ext.size());
    return path;
}

Node2D* SecondQuestReplacer::owner_node() const {
    if (auto* o = dynamic_cast<Node2D*>(get_owner())) return o;
    return dynamic_cast<Node2D*>(get_parent());
}

void SecondQuestReplacer::_ready() {
    Global* g = Global::get();
    Node2D* owner = owner_node();
    // An owner that already comes from new_scene is left alone; otherwise a replacement carrying
    // this same component would be replaced again and again. Bare paths are compared so that the
    // file ending makes no difference.
    const bool swap = g && g->second_quest && owner && !new_scene.empty() &&
                      bare_path(new_scene) != bare_path(owner->get_scene_file_path());
    if (!swap) {
        queue_free();
        return;
    }
    // The owner's parent is still being set up: the swap waits for the enclosing scene's root
    // (when the owner sits in another scene), and always for the next flush of deferred calls.
    Node* outer = owner->get_owner();
    if (outer && !outer->is_node_ready()) {
        outer->ready.connect(this, [this] { call_deferred([this] { replace(); }); }, eng::CONNECT_ONE_SHOT);
        return;
    }
    call_deferred([this] { replace(); });
}

void SecondQuestReplacer::replace() {
    // Owner and parent are looked up again, since the tree may have changed before the deferred
    // call ran.
    Node2D* owner = owner_node();
    Node* parent = owner ? owner->get_parent() : nullptr;
    if (!parent) return;
    std::string err;
    auto scene = eng::PackedScene::load(new_scene, &err);
    auto inst = scene ? scene->instantiate_as<Node2D>() : nullptr;
    // On failure the owner stays in play untouched and only the component goes.
    if (!inst) {
        eng::push_error("second-quest replacement of " + owner->get_name() + ": cannot make '" + new_scene + "'" +
                       (err.empty() ? "" : ": " + err));
        queue_free();
        return;
    }
    // Copied before add_child, so the replacement already has these values when it enters the
    // tree. Names the owner lacks are skipped.
    for (const eng::Variant& name : properties) {
        const std::string prop = name.as_string();
        if (owner->has_property(prop)) inst->set(prop, owner->get(prop));
    }
    const eng::Vector2 at = owner->get_global_position();
    const double angle = owner->get_global_rotation();
    Node2D* placed = parent->add_child(inst.release());
    placed->set_global_position(at);
    placed->set_global_rotation(angle);
    // A rope elevator side keeps its partner: the partner now points at the replacement.
    if (auto* side = dynamic_cast<RopeElevatorPlatform*>(owner))
        if (RopeElevatorPlatform* partner = side->partner(); partner && partner->partner() == side)
            partner->linked_platform = partner->get_path_to(placed);
    // Freed last: the properties, the transform and the partner link above are all read from it.
    owner->queue_free();
}

}  // namespace kestrin
