/*
 * Turns option changes into stored settings and, for some options, into an immediate effect on the
 * display, the audio buses, the game viewport, the locale or Global. Handlers write through
 * store() into the Settings dictionary, and display options also go through apply_display().
 * Settings::apply_settings reaches the window and audio handlers by key name through set_value.
 * Most other handlers stop at storing, and readers fetch the value later. Settings, the display
 * and Global may each be absent; the step that needs one is then skipped and the rest still runs.
 */
#include "core/settings_appliers.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "core/settings.h"
#include "core/wrapper.h"
#include "engine/audio/audio_server.h"
#include "engine/core/scene_tree.h"
#include "engine/io/translation.h"
#include "engine/platform/window_sdl.h"
#include "engine/render/viewport.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(WindowChanger)
ENG_REGISTER(AudioAdjuster)
ENG_REGISTER(OSCAdjuster)
ENG_REGISTER(DifficultySetter)
ENG_REGISTER(VisualsSetter)

static void store(const char* section, const char* key, const Variant& value) {
    if (Settings* s = Settings::get()) s->set_setting(section, key, value);
}

// A pointer to a member function carries no default arguments, so the header's new_value = 0 has
// to be given again as the bound default. The bound name is the method's own, so renaming a
// handler changes the name that callers by name must use.
#define BIND_HANDLER(Class, name) b.method(#name, &Class::name, {0})

// ---------------------------------------------------------------------------------------------
// Window

void WindowChanger::bind(ClassBuilder<WindowChanger>& b) {
    BIND_HANDLER(WindowChanger, window_mode_changed);
    BIND_HANDLER(WindowChanger, window_size_changed);
    BIND_HANDLER(WindowChanger, vsync_changed);
    BIND_HANDLER(WindowChanger, drop_shadows_changed);
    BIND_HANDLER(WindowChanger, scaling_changed);
    BIND_HANDLER(WindowChanger, visuals_changed);
    BIND_HANDLER(WindowChanger, hud_style_changed);
    BIND_HANDLER(WindowChanger, language_changed);
    BIND_HANDLER(WindowChanger, frame_limit_changed);
    BIND_HANDLER(WindowChanger, null_function);
    BIND_HANDLER(WindowChanger, set_window_size);
    // Settings::apply_settings checks for a method of this very name before it calls, so under
    // another name no stored video value would be applied at start.
    b.method("set_value", &WindowChanger::set_value);
}

static void apply_display(const std::function<void(DisplaySettings&)>& change) {
    if (!WindowChanger::display) return;
    // Works on a copy of the present settings and applies it whole, so a handler that sets one
    // field leaves the others as they were.
    DisplaySettings s = WindowChanger::display->settings();
    change(s);
    WindowChanger::display->apply(s);
}

void WindowChanger::window_mode_changed(int v) {
    store("video", "mode", v);
    if (v == 0) apply_display([](DisplaySettings& s) { s.mode = DisplaySettings::Mode::WINDOWED; });
    else if (v == 1) apply_display([](DisplaySettings& s) { s.mode = DisplaySettings::Mode::BORDERLESS_FULLSCREEN; });
}

void WindowChanger::_ready() {
    // The size option is read when the deferred call runs, so a choice made in the meantime
    // counts.
    if (auto* root = dynamic_cast<Viewport*>(get_tree() ? get_tree()->get_root() : nullptr))
        root->size_changed.connect(this, [this] {
            // The centring area takes its new size as the frame lays out; follow it then.
            call_deferred([this] { window_size_changed(int(Settings::get_int("video", "size", 1))); });
        });
}

int WindowChanger::picture_width(int size_option, int area_width) {
    // Option 2 fills the area, 1 asks for 384, anything else for 256, and the area caps them all:
    // option 1 gives 384 in an area 426 wide but 300 in one 300 wide.
    int target = size_option == 2 ? area_width : size_option == 1 ? 384 : 256;
    return std::min(target, area_width);
}

