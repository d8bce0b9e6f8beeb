// A headless level for the real item scenes: the block world without the block tests' stand-in
// items, with the items' own test scenes in item_fixtures.
#pragma once

#include "block_fixture.h"
#include "core/audio_manager.h"
#include "core/settings.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/render/cpu_particles2d.h"
#include "engine/ui/label.h"

namespace kestrin::test {

class ItemWorld : public BlockWorld {
public:
    ItemWorld()
        : BlockWorld({std::string(KESTRIN_ENTITIES_TEST_DIR) + "/item_fixtures",
                      std::string(KESTRIN_PLAYER_TEST_DIR) + "/fixtures"}) {}

    void SetUp() override {
        BlockWorld::SetUp();
        global->score = 0;
        global->set_coins(0);
        global->lives = 3;
        global->current_game_mode = Global::CAMPAIGN;
        global->second_quest = false;
        audio = AudioManager::get();
    }
    // An instance of a packaged scene placed in the level.
    template <class T = eng::Node2D>
    T* place(const std::string& scene, const eng::Vector2& at = {}) {
        std::string err;
        auto packed = eng::PackedScene::load(scene, &err);
        EXPECT_NE(packed, nullptr) << err;
        if (!packed) return nullptr;
        auto node = packed->instantiate_as<T>();
        EXPECT_NE(node, nullptr) << scene;
        if (!node) return nullptr;
        if (auto* n2 = dynamic_cast<eng::Node2D*>(static_cast<eng::Node*>(node.get()))) n2->set_position(at);
        return world->add_child(node.release());
    }
    void set_setting(const std::string& section, const std::string& key, int64_t value) {
        Settings::get()->set_setting(section, key, value);
    }
    // The effect now playing under a library name, or null.
    eng::AudioStreamPlayer2D* playing(const std::string& name) {
        auto it = audio->active_sfxs.find(name);
        return it == audio->active_sfxs.end() ? nullptr : it->second.get();
    }
    // Stops an effect so that the next play of it can be seen.
    void hush(const std::string& name) { audio->kill_sfx(name); }
    // Nodes anywhere under the level whose class is T.
    template <class T>
    std::vector<T*> deep() {
        std::vector<T*> out;
        std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
            for (eng::Node* c : n->get_children()) {
                if (auto* t = dynamic_cast<T*>(c); t && !c->is_queued_for_deletion()) out.push_back(t);
                walk(c);
            }
        };
        walk(world);
        return out;
    }

    AudioManager* audio = nullptr;
};

}  // namespace kestrin::test
