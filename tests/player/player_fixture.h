// A headless game with the services, a picture of 256 x 240, the game's input map and the
// player scene, standing on whatever floor a test builds.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "assets/resource_getter.h"
#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "core/startup.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/packed_scene.h"
#include "engine/testing/harness.h"
#include "level/level.h"
#include "player/camera_handler.h"
#include "player/normal_state.h"
#include "player/player.h"
#include "../game_tree.h"

namespace kestrin::test {

class PlayerWorld : public ::testing::Test {
public:
    PlayerWorld() = default;
    // Fixture roots of a suite's own, searched before the shared player fixtures.
    explicit PlayerWorld(std::vector<std::string> own_roots) : h(with_player_fixtures(std::move(own_roots))) {}
    static std::vector<std::string> with_player_fixtures(std::vector<std::string> roots) {
        roots.push_back(std::string(KESTRIN_PLAYER_TEST_DIR) + "/fixtures");
        return roots;
    }
    void SetUp() override {
        ASSERT_EQ(set_up_game_tree(h), "");
        // Each test paints its own pack pictures: nothing resolved by an earlier test may stay.
        ResourceSetterNew::clear_cache(true);
        ResourceSetter::cache.clear();
        ResourceGetter::cache.clear();
        start_services(h.tree());
        global = Global::get();
        Level::first_load = true;
        Level::can_set_time = true;
        Level::in_vine_level = false;
        Player::camera_right_limit = 999999;
        world = h.tree().get_root()->add_child(new eng::Node2D());
    }
    void TearDown() override { eng::Input::get().reset(); }

    // A level root (so the player reads its top and back-scrolling) under which the test builds.
    Level* make_level(const std::string& scene_path = "Scenes/Levels/KTR1/World1/1-1") {
        auto* l = new Level();
        l->set_name("TestLevel");
        l->set_scene_file_path(scene_path);
        world->add_child(l);
        world = l;
        return l;
    }
    eng::StaticBody2D* box(const eng::Vector2& centre, const eng::Vector2& size, uint32_t layer = 1) {
        auto* b = new eng::StaticBody2D();
        b->set_position(centre);
        b->set_collision_layer(layer);
        auto* cs = new eng::CollisionShape2D();
        auto shape = std::make_shared<eng::RectangleShape2D>();
        shape->set_size(size);
        cs->set_shape(shape);
        b->add_child(cs);
        world->add_child(b);
        return b;
    }
    // Separate 16 px cells whose tops are at y = top, from cell x0 on.
    void cell_floor(int x0, int count, double top = 0.0) {
        for (int i = 0; i < count; ++i) box({(x0 + i) * 16.0 + 8.0, top + 8.0}, {16, 16});
    }
    Player* spawn(const eng::Vector2& at) {
        auto scene = eng::PackedScene::load("Scenes/Prefabs/Entities/Player");
        EXPECT_NE(scene, nullptr);
        auto node = scene->instantiate_as<Player>();
        EXPECT_NE(node, nullptr);
        node->set_position(at);
        player = world->add_child(node.release());
        return player;
    }
    void press(const std::string& action) { eng::Input::get().action_press(action + "_0"); }
    void release(const std::string& action) { eng::Input::get().action_release(action + "_0"); }
    void tick(int n = 1) { h.step(n); }
    NormalState& normal() { return *player->normal_state(); }

    eng::testing::Harness h{{std::string(KESTRIN_PLAYER_TEST_DIR) + "/fixtures"}};
    Global* global = nullptr;
    eng::Node* world = nullptr;
    Player* player = nullptr;
};

}  // namespace kestrin::test
