// Cost of a theme change in a scene of 1,000 themed animated sprites showing 20 documents:
// cold (the change clears the shared caches, so each document is parsed, walked and its
// picture decoded once), warm (the broadcast re-resolves with the caches full), and with the
// caches switched off (every node parses its document). The argument is the number of enabled
// packs besides BaseAssets, none of which holds the files (one existence test each per lookup).
#include <benchmark/benchmark.h>

#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/testing/harness.h"

namespace {

using kestrin::ResourceSetterNew;

// Resolver i takes document i % DOCUMENTS, so 1,000 nodes over 20 documents give 50 nodes to each;
// with the caches on, those 50 share one parsed document.
constexpr int NODES = 1000;
constexpr int DOCUMENTS = 20;

// The tree in h holds the nodes, and global and resolvers are plain pointers into it, so they are
// good only while the Scene lives.
struct Scene {
    eng::testing::Harness h;
    kestrin::Global* global = nullptr;
    std::vector<ResourceSetterNew*> resolvers;

    // The order matters: the package root, the pack setting and the files are in place before the
    // first resolver is given a document to look up.
    Scene(int packs, bool use_cache) {
        std::string pkg = h.user_dir() + "/pkg";
        std::vector<std::string> roots{pkg};
        for (const auto& r : eng::fs::packaged_roots()) roots.push_back(r);
        eng::fs::set_packaged_roots(roots);
        global = h.tree().get_root()->add_child(new kestrin::Global());
        auto* settings = h.tree().get_root()->add_child(new kestrin::Settings());
        eng::Array enabled;
        // With packs = 3 the list becomes Pack0, Pack1, Pack2, BaseAssets; with 0 it is BaseAssets
        // alone. The pack folders are made but left empty, so a lookup in them finds nothing.
        for (int p = 0; p < packs; ++p) {
            std::string name = "Pack" + std::to_string(p);
            eng::fs::make_dirs(h.user_dir() + "/resource_packs/" + name);
            enabled.push_back(name);
        }
        enabled.push_back("BaseAssets");
        settings->set_setting("visuals", "resource_packs", enabled);
        for (int d = 0; d < DOCUMENTS; ++d) {
            std::string dir = pkg + "/Assets/Bench/";
            eng::fs::make_dirs(dir);
            std::string name = "Thing" + std::to_string(d);
            for (const char* theme : {"Overworld", "Underground"})
                eng::fs::write_file_atomic(dir + name + theme + ".png",
                                           eng::encode_png(eng::Image(64, 32, 0xff000000u | uint32_t(d))));
            // The rectangles fit the 64x32 pictures written above: idle and walk take the four
            // 16x16 cells of the top row, hit the first cell of the row below.
            std::string anims =
                R"({"idle": {"frames": [[0, 0, 16, 16], [16, 0, 16, 16]], "speed": 4, "loop": true},
              "walk": {"frames": [[32, 0, 16, 16], [48, 0, 16, 16]], "speed": 8, "loop": true},
              "hit": {"frames": [[0, 16, 16, 16]], "speed": 1, "loop": false}})";
            // Underground has an entry of its own, while the Overworld picture is named only under
            // default, so the two themes used below lead to different pictures.
            eng::fs::write_file_atomic(dir + name + ".json", R"({"animations": )" + anims +
                                                                 R"(, "variations": {
                "Underground": {"source": ")" + name + R"(Underground.png"},
                "Castle": {"link": "Underground"},
                "default": {"Night": {"source": ")" + name + R"(Overworld.png"}, "source": ")" +
                                                                 name +
                                                                 R"(Overworld.png"}},
                "properties": {"speed_scale": 1.5}})");
        }
        for (int i = 0; i < NODES; ++i) {
            auto* sprite = h.tree().get_root()->add_child(new eng::AnimatedSprite2D());
            // The resolver is fully set up before add_child, so it enters the tree with its
            // target, cache flag and document known.
            auto* r = new ResourceSetterNew();
            r->node_to_affect = sprite;
            r->property_node = sprite;
            r->property_name = "sprite_frames";
            r->use_cache = use_cache;
            r->set_resource_json(
                kestrin::JsonDocument::at("Assets/Bench/Thing" + std::to_string(i % DOCUMENTS) + ".json"));
            resolvers.push_back(h.tree().get_root()->add_child(r));
        }
    }
};

void BM_ThemeChangeCold(benchmark::State& st) {
    Scene scene(int(st.range(0)), true);
    bool under = false;
    for (auto _ : st) {
        // Flipping first makes the calls alternate Underground, Overworld, Underground, so no two
        // calls in a row pass the same theme.
        under = !under;
        scene.global->set_level_theme(under ? "Underground" : "Overworld");
    }
    // Counts one item per node, so the reported rate is sprites re-resolved per second, not theme
    // changes.
    st.SetItemsProcessed(int64_t(st.iterations()) * NODES);
}
BENCHMARK(BM_ThemeChangeCold)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ThemeBroadcastWarm(benchmark::State& st) {
    Scene scene(int(st.range(0)), true);
    // Emits the signal directly instead of setting a theme: the theme stays as it was and the
    // caches are not cleared between rounds.
    for (auto _ : st) scene.global->level_theme_changed.emit();
    st.SetItemsProcessed(int64_t(st.iterations()) * NODES);
}
BENCHMARK(BM_ThemeBroadcastWarm)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ThemeChangeWithoutCache(benchmark::State& st) {
    // The same scene and theme flips as the cold run, differing only in use_cache, so the two
    // times can be compared directly.
    Scene scene(int(st.range(0)), false);
    bool under = false;
    for (auto _ : st) {
        under = !under;
        scene.global->set_level_theme(under ? "Underground" : "Overworld");
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * NODES);
}
BENCHMARK(BM_ThemeChangeWithoutCache)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
