// One tick of 1-1 with the player running right (and jumping now and then), with and without
// drawing the frame.
#include <benchmark/benchmark.h>

#include "core/startup.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"
#include "player/player.h"

using namespace eng;

namespace {

// Measures a level tick by driving the real player through held input actions. Run loads the level
// and presses the run actions once; step then adds timed jumps, advances the harness by one tick
// and may render the root viewport. BM_LevelTick builds a fresh Run outside the timed loop.
struct Run {
    testing::Harness h;
    kestrin::Player* player = nullptr;
    Viewport* vp = nullptr;
    Run() {
        auto root = std::make_unique<Viewport>();
        root->set_size({256, 240});
        // Taken before the move below, which hands ownership to the tree; vp only borrows.
        vp = root.get();
        h.tree().set_root(std::move(root));
        if (auto text = fs::read_packaged("InputMap.json")) {
            std::string err;
            InputMap::get().load_from_dictionary(json_parse(*text).value.as_dictionary(), err);
        }
        kestrin::start_services(h.tree());
        Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
        player = level ? level->get_node_as<kestrin::Player>(NodePath("Player")) : nullptr;
        Input::get().action_press("move_right_0");
        Input::get().action_press("run_0");
    }
    void step(uint64_t i, bool draw) {
        // Back to the start before the end of the level, so every tick is one of running.
        if (player->get_position().x > 2800.0 || player->get_position().y > 40.0) {
            // Velocity is cleared with the position, or a fall's speed would carry on from the new
            // place.
            player->set_position({-200, 0});
            player->velocity = {};
        }
        // Jump is held for 20 ticks of every 50: pressed before tick 0, released before tick 20,
        // pressed again before tick 50.
        if (i % 50 == 0) Input::get().action_press("jump_0");
        if (i % 50 == 20) Input::get().action_release("jump_0");
        h.step(1);
        if (draw) Renderer::render_frame(*vp);
    }
};

void BM_LevelTick(benchmark::State& state) {
    Run run;
    // step() uses player unchecked, so a failed load has to end here.
    if (!run.player) {
        state.SkipWithError("1-1 did not load");
        return;
    }
    bool draw = state.range(0) != 0;
    uint64_t i = 0;
    for (auto _ : state) run.step(i++, draw);
    state.SetLabel(draw ? "tick + frame drawn" : "tick");
}
BENCHMARK(BM_LevelTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
