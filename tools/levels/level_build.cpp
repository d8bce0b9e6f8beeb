/*
 * Compiles level sources one by one, keeping the first error of each, and lints them as a set once
 * none has failed.
 */
#include "level_build.h"

namespace kestrin::levels {

BuildResult build_levels(const std::vector<SourceFile>& sources, const Legend& legend, const std::string& data_dir,
                         const Physics& physics) {
    BuildResult r;
    r.levels.reserve(sources.size());
    for (const auto& s : sources) {
        try {
            r.levels.push_back(compile_level(s.file, s.scene, s.text, legend));
        } catch (const LevelError& e) {
            r.errors.push_back(e.what());
        }
    }
    if (!r.errors.empty()) return r;
    LintContext ctx;
    ctx.data_dir = data_dir;
    ctx.physics = physics;
    // These point into r.levels, so that vector must not grow or be reordered while the lint runs.
    for (const auto& lv : r.levels) ctx.levels[lv.scene] = &lv;
    for (const auto& lv : r.levels) {
        auto errs = lint_level(lv, ctx);
        r.errors.insert(r.errors.end(), errs.begin(), errs.end());
    }
    return r;
}

std::string scene_of_source(const std::string& relative_path) {
    std::string p = relative_path;
    // "KTR1/World1/1-1.lvl" loses its last four characters; a path without that ending, or a bare
    // ".lvl", stays whole.
    if (p.size() > 4 && p.compare(p.size() - 4, 4, ".lvl") == 0) p.resize(p.size() - 4);
    return "Scenes/Levels/" + p;
}

}  // namespace kestrin::levels
