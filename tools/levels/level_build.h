// Compiling a whole tree of level sources at once, so the lint can follow pipes and vines
// from one level into another.
#pragma once

#include <string>
#include <vector>

#include "level_lint.h"
#include "level_source.h"

namespace kestrin::levels {

struct SourceFile {
    std::string file;   // as named in messages
    std::string scene;  // packaged scene path
    std::string text;
};

struct BuildResult {
    std::vector<Level> levels;
    std::vector<std::string> errors;  // compile errors, then lint errors
};

// Compiles every source and, when all compile, lints every level.
BuildResult build_levels(const std::vector<SourceFile>& sources, const Legend& legend, const std::string& data_dir,
                         const Physics& physics);

// The packaged scene path of a source below the level source root: "KTR1/World1/1-1.lvl"
// gives "Scenes/Levels/KTR1/World1/1-1".
std::string scene_of_source(const std::string& relative_path);

}  // namespace kestrin::levels