void WindowChanger::window_size_changed(int v) {
    // Stored before the lookups, so the choice is kept even when the picture's nodes are not in
    // the tree and the resize is given up.
    store("video", "size", v);
    SceneTree* tree = get_tree();
    if (!tree) return;
    auto* area = dynamic_cast<Control*>(tree->get_root()->get_node_or_null(NodePath(Wrapper::CENTER_CONTAINER_PATH)));
    auto* container =
        dynamic_cast<Control*>(tree->get_root()->get_node_or_null(NodePath(Wrapper::VIEWPORT_CONTAINER_PATH)));
    auto* vp = dynamic_cast<Viewport*>(tree->get_root()->get_node_or_null(NodePath(Wrapper::GAME_VIEWPORT_PATH)));
    if (!area || !container || !vp) return;
    // The area the centring container is laid out in (its own size never drops below the
    // picture it centres).
    int width = picture_width(v, int(std::floor(area->get_parent_area_size().x)));
    // Only the width follows the option. The viewport, the container's minimum and its current
    // size take the same width, so picture and container stay in step, and heights are left alone.
    Vector2i size = vp->get_size();
    vp->set_size({width, size.y});
    container->set_custom_minimum_size(Vector2(width, container->custom_minimum_size.y));
    container->set_size(Vector2(width, container->get_size().y));
}

void WindowChanger::vsync_changed(int v) {
    store("video", "vsync", v);
    apply_display([v](DisplaySettings& s) { s.vsync = v == 1; });
}

void WindowChanger::drop_shadows_changed(int v) { store("video", "drop_shadows", v); }

void WindowChanger::scaling_changed(int v) {
    store("video", "scaling", v);
    apply_display([v](DisplaySettings& s) { s.integer_scaling = v == 0; });
}

void WindowChanger::visuals_changed(int v) {
    store("video", "visuals", v);
    // 0: the picture at its own resolution, scaled as a whole, positions on whole pixels.
    apply_display([v](DisplaySettings& s) { s.scale_elements = v != 0; });
    // The viewport's pixel snapping is the other half of option 0 and has to change with
    // scale_elements: 0 gives snapping on and scaling by element off, 1 the reverse.
    if (SceneTree* tree = get_tree())
        if (auto* vp = dynamic_cast<Viewport*>(tree->get_root()->get_node_or_null(NodePath(Wrapper::GAME_VIEWPORT_PATH))))
            vp->snap_2d_transforms_to_pixel = v == 0;
}

void WindowChanger::hud_style_changed(int v) { store("video", "hud_size", v); }

// Takes a list index but stores the language code, under game/lang, where Settings::_enter_tree
// reads it at the next start.
void WindowChanger::language_changed(int v) {
    // An index beyond the language list picks the nearest language.
    int index = std::clamp(v, 0, int(Global::lang_codes.size()) - 1);
    // With three codes, 7 picks index 2 and -1 picks index 0. The list needs at least one entry
    // for the clamp's bounds to be in order.
    const std::string& code = Global::lang_codes[size_t(index)];
    set_locale(code);
    if (SceneTree* tree = get_tree()) retranslate_tree(tree->get_root());
    store("game", "lang", code);
}

void WindowChanger::frame_limit_changed(int v) {
    store("video", "frame_limit", v);
    // Index 3 gives 144; an index outside the table, such as 9 or -1, gives 0, the same as the
    // first entry. The setting keeps the index as it came, not the cap.
    int cap = (v >= 0 && v < int(std::size(FRAME_CAPS))) ? FRAME_CAPS[v] : 0;
    apply_display([cap](DisplaySettings& s) { s.frame_limit = cap; });
}

// A name outside the chain is ignored, so a new video key needs a branch here to take effect at
// start. hud_style is a second name for hud_size and is stored under hud_size; palette and
// window_size end in empty handlers.
void WindowChanger::set_value(const std::string& name, const Variant& value) {
    int v = int(value.as_int(0));
    if (name == "mode") window_mode_changed(v);
    else if (name == "size") window_size_changed(v);
    else if (name == "vsync") vsync_changed(v);
    else if (name == "drop_shadows") drop_shadows_changed(v);
    else if (name == "scaling") scaling_changed(v);
    else if (name == "visuals") visuals_changed(v);
    else if (name == "palette") null_function(v);
    else if (name == "hud_size" || name == "hud_style") hud_style_changed(v);
    else if (name == "frame_limit") frame_limit_changed(v);
    else if (name == "window_size") set_window_size(v);
}

// ---------------------------------------------------------------------------------------------
// Audio

void AudioAdjuster::bind(ClassBuilder<AudioAdjuster>& b) {
    BIND_HANDLER(AudioAdjuster, master_changed);
    BIND_HANDLER(AudioAdjuster, music_changed);
    BIND_HANDLER(AudioAdjuster, sfx_changed);
    BIND_HANDLER(AudioAdjuster, athletic_changed);
    BIND_HANDLER(AudioAdjuster, skid_changed);
    BIND_HANDLER(AudioAdjuster, extra_sfx_changed);
    BIND_HANDLER(AudioAdjuster, pause_bgm_changed);
    BIND_HANDLER(AudioAdjuster, menu_bgm_changed);
    BIND_HANDLER(AudioAdjuster, blank);
    b.method("set_value", &AudioAdjuster::set_value);
}

