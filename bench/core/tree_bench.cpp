// One physics tick over a large tree, and instancing a large scene.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/packed_scene.h"

namespace {

class Stepper : public eng::Node2D {
public:
    // Asks for the physics step at construction, so a node needs no further setup once it is added
    // to the tree.
    Stepper() { set_physics_process(true); }
    void _physics_process(double delta) override { set_position(get_position() + eng::Vector2(delta, 0)); }
};

void BM_TickTenThousandNodes(benchmark::State& state) {
    eng::SceneTree tree;
    // 100 parents of 99 children each, every node with a trivial step.
    for (int i = 0; i < 100; ++i) {
        // 100 parents plus 100 * 99 children make the 10,000 steppers reported in the counter; the
        // tree's own root is not counted.
        auto* parent = tree.get_root()->add_child(new Stepper());
        for (int j = 0; j < 99; ++j) parent->add_child(new Stepper());
    }
    for (auto _ : state) tree.physics_step();
    state.counters["nodes"] = 10000;
}
BENCHMARK(BM_TickTenThousandNodes)->Unit(benchmark::kMicrosecond);

void BM_InstanceThousandNodeScene(benchmark::State& state) {
    std::string text = R"({"root": {"name": "Level", "type": "Node2D", "children": [)";
    // 999 children and the Level root make 1,000 nodes. Child 2, for example, is N2 at position
    // (32, 0).
    for (int i = 0; i < 999; ++i) {
        if (i) text += ",";
        text += R"({"name": "N)" + std::to_string(i) + R"(", "type": "Node2D", "properties": {"position": [)" +
                std::to_string(i * 16) + R"(, 0], "z_index": 1}, "groups": ["Coins"]})";
    }
    text += "]}}";
    eng::PackedScene scene;
    std::vector<std::string> errors;
    if (!scene.parse(text, "bench.scene.json", errors)) {
        state.SkipWithError(errors[0].c_str());
        return;
    }
    // Parsing is done once above, so it is not timed. Each instance goes out of scope inside the
    // loop, so letting go of it is.
    for (auto _ : state) {
        auto n = scene.instantiate();
        benchmark::DoNotOptimize(n.get());
    }
}
BENCHMARK(BM_InstanceThousandNodeScene)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
