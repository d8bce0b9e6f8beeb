// kestrin_lvl --legend LEGEND --physics ClassicPhysics.json --data DATA_DIR --src LEVELS_DIR --out GEN_LEVELS_DIR
// Compiles every .lvl below LEVELS_DIR into GEN_LEVELS_DIR/<same folders>/<name>.scene.json,
// after the lint passed on all of them. Other files beside the sources are ignored.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "level_build.h"
#include "source_text.h"
#include "tool_main.h"

namespace fs = std::filesystem;
using namespace kestrin::levels;

int main(int argc, char** argv) {
    return kestrin::gfx::run_tool("kestrin_lvl", argc, argv, [](const kestrin::gfx::ToolArgs& args) {
        const std::string legend_file = args.one("legend");
        Legend legend = Legend::parse(legend_file, kestrin::gfx::read_file(legend_file));
        const std::string physics_file = args.one("physics");
        Physics physics = Physics::parse(physics_file, kestrin::gfx::read_file(physics_file));
        const fs::path src = args.one("src"), out = args.one("out");

        std::vector<SourceFile> sources;
        for (const auto& e : fs::recursive_directory_iterator(src))
            if (e.is_regular_file() && e.path().extension() == ".lvl") {
                std::string rel = fs::relative(e.path(), src).generic_string();
                sources.push_back({e.path().string(), scene_of_source(rel), kestrin::gfx::read_file(e.path().string())});
            }
        std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.scene < b.scene; });

        BuildResult r = build_levels(sources, legend, args.one("data"), physics);
        if (!r.errors.empty()) {
            for (const auto& e : r.errors) std::cerr << e << "\n";
            throw std::runtime_error(std::to_string(r.errors.size()) + " problem(s) in the level sources");
        }

        // Scenes written by the previous run that no source makes any more are removed, so a
        // deleted source does not leave its scene behind for the game to find.
        const fs::path manifest = out / ".compiled-levels";
        std::set<std::string> before, now;
        {
            std::ifstream in(manifest);
            for (std::string line; std::getline(in, line);)
                if (!line.empty()) before.insert(line);
        }
        for (const auto& lv : r.levels) {
            std::string rel = lv.scene.substr(std::string("Scenes/Levels/").size()) + ".scene.json";
            now.insert(rel);
            std::string text = lv.scene_json.dump(1, '\t') + "\n";
            kestrin::gfx::write_file((out / rel).string(), text);
        }
        for (const auto& old : before)
            if (!now.count(old) && old.find("..") == std::string::npos) fs::remove(out / old);
        std::ostringstream list;
        for (const auto& n : now) list << n << "\n";
        kestrin::gfx::write_file(manifest.string(), list.str());
    });
}
