// A headless level with the game's services, the player scene and the block scenes; the
// fixture folder adds stand-in items at the paths the blocks dispense.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/global.h"
#include "core/startup.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/physics/shape_2d.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/packed_scene.h"
#include "engine/testing/harness.h"
#include "entities/block.h"
#include "entities/block_parts.h"
#include "entities/brick_block.h"
#include "level/level.h"
#include "player/player.h"
#include "player/power_up_state.h"
#include "../game_tree.h"

namespace kestrin {
// A dispensed thing or an enemy: a body with the fields blocks and components write.
class TestItem : public eng::CharacterBody2D {
    ENG_CLASS(TestItem, eng::CharacterBody2D)
public:
    static void bind(eng::ClassBuilder<TestItem>& b) {
        b.property("id", &TestItem::id);
        b.property("direction", &TestItem::direction);
    }
    int id = -1;
    int direction = 0;
};
}  // namespace kestrin

namespace kestrin::test {

class BlockWorld : public ::testing::Test {
public:
    // The block tests' stand-in items come first; worlds of the real items pass their own roots.
    BlockWorld()
        : BlockWorld({std::string(KESTRIN_ENTITIES_TEST_DIR) + "/fixtures",
                      std::string(KESTRIN_PLAYER_TEST_DIR) + "/fixtures"}) {}
    explicit BlockWorld(std::vector<std::string> roots) : h(std::move(roots)) {}
    void SetUp() override {
        ASSERT_EQ(set_up_game_tree(h), "");
        start_services(h.tree());
        global = Global::get();
        Level::first_load = true;
        Level::can_set_time = true;
        Level::in_vine_level = false;
        Player::camera_right_limit = 999999;
        auto* l = new Level();
        l->set_name("TestLevel");
        l->set_scene_file_path("Scenes/Levels/KTR1/World1/1-1");
        world = h.tree().get_root()->add_child(new eng::Node2D())->add_child(l);
    }
    void TearDown() override { eng::Input::get().reset(); }

    eng::StaticBody2D* box(const eng::Vector2& centre, const eng::Vector2& size) {
        auto* b = new eng::StaticBody2D();
        b->set_position(centre);
        auto* cs = new eng::CollisionShape2D();
        auto shape = std::make_shared<eng::RectangleShape2D>();
        shape->set_size(size);
        cs->set_shape(shape);
        b->add_child(cs);
        world->add_child(b);
        return b;
    }
    template <class T = Block>
    T* block(const std::string& scene, const eng::Vector2& at, const std::string& item = "", int amount = 1) {
        std::string err;
        auto packed = eng::PackedScene::load("Scenes/Prefabs/Entities/Blocks/" + scene, &err);
        EXPECT_NE(packed, nullptr) << err;
        auto node = packed->instantiate_as<T>();
        EXPECT_NE(node, nullptr) << scene;
        node->set_position(at);
        if (!item.empty()) node->set_item(eng::PackedScene::load(item));
        node->set_item_amount(amount);
        return world->add_child(node.release());
    }
    Player* spawn(const eng::Vector2& at, bool big = false) {
        auto scene = eng::PackedScene::load("Scenes/Prefabs/Entities/Player");
        auto node = scene->instantiate_as<Player>();
        node->set_position(at);
        player = world->add_child(node.release());
        if (big) {
            tick();
            player->set_power_state(
                dynamic_cast<PowerUpState*>(player->get_node_or_null(eng::NodePath("PowerStates/Big"))));
        }
        return player;
    }
    // The things of a class directly under the level, in child order.
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> out;
        for (eng::Node* c : world->get_children())
            if (auto* t = dynamic_cast<T*>(c); t && !c->is_queued_for_deletion()) out.push_back(t);
        return out;
    }
    // True when a message with this text is on the screen's message column or in the log.
    bool shown(const std::string& text) {
        for (const auto& m : h.messages())
            if (m.find(text) != std::string::npos) return true;
        std::function<bool(eng::Node*)> walk = [&](eng::Node* n) {
            if (n->has_property("text") && n->get("text").as_string().find(text) != std::string::npos) return true;
            for (eng::Node* c : n->get_children())
                if (walk(c)) return true;
            return false;
        };
        return global && walk(global);
    }
    void press(const std::string& action) { eng::Input::get().action_press(action + "_0"); }
    void tick(int n = 1) { h.step(n); }

    eng::testing::Harness h;
    Global* global = nullptr;
    eng::Node* world = nullptr;
    Player* player = nullptr;
};

}  // namespace kestrin::test
