// The game's services in a headless 256 x 240 picture with the packaged input map, and the
// helpers the title tests share: tapping an action, writing a campaign save, reading the screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/global.h"
#include "core/save_manager.h"
#include "core/startup.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"
#include "frontend/achievement_menu.h"
#include "frontend/title_screen.h"
#include "frontend/title_screen_options.h"
#include "level/level.h"
#include "../game_tree.h"

namespace kestrin::test {

class TitleWorld : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(set_up_game_tree(h), "");
        start_services(h.tree());
        global = Global::get();
        Level::first_load = true;
        Level::can_set_time = true;
        AchievementMenu::unlocked_achievements = global->achievements;
    }
    void TearDown() override { eng::Input::get().reset(); }

    void tap(const std::string& action) {
        eng::Input::get().action_press(action);
        h.step();
        eng::Input::get().action_release(action);
        h.step();
    }
    // A campaign save with the given keys over a fresh one.
    void write_save(const std::string& campaign, const eng::Dictionary& keys) {
        eng::Dictionary doc = SaveManager::SAVE_TEMPLATE();
        for (size_t i = 0; i < keys.size(); ++i) doc[keys.key_at(i)] = keys.value_at(i);
        ASSERT_TRUE(eng::fs::write_user_file("saves/" + campaign + ".sav", eng::json_tabbed(doc)));
    }
    // Loads the title in place of the current screen.
    TitleScreen* open_title() {
        if (eng::Node* old = h.tree().get_current_scene()) {
            old->queue_free();
            h.step();
        }
        title = dynamic_cast<TitleScreen*>(h.load_scene("Scenes/Levels/TitleScreen"));
        EXPECT_NE(title, nullptr);
        h.step(2);
        return title;
    }
    TitleScreenOptions* list(const char* path) const { return title->get_node_as<TitleScreenOptions>(eng::NodePath(path)); }
    // Whether a line of the on-screen message column holds the text.
    bool shown(const std::string& part) {
        eng::Node* column = global->find_child("MessageColumn", true, false);
        for (eng::Node* c : column ? column->get_children() : std::vector<eng::Node*>{})
            if (c->get("visible").as_bool() && c->get("text").as_string().find(part) != std::string::npos) return true;
        return false;
    }
    std::string screen() {
        eng::Node* s = h.tree().get_current_scene();
        return s ? s->get_name() : "";
    }
    // Steps until the named screen is up (a level is reached through the between-level card);
    // whether it came within max_frames. Records whether the card showed on the way.
    bool reach_screen(const std::string& name, int max_frames = 600) {
        for (int i = 0; i < max_frames && screen() != name; ++i) {
            if (screen() == "LevelTransition") saw_card = true;
            h.step();
        }
        return screen() == name;
    }
    bool saw_card = false;

    eng::testing::Harness h;
    Global* global = nullptr;
    TitleScreen* title = nullptr;
};

}  // namespace kestrin::test
