#include "core/wrapper.h"

#include "engine/core/scene_tree.h"
#include "engine/scene/packed_scene.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(Wrapper)

void Wrapper::bind(ClassBuilder<Wrapper>&) {}

void Wrapper::_ready() { start(load_first_screen()); }

Task Wrapper::load_first_screen() {
    co_await next_frame();
    co_await change_scene_to(FIRST_SCREEN);
}

static Ref<PackedScene> load_scene(const std::string& path) {
    std::string err;
    auto scene = PackedScene::load(path, &err);
    if (!scene) push_error("cannot change to scene '" + path + "': " + err);
    return scene;
}

static Node* instance_scene(const std::string& path) {
    auto scene = load_scene(path);
    return scene ? scene->instantiate().release() : nullptr;
}

Task Wrapper::change_scene_to(std::string path) {
    Node* vp = get_tree()->get_root()->get_node_or_null(NodePath(GAME_VIEWPORT_PATH));
    if (!vp) co_return;
    // Read the new scene before anything is freed: a scene that cannot be read leaves the
    // player on the screen they were on rather than on an empty one.
    auto packed = load_scene(path);
    if (!packed) co_return;
    std::vector<ObjectRef<Node>> old;
    for (Node* c : vp->get_children())
        if (c->get_name() != "Global") old.emplace_back(c);
    for (auto& ref : old) {
        Node* n = ref.get();
        if (!n) continue;
        n->queue_free();
        co_await signal_of(n->tree_exited);
        // Step out of the deletion before touching the tree again.
        co_await next_frame();
    }
    Node* scene = packed->instantiate().release();
    if (!scene) co_return;
    vp->add_child(scene);
    get_tree()->set_current_scene(scene);
    if (!scene->is_node_ready()) co_await signal_of(scene->ready);
}

void Wrapper::change_scene(SceneTree& tree, const std::string& path) {
    auto* wrapper = dynamic_cast<Wrapper*>(tree.get_root()->get_node_or_null(NodePath("Wrapper")));
    if (wrapper && tree.get_root()->get_node_or_null(NodePath(GAME_VIEWPORT_PATH))) {
        wrapper->start(wrapper->change_scene_to(path));
        return;
    }
    // Without the root scene the new screen replaces the current one under the tree's root.
    if (Node* scene = instance_scene(path)) {
        if (Node* current = tree.get_current_scene()) current->queue_free();
        tree.get_root()->call_deferred([&tree, scene] {
            tree.get_root()->add_child(scene);
            tree.set_current_scene(scene);
        });
    }
}

}  // namespace kestrin
