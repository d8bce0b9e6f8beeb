// The level-flow world with a flat floor, a flagpole and (when asked) end castles placed the
// way a level scene places them.
#pragma once

#include "../level/flow_fixture.h"
#include "core/settings.h"
#include "level/end_castle.h"
#include "level/end_flagpole.h"

namespace kestrin::test {

class LevelEndWorld : public FlowWorld {
public:
    static constexpr double POLE_X = 320.0, CASTLE_X = 400.0;
    void SetUp() override {
        FlowWorld::SetUp();
        EndCastle::is_transitioning = false;
        level = make_level();
        cell_floor(-4, 48);
        global->current_game_mode = Global::CAMPAIGN;
        global->score = 0;
        global->lives = 3;
        global->time = 163;
        global->set_coins(0);
    }
    void TearDown() override {
        set_difficulty("flagpole_lives", 0);
        set_difficulty("inf_lives", 0);
        FlowWorld::TearDown();
    }
    template <class T>
    T* place(const std::string& scene, double x) {
        auto packed = eng::PackedScene::load(scene);
        EXPECT_NE(packed, nullptr) << scene;
        if (!packed) return nullptr;
        auto node = packed->instantiate_as<T>();
        EXPECT_NE(node, nullptr) << scene;
        if (!node) return nullptr;
        node->set_position({x, 0.0});
        return world->add_child(node.release());
    }
    EndFlagpole* place_pole() { return pole = place<EndFlagpole>("Scenes/Prefabs/LevelEnd/EndFlagpole", POLE_X); }
    EndCastle* place_castle(double x = CASTLE_X) { return place<EndCastle>("Scenes/Prefabs/LevelEnd/EndCastle", x); }
    static void set_difficulty(const std::string& key, int v) {
        if (Settings* s = Settings::get()) s->set_setting("difficulty", key, int64_t(v));
    }
    // Puts the player in the pole's touch area at height y and runs until the touch.
    void touch_at(double y) {
        player->set_position({POLE_X, y});
        for (int i = 0; i < 3 && !pole->is_touched(); ++i) tick();
    }
    Level* level = nullptr;
    EndFlagpole* pole = nullptr;
};

}  // namespace kestrin::test
