// The Global's part of the scene host: start-up steps, covered scene changes, the frozen
// still, screenshots, the ROM and base-pack check and the per-frame actions.
#include <ctime>

#include "assets/resource_generator.h"
#include "assets/resource_getter.h"
#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "assets/rom_verifier.h"
#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "core/wrapper.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/http_request.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/platform/os.h"
#include "engine/platform/trash.h"
#include "engine/audio/audio_server.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera2d.h"
#include "engine/render/viewport.h"
#include "engine/ui/picture_rects.h"

namespace kestrin {

using namespace eng;

// The folders of the user folder that start-up creates.
static const char* const USER_FOLDERS[] = {"custom_characters", "custom_levels", "logs", "marathon_recordings",
                                           "resource_packs",    "saves",         "screenshots"};

std::string Global::service_setting(const std::string& key) {
    // Read and parsed at the first call, then kept for the life of the process, so a later change
    // to the file has no effect until a restart. A missing file gives an empty dictionary.
    static const Dictionary settings = [] {
        auto text = fs::read_packaged("Services.json");
        if (!text) return Dictionary();
        return json_parse(*text).value.as_dictionary();
    }();
    const Variant& v = settings.get(key);
    return v.is(VariantType::STRING) ? v.as_string() : (v.is_nil() ? "" : v.to_string());
}

void Global::_enter_tree() {
    if (!config_path.empty()) return;  // start-up runs once (Global later moves into the viewport)
    // This is the value the guard above tests. The two paths after it must be set before
    // check_for_rom, which reads both.
    config_path = fs::user_dir();
    ROM_PATH = fs::user_path("baserom.nes");
    ROM_ASSETS_PATH = fs::user_path(std::string("resource_packs/") + ROM_PACK_NAME);
    if (is_snapshot) {
        std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char id[16];
        // Weeks are counted in blocks of seven days from the first day of the year, unlike ISO
        // weeks: tm_year 125 and tm_yday 9 give 125 % 100 = 25 and 9 / 7 + 1 = 2, so "25w02".
        std::snprintf(id, sizeof id, "%02dw%02d", utc.tm_year % 100, utc.tm_yday / 7 + 1);
        print_line(std::to_string(now) + " Partial snapshot build ID: " + id);
    }
    version_number = fs::read_packaged("version.txt").value_or("");
    // The file's closing line break is no part of the version.
    while (!version_number.empty() && (version_number.back() == '\n' || version_number.back() == '\r'))
        version_number.pop_back();
    start_version_check();
    for (const char* f : USER_FOLDERS) fs::make_dirs(fs::user_path(f));
    check_for_rom();
    start(move_into_game_viewport());
}

// server_version stays at -1 until the check ends, then holds the number received or -2 for a
// failure.
void Global::start_version_check() {
    std::string url = service_setting("version_check_url");
    if (url.empty()) {
        server_version = -2;  // no address: the check fails quietly
        return;
    }
    auto* http = add_child(new HttpRequest());
    http->set_name("VersionCheck");
    http->request_completed.connect(this, [this](int result, int status, std::vector<std::string>, std::string body) {
        if (result == HttpRequest::RESULT_SUCCESS && status == 200) {
            char* end = nullptr;
            long v = std::strtol(body.c_str(), &end, 10);
            // strtol leaves end at the start of the body when it finds no number, which tells a
            // reply of "0" from one without digits. Text after the number is ignored.
            server_version = end != body.c_str() ? int(v) : -2;
        } else {
            server_version = -2;
        }
    });
    // A request that is refused at once is marked as failed here and not left looking as if it
    // were still under way.
    if (http->request(url) != 0) server_version = -2;
}

// Waits a frame so that the move does not happen inside the _enter_tree that started it.
// Reparenting enters the tree again, which the config_path guard there catches.
Task Global::move_into_game_viewport() {
    co_await next_frame();
    Node* vp = get_tree()->get_root()->get_node_or_null(NodePath(Wrapper::GAME_VIEWPORT_PATH));
    if (!vp) co_return;  // a scene started on its own: Global stays where it is
    game_viewport = vp;
    reparent(vp, false);
}

// Gives null only while there is neither a game viewport nor a tree, which is why callers test the
// result.
Node* Global::get_game_viewport() const {
    if (Node* vp = game_viewport.get()) return vp;
    return get_tree() ? get_tree()->get_root() : nullptr;
}

void Global::check_for_rom() {
    // Cleared first, so a repeated call forgets a ROM or pack that has since gone. Without a ROM
    // file the base pack is not looked at; with an invalid one it still is.
    rom_path = "";
    rom_assets_exist = false;
    if (!fs::file_exists(ROM_PATH)) return;
    if (ROMVerifier::is_valid_rom(ROM_PATH)) rom_path = ROM_PATH;
    if (fs::dir_exists(ROM_ASSETS_PATH)) {
        // The base pack's description is a few lines; a larger file is no description of ours.
        constexpr size_t kMaxPackInfoBytes = 64 * 1024;
        // Asks for one byte more than the limit: 65536 bytes are accepted, while 65537 bytes show
        // that the file is larger and it is dropped unparsed.
        auto text = fs::read_file_head(ROM_ASSETS_PATH + "/pack_info.json", kMaxPackInfoBytes + 1);
        if (text && text->size() > kMaxPackInfoBytes) text.reset();
        JsonParse info = text ? json_parse(*text) : JsonParse{};
        const Variant& version = info.value.as_dictionary().get("version");
        if (info.ok() && text && version.is_num() && version.as_int() == ROM_ASSETS_VERSION) {
            rom_assets_exist = true;
        } else {
            // A missing, oversized, unparsable or differently versioned description all end here,
            // and the whole pack folder is moved away.
            ResourceGenerator::updating = true;
            os::TrashResult r = os::move_to_trash(ROM_ASSETS_PATH);
            // A stale pack must not be taken as current at the next start: delete it when it
            // cannot even be moved aside.
            if (!r.ok) {
                push_warning("could not move the stale base pack to the trash: " + r.error);
                fs::remove_all(ROM_ASSETS_PATH);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Covered scene changes

Node* Global::transition_part(const std::string& name) const {
    Node* t = get_node_or_null(NodePath("Transition"));
    if (!t) return nullptr;
    // The other parts are searched for below the Transition node, so that node itself needs its
    // own case. Either lookup can give null.
    return name == "Transition" ? t : t->find_child(name, true, false);
}

void Global::transition_to_scene(const std::string& scene_path) {
    // Runs as Global's own sequence: the screen that asked is freed on the way.
    start(run_transition(scene_path));
}

// The path is taken by value because the sequence outlives the call, and a reference to the
// caller's string could dangle after the first wait.
Task Global::run_transition(std::string scene_path) {
    fade_transition = Settings::get_int("visuals", "transition_animation", 0) != 0;
    // There is no wait between this test and the assignment below, so two requests in the same
    // frame cannot both go on.
    if (transitioning_scene) co_return;
    transitioning_scene = true;
    Node* anim = transition_part("AnimationPlayer");
    if (fade_transition && anim) {
        anim->call("play", {"FadeIn"});
        auto* player = dynamic_cast<AnimationPlayer*>(anim);
        // Waits only if the animation is running. Otherwise the signal might not come, the
        // sequence would hang here and transitioning_scene would block later requests.
        if (player && player->is_playing()) co_await signal_of(player->animation_finished);
        co_await wait_real(0.1);
    } else {
        cover_screen(true);
        co_await wait_real(0.1);
    }
    Wrapper::change_scene(*get_tree(), scene_path);
    co_await wait_real(0.15);
    // Looked up again after the waits and the scene change, so that no raw pointer from before
    // them is used.
    anim = transition_part("AnimationPlayer");
    if (fade_transition && anim) {
        // The fade back is started but not awaited, so transition_finished is emitted while it
        // still plays.
        anim->call("play_backwards", {"FadeIn"});
    } else {
        if (anim && anim->call("has_animation", {"RESET"}).as_bool()) anim->call("play", {"RESET"});
        cover_screen(false);
    }
    transitioning_scene = false;
    transition_finished.emit();
}

void Global::cover_screen(bool covered) {
    // A fade can leave the block transparent, so its alpha is set to 1 before the cover is shown.
    // Uncovering only hides the cover and leaves the alpha alone.
    if (covered)
        if (Node* block = transition_part("TransitionBlock")) block->set_indexed("modulate:a", 1.0);
    if (Node* cover = transition_part("Transition")) cover->set("visible", covered);
}

Task Global::do_fake_transition(double duration) {
    auto* player = dynamic_cast<AnimationPlayer*>(transition_part("AnimationPlayer"));
    if (fade_transition && player) {
        player->play("FadeIn");
        if (player->is_playing()) co_await signal_of(player->animation_finished);
        co_await wait(duration);
        player->play_backwards("FadeIn");
    } else {
        cover_screen(true);
        co_await wait(duration + 0.05);
        cover_screen(false);
    }
}

void Global::freeze_screen() {
    // The fallback value is 1, so nothing is frozen unless the setting holds another value.
    if (Settings::get_int("video", "visuals", 1) == 1) return;
    auto* vp = dynamic_cast<Viewport*>(get_game_viewport());
    Node* cover = transition_part("Transition");
    auto* freeze = dynamic_cast<TextureRect*>(transition_part("Freeze"));
    if (!vp || !cover || !freeze) return;
    // The still lies below the Transition node, so that node must be visible too. The check above
    // requires all three parts first, so a failed freeze does not leave a bare cover on the
    // screen.
    cover->set("visible", true);
    freeze->show();
    freeze->set_texture(std::make_shared<Texture2D>(vp->get_image()));
}

void Global::close_freeze() {
    if (Node* f = transition_part("Freeze")) f->set("visible", false);
    if (Node* t = transition_part("Transition")) t->set("visible", false);
}

void Global::open_marathon_results() {
    if (Node* n = get_node_or_null(NodePath("GameHUD/MarathonResults")); n && n->has_method("open")) n->call("open");
}

void Global::open_disco_results() {
    if (Node* n = get_node_or_null(NodePath("GameHUD/DiscoResults")); n && n->has_method("open")) n->call("open");
}

// ---------------------------------------------------------------------------------------------
// Screenshots and the per-frame actions

void Global::take_screenshot() {
    auto* vp = dynamic_cast<Viewport*>(get_game_viewport());
    if (!vp) {
        log_error("no picture to save");
        return;
    }
    std::string name = "screenshots/screenshot_" + std::to_string(int64_t(os::get_unix_time())) + ".png";
    // An empty picture is turned into an empty string without calling the encoder, so it takes the
    // same error path as a failed encoding.
    std::string png = vp->get_picture().empty() ? std::string() : encode_png(vp->get_picture());
    if (png.empty()) {
        log_error("the picture could not be encoded");
        return;
    }
    std::string err;
    if (fs::write_user_file(name, png, &err))
        log_comment("Screenshot Saved!");
    else
        log_error(err);
}

void Global::per_frame_actions() {
    Input& in = Input::get();
    if (in.is_action_just_pressed("debug_reload")) {
        // The caches are emptied before level_theme_changed goes out; listeners that reload on the
        // signal would otherwise get the old resources back.
        ResourceSetter::cache.clear();
        ResourceSetterNew::clear_cache();
        ResourceGetter::cache.clear();
        if (AudioManager* audio = AudioManager::get()) audio->current_level_theme = "";
        level_theme_changed.emit();
        log_comment("Reloaded resource packs!");
    }
    // Searched for by name each frame, so the counter may be absent or be added later.
    Node* fps = find_child("FPSCount", true, false);
    if (fps) {
        if (in.is_action_just_pressed("toggle_fps_count")) fps->set("visible", !fps->get("visible").as_bool());
        fps->set("text", std::to_string(int64_t(get_tree()->get_frames_per_second())) + " FPS");
    }
    // Scaled by the time scale, so slow motion also slows the P-switch: a frame of 0.02 seconds at
    // scale 0.5 takes 0.01 off the timer.
    update_p_switch(get_tree()->get_unscaled_delta() * get_tree()->get_time_scale());
#ifdef KESTRIN_DEVELOPMENT_BUILD
    if (in.is_key_pressed(Key::F11) && !debug_mode) {
        if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("switch");
        debug_mode = true;
        log_comment("Debug Mode enabled! some bugs may occur!");
    }
#endif
    if (in.is_action_just_pressed("ui_screenshot")) take_screenshot();

    // Positional sounds are heard from the game camera.
    auto* vp = dynamic_cast<Viewport*>(get_game_viewport());
    // Looked up each frame because the camera can change with the scene. The second listener value
    // is half the visible width, so a view 400 wide gives 200. Without a camera the listener is
    // cleared, so an old position does not linger.
    Camera2D* cam = vp ? vp->get_camera_2d() : nullptr;
    if (cam)
        AudioServer::get().set_listener(cam->get_screen_center_position(), vp->get_visible_rect().size.x / 2.0);
    else
        AudioServer::get().clear_listener();
}

}  // namespace kestrin
