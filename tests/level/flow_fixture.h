// The player's test world with the helpers the level-flow screens need: which screen is up,
// taps of an action, and a run in campaign mode whose saves are written.
#pragma once

#include "../player/player_fixture.h"
#include "core/save_manager.h"
#include "level/checkpoint.h"
#include "level/level_persistance.h"
#include "level/level_transition.h"

namespace kestrin::test {

class FlowWorld : public PlayerWorld {
public:
    using PlayerWorld::PlayerWorld;
    void SetUp() override {
        PlayerWorld::SetUp();
        Checkpoint::passed_checkpoints.clear();
        Checkpoint::unlocked_doors.clear();
        Checkpoint::keys_collected = 0;
        LevelPersistance::reset_states();
        PipeCutscene::seen_cutscene = false;
        LevelTransition::level_to_transition_to = "Scenes/Levels/KTR1/World1/1-1";
        global->debugged_in = false;  // saves are written
    }
    void TearDown() override {
        global->current_game_mode = Global::NONE;
        PlayerWorld::TearDown();
    }
    // The root of the screen shown now.
    eng::Node* screen() { return h.tree().get_current_scene(); }
    // Runs frames until the shown screen is of the class and the cover has lifted, at most
    // `frames`; whether it came.
    bool run_until_screen(const std::string& cls, int frames = 120) {
        for (int i = 0; i < frames; ++i) {
            if (screen() && screen()->is_class(cls) && screen()->is_node_ready() &&
                !global->transitioning_scene)
                return true;
            tick();
        }
        return screen() && screen()->is_class(cls);
    }
    // Runs frames until the screen is no longer `from` and the cover has lifted.
    void run_until_left(const eng::Node* from, int frames = 60) {
        for (int i = 0; i < frames && (screen() == from || global->transitioning_scene); ++i) tick();
    }
    // One press of an action, one frame down and one frame up.
    void tap(const std::string& action) {
        eng::Input::get().action_press(action);
        tick();
        eng::Input::get().action_release(action);
        tick();
    }
    std::string save_text() {
        return eng::fs::read_file(SaveManager::save_path(global->current_campaign)).value_or("");
    }
};

}  // namespace kestrin::test
