// The settings appliers: one handler per option. A handler stores its value in Settings' file
// and, where the option acts on the running game, applies it at once. The window and audio
// appliers also pass every stored video and audio value through set_value at start.
#pragma once

#include <string>

#include "engine/core/node.h"

namespace eng {
class Display;
}

namespace kestrin {

class WindowChanger : public eng::Node {
    ENG_CLASS(WindowChanger, eng::Node)
public:
    static void bind(eng::ClassBuilder<WindowChanger>& b);
    // The display the game shows in (set by the binary; none in tests that run without one).
    static inline eng::Display* display = nullptr;
    static constexpr int FRAME_CAPS[] = {0, 60, 120, 144, 240};

    void window_mode_changed(int new_value = 0);
    void window_size_changed(int new_value = 0);
    void vsync_changed(int new_value = 0);
    void drop_shadows_changed(int new_value = 0);
    void scaling_changed(int new_value = 0);
    void visuals_changed(int new_value = 0);
    void hud_style_changed(int new_value = 0);
    void language_changed(int new_value = 0);
    void frame_limit_changed(int new_value = 0);
    void null_function(int = 0) {}
    void set_window_size(int = 0) {}
    void set_value(const std::string& value_name, const eng::Variant& value);
    // Width of the game picture for a size option, given the centring area's width.
    static int picture_width(int size_option, int area_width);
    // A new window size changes the centring area: the picture width is worked out again.
    void _ready() override;
};

class AudioAdjuster : public eng::Node {
    ENG_CLASS(AudioAdjuster, eng::Node)
public:
    static void bind(eng::ClassBuilder<AudioAdjuster>& b);
    void master_changed(int new_value = 0);
    void music_changed(int new_value = 0);
    void sfx_changed(int new_value = 0);
    void athletic_changed(int new_value = 0);
    void skid_changed(int new_value = 0);
    void extra_sfx_changed(int new_value = 0);
    void pause_bgm_changed(int new_value = 0);
    void menu_bgm_changed(int new_value = 0);
    void blank(int = 0) {}
    void set_value(const std::string& value_name, const eng::Variant& value);
};

class OSCAdjuster : public eng::Node {
    ENG_CLASS(OSCAdjuster, eng::Node)
public:
    static void bind(eng::ClassBuilder<OSCAdjuster>& b);
    void visibility_changed(int new_value = 0);
    void haptic_feedback_changed(int new_value = 0);
    void transition_visibility_changed(int new_value = 0);
};

class DifficultySetter : public eng::Node {
    ENG_CLASS(DifficultySetter, eng::Node)
public:
    static void bind(eng::ClassBuilder<DifficultySetter>& b);
    void damage_style_changed(int new_value = 0);
    void checkpoint_changed(int new_value = 0);
    void inf_lives_changed(int new_value = 0);
    void flag_lives_changed(int new_value = 0);
    void time_limit_changed(int new_value = 0);
    void game_over_changed(int new_value = 0);
    void backscroll_changed(int new_value = 0);
    void level_design_changed(int new_value = 0);
    void extra_checkpoints_changed(int new_value = 0);
    void nimbrel_style_changed(int new_value = 0);
};

class VisualsSetter : public eng::Node {
    ENG_CLASS(VisualsSetter, eng::Node)
public:
    static void bind(eng::ClassBuilder<VisualsSetter>& b);
    void parallax_style_changed(int new_value = 0);
    void liquid_style_changed(int = 0) {}
    void hud_style_changed(int new_value = 0);
    void extra_bgs_changed(int new_value = 0);
    void bg_particles_changed(int new_value = 0);
    void colour_palette_changed(int new_value = 0);
    void rainbow_style_changed(int new_value = 0);
    void transform_style_changed(int new_value = 0);
    void text_shadows_changed(int new_value = 0);
    void transition_bg_changed(int new_value = 0);
    void bridge_changed(int new_value = 0);
    void colourful_pipes_changed(int new_value = 0);
    void ktrq_scroll_changed(int new_value = 0);
    void visible_timers_changed(int new_value = 0);
    void transition_style_changed(int new_value = 0);
    void firebar_style_changed(int new_value = 0);
    void extra_particles(int new_value = 0);
    // Takes the list of enabled packs; every themed node fetches its resources again.
    void resource_pack_loaded(const eng::Array& packs);
};

}  // namespace kestrin
