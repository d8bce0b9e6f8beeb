// The player's headless world with the packaged switch and gadget scenes placed by name.
#pragma once

#include "../player/player_fixture.h"

namespace kestrin::test {

class GadgetWorld : public PlayerWorld {
public:
    // An instance of Scenes/Prefabs/Entities/<path> at `at` under the world.
    template <class T>
    T* place(const std::string& path, const eng::Vector2& at) {
        auto scene = eng::PackedScene::load("Scenes/Prefabs/Entities/" + path);
        EXPECT_NE(scene, nullptr) << path;
        if (!scene) return nullptr;
        auto node = scene->instantiate_as<T>();
        EXPECT_NE(node, nullptr) << path;
        if (!node) return nullptr;
        node->set_position(at);
        return world->add_child(node.release());
    }
    // Every node of the world of class T, in tree order.
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> out;
        std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
            if (auto* t = dynamic_cast<T*>(n); t && !n->is_queued_for_deletion()) out.push_back(t);
            for (eng::Node* c : n->get_children()) walk(c);
        };
        walk(world);
        return out;
    }
};

}  // namespace kestrin::test
