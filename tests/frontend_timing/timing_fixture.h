// The services a timed run needs (Global, the save manager, the stopwatch) in a headless tree,
// with a millisecond clock the test moves by hand and the stopwatch's class-level state reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "../core/core_fixture.h"
#include "engine/platform/os.h"
#include "frontend/speedrun_handler.h"
#include "level/level.h"

class TimingFixture : public CoreFixture {
protected:
    using SR = kestrin::SpeedrunHandler;

    void SetUp() override {
        reset_state();
        eng::os::set_ticks_source([this] { return now_ms; });
        boot();
        speedrun = h.tree().get_root()->add_child(new kestrin::SpeedrunHandler());
        global->debugged_in = false;
        global->current_campaign = "KTR1";
    }
    void TearDown() override { eng::os::set_ticks_source(nullptr); }

    // The stopwatch's class-level state as at start, and a fresh run.
    void reset_state() {
        SR::timer = 0;
        SR::timer_active = false;
        SR::show_timer = false;
        SR::start_time = 0;
        SR::paused_time = 0;
        SR::best_time = 0;
        SR::is_warp_run = false;
        SR::marathon_best_any_time = 0;
        SR::marathon_best_warpless_time = 0;
        SR::best_level_any_times.clear();
        SR::best_level_warpless_times = SR::empty_level_table();
        SR::best_time_campaign.clear();
        SR::enable_recording = false;
        SR::current_recording.clear();
        SR::levels.clear();
        SR::anim_list.clear();
        SR::ghost_enabled = false;
        SR::ghost_active = false;
        SR::ghost_recording.clear();
        SR::ghost_path.clear();
        SR::ghost_idx = -1;
        kestrin::Level::first_load = true;
        kestrin::Level::can_set_time = true;
        if (global) {
            global->achievements = std::string(28, '0');
            global->current_campaign = "KTR1";
        }
    }

    // A level scene entering the game, as the scene file at `path` would.
    kestrin::Level* enter_level(const std::string& path = "Scenes/Levels/KTR1/World1/1-1.scene.json") {
        auto* level = new kestrin::Level();
        level->set_scene_file_path(path);
        h.tree().get_root()->add_child(level);
        return level;
    }
    // Moves the clock by ms and runs one tick.
    void tick_after(uint64_t ms) {
        now_ms += ms;
        h.step(1);
    }

    uint64_t now_ms = 100000;
    kestrin::SpeedrunHandler* speedrun = nullptr;
};
