// The block world with enemies: a camera that shows x 0 to 256 of a level whose ground is at
// y = 0 (until a spawned player's own camera takes over), the packaged enemy scenes, and a
// record of an enemy's `killed` signal.
#pragma once

#include <list>
#include <vector>

#include "../entities/block_fixture.h"
#include "entities/enemy.h"
#include "entities/enemy_detection.h"
#include "entities/enemy_gib.h"
#include "entities/enemy_movement.h"
#include "entities/ground_walkers.h"
#include "entities/score_note_spawner.h"
#include "engine/ui/label.h"
#include "engine/platform/random.h"
#include "engine/render/camera2d.h"
#include "level/disco_level.h"

namespace kestrin::test {

class EnemyWorld : public BlockWorld {
public:
    static constexpr double GROUND = 0.0;

    void SetUp() override {
        BlockWorld::SetUp();
        DiscoLevel::combo_amount = 0;
        eng::rng::seed(7);
        auto* cam = world->add_child(new eng::Camera2D());
        cam->set_position({128, -88});
        cam->make_current();
    }
    // Ground from x0 to x1 with its top at y = GROUND.
    eng::StaticBody2D* ground(double x0, double x1, double top = GROUND) {
        return box({(x0 + x1) / 2.0, top + 8.0}, {x1 - x0, 16.0});
    }
    template <class T = Enemy>
    T* enemy(const std::string& scene, const eng::Vector2& at) {
        std::string err;
        auto packed = eng::PackedScene::load(scene.find('/') == std::string::npos
                                                 ? "Scenes/Prefabs/Entities/Enemies/" + scene
                                                 : scene,
                                             &err);
        EXPECT_NE(packed, nullptr) << err;
        if (!packed) return nullptr;
        auto node = packed->instantiate_as<T>();
        EXPECT_NE(node, nullptr) << scene;
        if (!node) return nullptr;
        node->set_position(at);
        return world->add_child(node.release());
    }
    // Every direction the enemy's `killed` carried, in order.
    std::vector<int>& record_kills(Enemy* e) {
        auto& list = kills_.emplace_back();
        e->killed.connect(e, [&list](int d) { list.push_back(d); });
        return list;
    }
    // The texts of the score notes under the level.
    std::vector<std::string> notes() {
        std::vector<std::string> out;
        for (auto* n : all<FloatingNote>())
            if (auto* l = n->get_node_as<eng::Label>(eng::NodePath("Container/Label"))) out.push_back(l->get_text());
        return out;
    }
    bool gone(const eng::ObjectRef<eng::Node>& ref) const { return !ref.is_valid() || ref->is_queued_for_deletion(); }
    template <class T>
    T* child(eng::Node* n, const char* path) {
        return n->get_node_as<T>(eng::NodePath(path));
    }

private:
    std::list<std::vector<int>> kills_;
};

}  // namespace kestrin::test
