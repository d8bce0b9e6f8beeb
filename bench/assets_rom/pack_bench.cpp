// Cost of generating the base pack from the classic image: the whole pack's work, each sheet on
// its own (the screen paints one per frame, so the largest sheet bounds a frame), painting
// apart from encoding, and the whole screen run frame by frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "assets/resource_generator.h"
#include "core/global.h"
#include "core/startup.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"

namespace {

using namespace eng;
using kestrin::ResourceGenerator;

std::string rom_bytes() {
    return fs::read_file(KESTRIN_BENCH_ROM).value_or("");
}

// Every listed sheet painted, encoded and written, the description written last and the
// folder renamed into place: the work of one generation without its frames.
void BM_GenerateWholeBasePack(benchmark::State& st) {
    eng::testing::Harness h;
    ResourceGenerator gen;
    if (!gen.set_rom(rom_bytes())) return st.SkipWithError("no classic image at " KESTRIN_BENCH_ROM);
    const auto sheets = ResourceGenerator::read_sprite_list();
    const std::string build = fs::user_path(ResourceGenerator::BUILD_FOLDER),
                      pack = fs::user_path("BaseAssets");
    int64_t bytes = 0;
    for (auto _ : st) {
        st.PauseTiming();
        fs::remove_all(pack);
        fs::make_dirs(build);
        st.ResumeTiming();
        int handled = 0;
        for (const std::string& s : sheets)
            handled += gen.generate_sheet(s, build) == ResourceGenerator::SheetResult::HANDLED;
        fs::write_file_atomic(build + "/pack_info.json", ResourceGenerator::pack_info_text());
        fs::rename_path(build, pack);
        if (handled != int(sheets.size())) return st.SkipWithError("a sheet failed");
    }
    for (const std::string& s : sheets)
        bytes += int64_t(fs::read_file(ResourceGenerator::destination_in(pack, s))->size());
    st.counters["sheets"] = double(sheets.size());
    st.counters["pack_bytes"] = double(bytes);
}
BENCHMARK(BM_GenerateWholeBasePack)->Unit(benchmark::kMillisecond);

// One sheet: what one frame of the screen does. Argument: the sheet's place in the list.
void BM_GenerateOneSheet(benchmark::State& st) {
    eng::testing::Harness h;
    ResourceGenerator gen;
    if (!gen.set_rom(rom_bytes())) return st.SkipWithError("no classic image");
    const auto sheets = ResourceGenerator::read_sprite_list();
    if (size_t(st.range(0)) >= sheets.size()) return st.SkipWithError("no such sheet");
    const std::string& sheet = sheets[size_t(st.range(0))];
    const std::string root = fs::user_path("pack");
    for (auto _ : st) benchmark::DoNotOptimize(gen.generate_sheet(sheet, root));
    auto img = decode_image(fs::read_packaged(sheet).value_or(""));
    st.SetLabel(sheet.substr(std::string("Assets/Sprites/").size()) + " " + std::to_string(img.image.width) +
                "x" + std::to_string(img.image.height));
}
BENCHMARK(BM_GenerateOneSheet)->DenseRange(0, 26)->Unit(benchmark::kMicrosecond);

// Painting alone (no decode, encode or write) of the largest sheet, Tilesets/Terrain.
void BM_PaintTerrainOnly(benchmark::State& st) {
    eng::testing::Harness h;
    ResourceGenerator gen;
    if (!gen.set_rom(rom_bytes())) return st.SkipWithError("no classic image");
    const std::string sheet = "Assets/Sprites/Tilesets/Terrain.png";
    auto templ = decode_image(fs::read_packaged(sheet).value_or(""));
    JsonParse map = json_parse(fs::read_packaged(ResourceGenerator::png_path_to_json(sheet)).value_or(""));
    if (!templ.ok() || !map.ok()) return st.SkipWithError("no Terrain sheet");
    for (auto _ : st) {
        Image img = templ.image;
        gen.paste_sprite(img, map.value.as_dictionary());
        benchmark::DoNotOptimize(img.pixels.data());
    }
    st.counters["pixels"] = double(templ.image.width) * templ.image.height;
}
BENCHMARK(BM_PaintTerrainOnly)->Unit(benchmark::kMicrosecond);

// The two codec steps of the largest sheet: decoding the template (0) and encoding the result (1).
void BM_TerrainCodec(benchmark::State& st) {
    eng::testing::Harness h;
    const std::string png = fs::read_packaged("Assets/Sprites/Tilesets/Terrain.png").value_or("");
    auto img = decode_image(png);
    if (!img.ok()) return st.SkipWithError("no Terrain sheet");
    for (auto _ : st) {
        if (st.range(0) == 0)
            benchmark::DoNotOptimize(decode_image(png));
        else
            benchmark::DoNotOptimize(encode_png(img.image));
    }
    st.SetLabel(st.range(0) == 0 ? "decode" : "encode");
}
BENCHMARK(BM_TerrainCodec)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The generator screen from its start to the pack in place, stepped frame by frame as the
// game runs it (1 s lead-in, one sheet per frame). Wall time includes the idle lead-in frames.
void BM_GeneratorScreen(benchmark::State& st) {
    const std::string rom = rom_bytes();
    if (rom.empty()) return st.SkipWithError("no classic image");
    int frames = 0;
    double worst_frame_ms = 0;
    for (auto _ : st) {
        st.PauseTiming();
        auto h = std::make_unique<eng::testing::Harness>();
        fs::write_file_atomic(fs::user_path("baserom.nes"), rom);
        auto root = std::make_unique<Viewport>();
        root->set_size({384, 240});
        h->tree().set_root(std::move(root));
        kestrin::start_services(h->tree());
        kestrin::start_first_scene(h->tree(), "Scenes/Levels/RomResourceGenerator");
        auto* gen = dynamic_cast<ResourceGenerator*>(
            h->tree().get_root()->find_child("RomResourceGenerator", false, false));
        st.ResumeTiming();
        frames = 0;
        while (gen && !gen->succeeded && !gen->failed && frames < 1000) {
            auto t0 = std::chrono::steady_clock::now();
            h->step(1);
            worst_frame_ms = std::max(
                worst_frame_ms,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            ++frames;
        }
        st.PauseTiming();
        if (!gen || !gen->succeeded) return st.SkipWithError("generation did not finish");
        h.reset();
        st.ResumeTiming();
    }
    st.counters["frames"] = frames;
    st.counters["worst_frame_ms"] = worst_frame_ms;
}
BENCHMARK(BM_GeneratorScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