void AudioAdjuster::master_changed(int v) {
    store("audio", "master", v);
    // The option runs in tenths: 7 gives a linear volume of 0.7. Dividing as float matters, since
    // integer division would turn every step from 1 to 9 into 0.
    AudioServer::get().set_bus_volume_linear(AudioServer::BUS_MASTER, float(v) / 10.0f);
}
void AudioAdjuster::music_changed(int v) {
    store("audio", "music", v);
    AudioServer::get().set_bus_volume_linear(AudioServer::BUS_MUSIC, float(v) / 10.0f);
}
void AudioAdjuster::sfx_changed(int v) {
    store("audio", "sfx", v);
    AudioServer::get().set_bus_volume_linear(AudioServer::BUS_SFX, float(v) / 10.0f);
}
// The key written is extra_bgm, and set_value pairs it with that name; athletic_bgm goes to
// blank() and so stays as it was loaded.
void AudioAdjuster::athletic_changed(int v) { store("audio", "extra_bgm", v); }
void AudioAdjuster::skid_changed(int v) { store("audio", "skid_sfx", v); }
void AudioAdjuster::extra_sfx_changed(int v) { store("audio", "extra_sfx", v); }
void AudioAdjuster::pause_bgm_changed(int v) { store("audio", "pause_bgm", v); }
void AudioAdjuster::menu_bgm_changed(int v) { store("audio", "menu_bgm", v); }

void AudioAdjuster::set_value(const std::string& name, const Variant& value) {
    int v = int(value.as_int(0));
    if (name == "master") master_changed(v);
    else if (name == "music") music_changed(v);
    else if (name == "sfx") sfx_changed(v);
    else if (name == "athletic_bgm") blank(v);
    else if (name == "extra_bgm") athletic_changed(v);
    else if (name == "skid_sfx") skid_changed(v);
    else if (name == "extra_sfx") extra_sfx_changed(v);
    else if (name == "pause_bgm") pause_bgm_changed(v);
    else if (name == "menu_bgm") menu_bgm_changed(v);
}

// ---------------------------------------------------------------------------------------------
// Touch controls, difficulty and visuals: mostly stored for their readers

void OSCAdjuster::bind(ClassBuilder<OSCAdjuster>& b) {
    // OSCAdjuster, DifficultySetter and VisualsSetter have no set_value, and apply_settings walks
    // only video and audio, so values loaded for them count only once a reader asks Settings.
    BIND_HANDLER(OSCAdjuster, visibility_changed);
    BIND_HANDLER(OSCAdjuster, haptic_feedback_changed);
    BIND_HANDLER(OSCAdjuster, transition_visibility_changed);
}
void OSCAdjuster::visibility_changed(int v) { store("osc", "visibility", v); }
void OSCAdjuster::haptic_feedback_changed(int v) { store("osc", "haptic_feedback", v); }
void OSCAdjuster::transition_visibility_changed(int v) { store("osc", "transition_visibility", v); }

void DifficultySetter::bind(ClassBuilder<DifficultySetter>& b) {
    BIND_HANDLER(DifficultySetter, damage_style_changed);
    BIND_HANDLER(DifficultySetter, checkpoint_changed);
    BIND_HANDLER(DifficultySetter, inf_lives_changed);
    BIND_HANDLER(DifficultySetter, flag_lives_changed);
    BIND_HANDLER(DifficultySetter, time_limit_changed);
    BIND_HANDLER(DifficultySetter, game_over_changed);
    BIND_HANDLER(DifficultySetter, backscroll_changed);
    BIND_HANDLER(DifficultySetter, level_design_changed);
    BIND_HANDLER(DifficultySetter, extra_checkpoints_changed);
    BIND_HANDLER(DifficultySetter, nimbrel_style_changed);
}
// Several keys differ from the handler names (checkpoint_style, flagpole_lives, back_scroll). They
// have to match defaults(), or load_settings would not check their kind and readers of the listed
// key would miss the change.
void DifficultySetter::damage_style_changed(int v) { store("difficulty", "damage_style", v); }
void DifficultySetter::checkpoint_changed(int v) { store("difficulty", "checkpoint_style", v); }
void DifficultySetter::inf_lives_changed(int v) { store("difficulty", "inf_lives", v); }
void DifficultySetter::flag_lives_changed(int v) { store("difficulty", "flagpole_lives", v); }
void DifficultySetter::time_limit_changed(int v) { store("difficulty", "time_limit", v); }
void DifficultySetter::game_over_changed(int v) { store("difficulty", "game_over_behaviour", v); }
void DifficultySetter::backscroll_changed(int v) { store("difficulty", "back_scroll", v); }
void DifficultySetter::level_design_changed(int v) { store("difficulty", "level_design", v); }
void DifficultySetter::extra_checkpoints_changed(int v) { store("difficulty", "extra_checkpoints", v); }
void DifficultySetter::nimbrel_style_changed(int v) { store("difficulty", "nimbrel_style", v); }

