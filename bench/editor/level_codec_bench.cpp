// Saving and loading a large custom level: five sublevels of 200 columns, every cell of the
// five tile layers used (rows -30..1), and 300 entities with properties in each sublevel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include <unistd.h>

#include "editor/level_document.h"
#include "engine/core/log.h"
#include "engine/io/files.h"

namespace {

using namespace kestrin;
using V = PropertyValue;

const char* kMapJson = R"({"AA": ["Scenes/Prefabs/Entities/Player", "0,8"],
    "AB": ["Scenes/Prefabs/Entities/Items/Coin", "0,8"],
    "AC": ["Scenes/Prefabs/Entities/Items/SuperMushroom", "0,8"],
    "AD": ["Scenes/Bench/Block", "0,8"],
    "AE": ["Scenes/Bench/Track", "0,8"]})";

const EntityIDMap& bench_map() {
    static const EntityIDMap map = EntityIDMap::parse(kMapJson, "bench map");
    return map;
}

std::vector<EntityProperty> block_props() {
    return {{"item", V::none()},
            {"label", V::of_text("")},
            {"count", V::integer(1)},
            {"hidden", V::boolean(false)}};
}
std::vector<EntityProperty> track_props() {
    return {{"path", V::track_path({})}, {"open", V::boolean(false)}};
}

SubLevel large_sublevel(int seed) {
    SubLevel s;
    s.tiles.reserve(5 * 200 * 32);
    for (int layer = 0; layer < 5; ++layer)
        for (int x = 0; x < 200; ++x)
            for (int y = -30; y <= 1; ++y)
                s.tiles.push_back({layer, {x, y}, (x + layer + seed) % 6, {(x * 3 + y) & 15, (y + 30) % 12}});
    for (int i = 0; i < 300; ++i) {
        LevelEntity e{i % 5, {(i * 7) % 200, -(i % 28)}, "", {}};
        switch (i % 3) {
            case 0:
                e.scene = "Scenes/Bench/Block";
                e.properties = block_props();
                e.properties[0].value = V::scene_path("Scenes/Prefabs/Entities/Items/SuperMushroom");
                e.properties[1].value = V::of_text("HELLO, WORLD");
                e.properties[2].value = V::integer(i * 10);
                break;
            case 1:
                e.scene = "Scenes/Bench/Track";
                e.properties = track_props();
                e.properties[0].value = V::track_path({{1, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 0}, {0, -1}});
                break;
            default:
                e.scene = "Scenes/Prefabs/Entities/Items/Coin";
                break;
        }
        s.entities.push_back(std::move(e));
    }
    // A tile map hands its cells over in its own (hash) order.
    std::shuffle(s.tiles.begin(), s.tiles.end(), std::mt19937(uint32_t(seed)));
    s.data.time_limit = 300;
    s.bg.second_layer = 2;
    return s;
}

const std::vector<SubLevel>& sublevels() {
    static const std::vector<SubLevel> all = [] {
        std::vector<SubLevel> v;
        for (int i = 0; i < kSubLevelCount; ++i) v.push_back(large_sublevel(i));
        return v;
    }();
    return all;
}

const LevelInfo kInfo{"BIG LEVEL", "BENCH", "FIVE FULL SUBLEVELS", 4};

eng::Variant full_document() {
    eng::Variant doc = new_level_document();
    for (int i = 0; i < kSubLevelCount; ++i)
        save_level(doc, i, sublevels()[size_t(i)], kInfo, "1.0", bench_map());
    return doc;
}

// One save as the editor does it: the current sublevel into the document, then the file text.
void BM_SaveLevel(benchmark::State& st) {
    eng::Variant doc = full_document();
    for (auto _ : st) {
        save_level(doc, 2, sublevels()[2], kInfo, "1.0", bench_map());
        benchmark::DoNotOptimize(level_file_text(doc));
    }
}
BENCHMARK(BM_SaveLevel)->Unit(benchmark::kMillisecond);

// The same plus the atomic write into custom_levels/.
void BM_SaveLevelToDisk(benchmark::State& st) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("bench_editor_" + std::to_string(::getpid()))).string();
    eng::fs::set_user_dir(dir);
    eng::set_log_quiet(true);
    eng::Variant doc = full_document();
    for (auto _ : st) {
        save_level(doc, 2, sublevels()[2], kInfo, "1.0", bench_map());
        write_level_file(doc, "BigLevel.lvl");
    }
    st.counters["file_bytes"] = double(level_file_text(doc).size());
    eng::set_log_quiet(false);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveLevelToDisk)->Unit(benchmark::kMillisecond);

// Encoding every sublevel (saving each once).
void BM_EncodeAllSublevels(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(full_document());
}
BENCHMARK(BM_EncodeAllSublevels)->Unit(benchmark::kMillisecond);

// One load as the editor does it: the file parsed, then one sublevel built into plain data.
void BM_LoadLevel(benchmark::State& st) {
    const std::string text = level_file_text(full_document());
    size_t tiles = 0;
    for (auto _ : st) {
        LevelFileParse p = parse_level_file(text, "BigLevel.lvl");
        LoadedSubLevel s = load_sublevel(p.document, 2, bench_map(), {}, {}, "BigLevel.lvl");
        tiles = s.tiles.size();
        benchmark::DoNotOptimize(s);
    }
    st.counters["tiles"] = double(tiles);
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);

// Switching sublevel: one sublevel from a document already in memory.
void BM_LoadSublevel(benchmark::State& st) {
    const eng::Variant doc = full_document();
    for (auto _ : st) benchmark::DoNotOptimize(load_sublevel(doc, 2, bench_map(), {}, {}, "BigLevel.lvl"));
}
BENCHMARK(BM_LoadSublevel)->Unit(benchmark::kMillisecond);

// Parsing the file and reading all five sublevels.
void BM_LoadAllSublevels(benchmark::State& st) {
    const std::string text = level_file_text(full_document());
    for (auto _ : st) {
        LevelFileParse p = parse_level_file(text, "BigLevel.lvl");
        for (int i = 0; i < kSubLevelCount; ++i)
            benchmark::DoNotOptimize(load_sublevel(p.document, i, bench_map(), {}, {}, "BigLevel.lvl"));
    }
}
BENCHMARK(BM_LoadAllSublevels)->Unit(benchmark::kMillisecond);

// The parts of a save and a load, to see where the time goes.
void BM_EncodeSublevel(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(encode_sublevel(sublevels()[2], bench_map()));
}
BENCHMARK(BM_EncodeSublevel)->Unit(benchmark::kMillisecond);

void BM_WriteFileText(benchmark::State& st) {
    const eng::Variant doc = full_document();
    for (auto _ : st) benchmark::DoNotOptimize(level_file_text(doc));
}
BENCHMARK(BM_WriteFileText)->Unit(benchmark::kMillisecond);

void BM_ParseFileText(benchmark::State& st) {
    const std::string text = level_file_text(full_document());
    for (auto _ : st) benchmark::DoNotOptimize(parse_level_file(text, "BigLevel.lvl"));
}
BENCHMARK(BM_ParseFileText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
