// kestrin: the game's binary. Picks the packaged roots and the user folder, then runs the
// first scene with the real-time loop, or headless with one tick per frame.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/options.h"
#include "engine/audio/audio_backend_headless.h"
#include "engine/audio/audio_backend_sdl.h"
#include "engine/core/main_loop.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/input/input_script.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/platform/os.h"
#include "core/startup.h"
#include "assets/rom_verifier.h"
#include "core/display_nodes.h"
#include "core/settings.h"
#include "core/settings_appliers.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/window_sdl.h"
#include "engine/render/frame_presenter.h"
#include "engine/render/viewport.h"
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
        std::set<std::string> placed;
        auto errors = eng::validate_scenes("", &placed);
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        // Not an error: the report says which settings have nothing to act on yet.
        for (const auto& c : kestrin::unplaced_display_nodes(placed))
            std::printf("scenes: no scene places the display node %s\n", c.c_str());
        std::printf("%s\n", errors.empty() ? "scenes: all valid" : "scenes: errors found");
        return errors.empty() ? 0 : 1;
    }

    // The game's actions and their default bindings.
    if (std::string map_error = kestrin::load_input_map(); !map_error.empty())
        std::fprintf(stderr, "kestrin: %s\n", map_error.c_str());
    eng::InputScript script;
    if (!opt.input_script.empty()) {
        std::string script_error;
        if (!script.load_file(opt.input_script, script_error)) {
            std::fprintf(stderr, "kestrin: %s\n", script_error.c_str());
            return 1;
        }
        for (const auto& a : script.unknown_actions())
            std::fprintf(stderr, "kestrin: %s: unknown action '%s'\n", opt.input_script.c_str(), a.c_str());
    }

    eng::SceneTree tree;
    // The tree's root is the window's picture; the game viewport inside the root scene holds
    // the game itself.
    tree.set_root(std::make_unique<eng::Viewport>());
    auto* root_viewport = static_cast<eng::Viewport*>(tree.get_root());

    // The display: a window, or the same frames kept in memory for headless runs.
    std::unique_ptr<eng::Display> display;
    if (opt.headless)
        display = std::make_unique<eng::HeadlessDisplay>();
    else
        display = std::make_unique<eng::SdlWindow>();
    std::string display_error;
    if (!display->open("Kestrin", opt.headless ? eng::Vector2i(384, 240) : eng::Vector2i(768, 480), display_error)) {
        std::fprintf(stderr, "kestrin: cannot open the window: %s\n", display_error.c_str());
        return 1;
    }
    eng::SdlInput sdl_input;
    if (!opt.headless) {
        sdl_input.init();
        display->event_handler = [&](const SDL_Event& e) { sdl_input.handle_event(e); };
        sdl_input.set_window_to_game(
            [&](eng::Vector2 p) { return display->window_to_picture(p, root_viewport->get_size()); });
    }
    eng::FramePresenter presenter(*root_viewport, *display);
    for (const auto& shot : opt.screenshots) presenter.add_screenshot(shot.frame, shot.file);
    kestrin::WindowChanger::display = display.get();
    // A file dropped on the window goes where the file dialog's choice would go.
    display->file_dropped.connect([&](std::string path) {
        tree.call_group(kestrin::ROMVerifier::FILE_DROP_GROUP, "drop_file", {path});
    });
    display->window_resized.connect([&](eng::Vector2i size) {
        if (auto* settings = kestrin::Settings::get()) settings->update_window_size(size.x, size.y);
    });

    eng::Input::get().attach(tree);
    eng::HeadlessAudioBackend headless_audio;
    eng::SdlAudioBackend device_audio;
    if (opt.headless) {
        headless_audio.attach(tree);
    } else {
        std::string audio_error;
        if (device_audio.open(audio_error))
            device_audio.attach(tree);
        else {
            std::fprintf(stderr, "kestrin: no sound: %s\n", audio_error.c_str());
            headless_audio.attach(tree);
        }
    }
    kestrin::start_services(tree);
    if (!kestrin::start_first_scene(tree, opt.scene)) return 1;

    eng::MainLoop loop(tree);
    loop.poll = [&](uint64_t frame) {
        if (!display->poll()) return false;
        script.apply(frame);
        return opt.frames == 0 || frame < opt.frames;
    };
    loop.present = [&] { presenter.present(loop.frames_run()); };
    int code = opt.headless ? loop.run_fixed(opt.frames) : loop.run_realtime(0.0);
    for (const auto& e : presenter.errors()) std::fprintf(stderr, "kestrin: %s\n", e.c_str());
    kestrin::WindowChanger::display = nullptr;
    return presenter.errors().empty() ? code : 1;
}