void VisualsSetter::bind(ClassBuilder<VisualsSetter>& b) {
    BIND_HANDLER(VisualsSetter, parallax_style_changed);
    BIND_HANDLER(VisualsSetter, liquid_style_changed);
    BIND_HANDLER(VisualsSetter, hud_style_changed);
    BIND_HANDLER(VisualsSetter, extra_bgs_changed);
    BIND_HANDLER(VisualsSetter, bg_particles_changed);
    BIND_HANDLER(VisualsSetter, colour_palette_changed);
    BIND_HANDLER(VisualsSetter, rainbow_style_changed);
    BIND_HANDLER(VisualsSetter, transform_style_changed);
    BIND_HANDLER(VisualsSetter, text_shadows_changed);
    BIND_HANDLER(VisualsSetter, transition_bg_changed);
    BIND_HANDLER(VisualsSetter, bridge_changed);
    BIND_HANDLER(VisualsSetter, colourful_pipes_changed);
    BIND_HANDLER(VisualsSetter, ktrq_scroll_changed);
    BIND_HANDLER(VisualsSetter, visible_timers_changed);
    BIND_HANDLER(VisualsSetter, transition_style_changed);
    BIND_HANDLER(VisualsSetter, firebar_style_changed);
    BIND_HANDLER(VisualsSetter, extra_particles);
    // Bound without the macro because it takes a list, for which the macro's default of 0 would
    // not fit.
    b.method("resource_pack_loaded", &VisualsSetter::resource_pack_loaded);
}
void VisualsSetter::parallax_style_changed(int v) { store("visuals", "parallax_style", v); }
void VisualsSetter::hud_style_changed(int v) { store("visuals", "modern_hud", v); }
void VisualsSetter::extra_bgs_changed(int v) { store("visuals", "extra_bgs", v); }
void VisualsSetter::bg_particles_changed(int v) { store("visuals", "bg_particles", v); }
// palette has no entry in defaults(), nor has transition_bg below, so a reader must bring its own
// default, and load_settings takes a stored value of any kind for them.
void VisualsSetter::colour_palette_changed(int v) { store("visuals", "palette", v); }
void VisualsSetter::rainbow_style_changed(int v) { store("visuals", "rainbow_style", v); }
void VisualsSetter::transform_style_changed(int v) { store("visuals", "transform_style", v); }
void VisualsSetter::text_shadows_changed(int v) {
    store("visuals", "text_shadows", v);
    // Emitted after the store, so a listener that reads the setting back gets the new value.
    if (Global* g = Global::get()) g->text_shadow_changed.emit();
}
void VisualsSetter::transition_bg_changed(int v) { store("visuals", "transition_bg", v); }
void VisualsSetter::bridge_changed(int v) { store("visuals", "bridge_animation", v); }
void VisualsSetter::colourful_pipes_changed(int v) { store("visuals", "colour_pipes", v); }
void VisualsSetter::ktrq_scroll_changed(int v) { store("visuals", "ktrq_scroll", v); }
void VisualsSetter::visible_timers_changed(int v) { store("visuals", "visible_timers", v); }
void VisualsSetter::transition_style_changed(int v) {
    store("visuals", "transition_animation", v);
    if (Global* g = Global::get()) g->fade_transition = v != 0;
}
void VisualsSetter::firebar_style_changed(int v) { store("visuals", "firebar_style", v); }
void VisualsSetter::extra_particles(int v) { store("visuals", "extra_particles", v); }
// The list goes unused and nothing is stored; the signal alone carries the news.
void VisualsSetter::resource_pack_loaded(const Array&) {
    if (Global* g = Global::get()) g->level_theme_changed.emit();
}

}  // namespace kestrin
