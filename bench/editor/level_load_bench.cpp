// Loading one sublevel of a custom level into the level editor scene: 300 and 10,000 bricks
// (the most a sublevel takes), each made from its scene and named beside its siblings.
#include <benchmark/benchmark.h>

#include "core/startup.h"
#include "editor/entity_id_map.h"
#include "editor/level_document.h"
#include "editor/level_editor.h"
#include "editor/level_loader.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/input/input_map.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"

using namespace eng;

namespace {

constexpr const char* kBrick = "Scenes/Prefabs/Entities/Blocks/Brick";

struct Editor {
    testing::Harness h;
    kestrin::LevelLoader* loader = nullptr;
    kestrin::LevelEditor* editor = nullptr;
    Editor() {
        auto root = std::make_unique<Viewport>();
        root->set_size({256, 240});
        h.tree().set_root(std::move(root));
        if (auto text = fs::read_packaged("InputMap.json")) {
            std::string err;
            InputMap::get().load_from_dictionary(json_parse(*text).value.as_dictionary(), err);
        }
        kestrin::start_services(h.tree());
        editor = dynamic_cast<kestrin::LevelEditor*>(h.load_scene("Scenes/Levels/LevelEditor"));
        if (!editor) return;
        h.step(1);
        loader = editor->get_node_as<kestrin::LevelLoader>(NodePath("LevelLoader"));
    }
};

// A level whose sublevel 0 holds `count` bricks on layer 0, column by column from the left edge.
Variant brick_level(int count, const kestrin::EntityIDMap& map) {
    kestrin::SubLevel s;
    for (int i = 0; i < count; ++i)
        s.entities.push_back({0, {kestrin::kMinColumn + i / 32, kestrin::kMinRow + i % 32}, kBrick, {}});
    Variant doc = kestrin::new_level_document();
    kestrin::save_level(doc, 0, s, {"BENCH", "", "", 0}, "1", map);
    return doc;
}

void BM_LoadBrickLevel(benchmark::State& state) {
    Editor ed;
    if (!ed.loader) {
        state.SkipWithError("the level editor scene did not load");
        return;
    }
    const kestrin::EntityIDMap map = kestrin::EntityIDMap::load_packaged();
    if (map.get_map_id(kBrick).empty()) {
        state.SkipWithError("the id map names no brick");
        return;
    }
    const int count = int(state.range(0));
    kestrin::LevelEditor::level_file = brick_level(count, map);
    for (auto _ : state) {
        ed.loader->load_level(0);
        // The cleared bricks of the last load are freed at the end of a frame.
        state.PauseTiming();
        ed.h.step(1);
        state.ResumeTiming();
    }
    const Node* layer = ed.editor->entity_layer(0);
    state.counters["entities"] = double(layer ? layer->get_child_count() : 0);
    kestrin::LevelEditor::level_file = Variant();
}
BENCHMARK(BM_LoadBrickLevel)->Arg(300)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
