// kestrin: the game's binary. Picks the packaged roots and the user folder, then runs the
// first scene with the real-time loop, or headless with one tick per frame.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <fstream>
#include <thread>

#include "app/level_map.h"
#include "app/options.h"
#include "app/route_finder.h"
#include "app/run_recorder.h"
#include "app/full_run.h"
#include "app/proof_run.h"
#include "frontend/wispel_race_handler.h"
#include "engine/audio/audio_backend_headless.h"
#include "engine/audio/audio_backend_sdl.h"
#include "engine/core/main_loop.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/input/input_script.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/platform/os.h"
#include "engine/platform/random.h"
#include "core/startup.h"
#include "assets/rom_verifier.h"
#include "assets/sheet_routing.h"
#include "core/display_nodes.h"
#include "core/settings.h"
#include "core/settings_appliers.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/window_sdl.h"
#include "engine/render/frame_presenter.h"
#include "engine/render/viewport.h"
#include "engine/scene/packed_scene.h"

namespace stdfs = std::filesystem;
// Any fixed number does; changing it changes what every recorded run meets.
constexpr uint64_t REPLAY_SEED = 1;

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
        for (auto& e : kestrin::unrouted_sheets("Scenes")) errors.push_back(std::move(e));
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
    // Headless and recorded runs keep time in frames, so the stopwatch of a replayed run reads
    // the same on every machine; the clock goes with the tree, whichever way main returns.
    struct FrameClock {
        ~FrameClock() { eng::os::set_frame_clock(nullptr); }
    } frame_clock;
    // For the same reason they draw the same random numbers: a recording, a proof or a found
    // route plays back only when every fish, king and thrower chooses as it did.
    if (opt.headless || !opt.record_file.empty()) {
        eng::os::set_frame_clock([&tree] { return tree.get_physics_frames(); });
        eng::rng::seed(REPLAY_SEED);
    }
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
    // Finding the sound device (or finding there is none) can take a tenth of a second, and the
    // controller database and the pads a few milliseconds, so the window starts them after its
    // first picture is on screen, the sound device on a thread of its own so that the game does
    // not stop for it. Until the device is there the sounds run on the game clock as in a
    // headless run (pads plugged in before arrive as device-added events once they start).
    eng::HeadlessAudioBackend headless_audio;
    eng::SdlAudioBackend device_audio;
    headless_audio.attach(tree);
    bool devices_started = opt.headless;
    std::thread sound_opener;
    enum SoundState { OPENING, OPEN, FAILED };
    std::atomic<int> sound_state{OPENING};
    std::string sound_error;
    auto start_devices = [&] {
        devices_started = true;
        sdl_input.init();
        sound_opener = std::thread([&] { sound_state = device_audio.open(sound_error, false) ? OPEN : FAILED; });
    };
    // On the main thread, once the device has answered: the device takes over the mixing.
    auto take_sound_device = [&] {
        if (!sound_opener.joinable() || sound_state == OPENING) return;
        sound_opener.join();
        if (sound_state == FAILED) {
            std::fprintf(stderr, "kestrin: no sound: %s\n", sound_error.c_str());
            return;
        }
        headless_audio.detach();
        device_audio.attach(tree);
        device_audio.resume();
    };
    kestrin::start_services(tree);
    if (opt.race_colour >= 0) kestrin::WispelRaceHandler::wispel_colour = opt.race_colour;
    kestrin::ProofRun* proof = nullptr;
    bool level_run = opt.proof || opt.challenge || !opt.route_file.empty();
    if (level_run) {
        kestrin::ProofRun::prepare(opt.challenge);
        proof = static_cast<kestrin::ProofRun*>(tree.get_root()->add_child(new kestrin::ProofRun()));
        proof->challenge = opt.challenge;
        proof->race_colour = opt.race_colour;
        proof->quit_when_done = opt.proof;
    }
    kestrin::FullRun* full_run = nullptr;
    if (!opt.full_run_root.empty()) {
        full_run = static_cast<kestrin::FullRun*>(tree.get_root()->add_child(new kestrin::FullRun()));
        full_run->proof_root = opt.full_run_root;
        full_run->last_level = opt.full_run_end;
        full_run->begin();
    }
    if (!kestrin::start_first_scene(tree, opt.scene)) return 1;

    if (!opt.map_file.empty()) {
        if (!opt.headless) {
            std::fprintf(stderr, "kestrin: --map needs --headless\n");
            return 2;
        }
        if (opt.frames == 0) opt.frames = 10;  // the level settles: theme, background, blocks
    }

    // A proof that never ends still has to stop: ten minutes of game time.
    uint64_t frames = opt.frames;
    if ((opt.proof || !opt.route_file.empty()) && frames == 0) frames = 60 * 60 * 10;
    // A campaign of 32 levels and their cards: two hours of game time at most.
    if (full_run && frames == 0) frames = 60 * 60 * 120;

    eng::MainLoop loop(tree);
    kestrin::RunRecorder recorder;
    loop.poll = [&](uint64_t frame) {
        if (!display->poll()) return false;
        script.apply(frame);
        if (full_run) full_run->apply(frame);
        if (!opt.record_file.empty()) recorder.sample(frame);
        return frames == 0 || frame < frames;
    };
    loop.present = [&] {
        presenter.present(loop.frames_run());
        if (!devices_started) start_devices();
        take_sound_device();
    };
    loop.frame_interval = [&] { return display->frame_interval(); };

    if (!opt.route_file.empty()) {
        kestrin::RouteSearch search;
        search.max_frames = frames;
        if (!script.commands().empty()) {
            search.prefix_frames = script.commands().back().frame + 1;
            std::ifstream prefix(opt.input_script);
            for (std::string line; std::getline(prefix, line);)
                if (!line.empty() && line[0] != '#') search.prefix_lines.push_back(line);
        }
        std::string report;
        int found = kestrin::find_route(loop, *proof, opt.route_file, search, report);
        if (sound_opener.joinable()) sound_opener.join();
        std::fprintf(found == 0 ? stdout : stderr, "%s\n", report.c_str());
        return found;
    }
    int code = 0;
    if (opt.headless) code = loop.run_fixed(frames);
    // A recorded run steps like a headless one, one tick per frame paced to the tick rate,
    // so that its replay sees every press on the same tick.
    else if (!opt.record_file.empty()) code = loop.run_paced();
    else code = loop.run_realtime();
    if (sound_opener.joinable()) sound_opener.join();
    if (!opt.record_file.empty()) {
        std::string record_error = recorder.write(opt.record_file, loop.frames_run());
        if (!record_error.empty()) {
            std::fprintf(stderr, "kestrin: %s\n", record_error.c_str());
            code = 1;
        }
    }
    if (full_run) {
        full_run->give_up("not finished within " + std::to_string(frames) + " frames");
        const bool ok = full_run->status() == kestrin::FullRun::FINISHED;
        std::fprintf(ok ? stdout : stderr, "%s\n", full_run->report().c_str());
        code = ok ? 0 : 1;
    } else if (proof && opt.proof) {
        proof->give_up("not finished within " + std::to_string(frames) + " frames");
        std::fprintf(proof->status() == kestrin::ProofRun::FINISHED ? stdout : stderr, "%s\n", proof->report().c_str());
        code = proof->status() == kestrin::ProofRun::FINISHED ? 0 : 1;
    } else if (proof && !proof->report().empty()) {
        std::printf("%s\n", proof->report().c_str());
    }
    for (const auto& e : presenter.errors()) std::fprintf(stderr, "kestrin: %s\n", e.c_str());
    if (!opt.map_file.empty()) {
        std::string map_error;
        if (!kestrin::write_level_map(tree, *root_viewport, opt.map_file, map_error)) {
            std::fprintf(stderr, "kestrin: %s: %s\n", opt.map_file.c_str(), map_error.c_str());
            code = 1;
        }
    }
    kestrin::WindowChanger::display = nullptr;
    return presenter.errors().empty() ? code : 1;
}
