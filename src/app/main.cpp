// kestrin: the game's binary. Picks the packaged roots and the user folder, then runs the
// first scene with the real-time loop, or headless with one tick per frame.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/options.h"
#include "engine/core/main_loop.h"
#include "engine/io/files.h"
#include "engine/platform/os.h"
#include "engine/scene/packed_scene.h"

namespace stdfs = std::filesystem;

int main(int argc, char** argv) {
    kestrin::Options opt;
    std::string error;
    if (!kestrin::parse_options(argc, argv, opt, error)) {
        std::fprintf(stderr, "kestrin: %s\n\n%s", error.c_str(), kestrin::usage().c_str());
        return 2;
    }
    if (opt.help) {
        std::printf("%s", kestrin::usage().c_str());
        return 0;
    }

    // Packaged roots: the hand-written data/ tree and the assets the build generated. A build
    // made outside the source tree still finds the sources' data/.
    auto roots = eng::fs::default_packaged_roots(opt.data_dir);
    if (opt.data_dir.empty() && (roots.empty() || stdfs::path(roots[0]).filename() != "data"))
        roots.insert(roots.begin(), KESTRIN_SOURCE_DATA_DIR);
    eng::fs::set_packaged_roots(roots);
    eng::os::set_headless(opt.headless);

    std::string user = opt.user_dir.empty() ? eng::fs::default_user_dir() : opt.user_dir;
    std::error_code ec;
    stdfs::create_directories(user, ec);
    if (ec) {
        std::fprintf(stderr, "kestrin: cannot create the user folder '%s': %s\n", user.c_str(), ec.message().c_str());
        return 1;
    }
    eng::fs::set_user_dir(user);

    if (opt.validate_scenes) {
        auto errors = eng::validate_scenes("");
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::printf("%s\n", errors.empty() ? "scenes: all valid" : "scenes: errors found");
        return errors.empty() ? 0 : 1;
    }

    eng::SceneTree tree;
    std::string load_error;
    auto scene = eng::PackedScene::load(opt.scene, &load_error);
    if (!scene) {
        std::fprintf(stderr, "kestrin: cannot start scene '%s': %s\n", opt.scene.c_str(), load_error.c_str());
        return 1;
    }
    eng::Node* first = tree.get_root()->add_child(scene->instantiate().release());
    tree.set_current_scene(first);

    eng::MainLoop loop(tree);
    if (opt.headless) return loop.run_fixed(opt.frames);
    if (opt.frames > 0)
        loop.poll = [&](uint64_t frame) { return frame < opt.frames; };
    return loop.run_realtime(60.0);
}
