// kestrin: the game's binary. Picks the packaged roots and the user folder, then runs the
// first scene with the real-time loop, or headless with one tick per frame.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/options.h"
#include "engine/core/main_loop.h"
#include "engine/io/files.h"
#include "engine/scene/packed_scene.h"

namespace stdfs = std::filesystem;

static std::string exe_dir() {
    std::error_code ec;
    stdfs::path p = stdfs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : p.parent_path().string();
}

static std::string default_user_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return (stdfs::path(xdg) / "kestrin").string();
    const char* home = std::getenv("HOME");
    return (stdfs::path(home && *home ? home : ".") / ".local/share/kestrin").string();
}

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

    // Packaged roots: the hand-written data/ tree and the assets the build generated.
    std::string here = exe_dir();
    std::string data = opt.data_dir;
    if (data.empty()) data = stdfs::is_directory(stdfs::path(here) / "data") ? here + "/data" : KESTRIN_SOURCE_DATA_DIR;
    eng::fs::set_packaged_roots({data, here + "/gen"});

    std::string user = opt.user_dir.empty() ? default_user_dir() : opt.user_dir;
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
