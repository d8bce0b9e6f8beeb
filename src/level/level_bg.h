// LevelBG: the layered, scrolling background of a level (sky, hills or bushes, mushrooms or
// trees, liquid, weather, clouds, ceiling edge, foreground, and the disco lights and crowd of
// the fourth campaign). It is the child "LevelBG" of a level root and redraws whenever an
// option, the theme or the time of day changes. The pictures come from the scene's themed
// resolvers; this node only decides which layers show and how they scroll.
#pragma once

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/node2d.h"
#include "engine/io/texture.h"

namespace eng {
class Parallax2D;
}

namespace kestrin {

class LevelBG : public eng::Node2D {
    ENG_CLASS(LevelBG, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<LevelBG>& b);
    LevelBG();

    enum Primary { HILLS = 0, BUSH = 1, PRIMARY_NONE = 2, PRIMARY_AUTO = 3 };
    enum Second { SECOND_NONE = 0, MUSHROOMS = 1, TREES = 2 };
    enum Time { DAY = 0, NIGHT = 1, TIME_AUTO = 2 };
    enum Particles { PARTICLES_NONE = 0, SNOW = 1, LEAVES = 2, EMBER = 3, PARTICLES_AUTO = 4 };
    enum Liquid { LIQUID_NONE = 0, WATER = 1, LAVA = 2, POISON = 3 };
    enum Order { BEHIND = 0, IN_FRONT = 1 };

    // ----- Options (each setter redraws at once) -----
    int primary_layer = HILLS;
    int second_layer = SECOND_NONE;
    eng::Vector2 second_layer_offset;
    int time_of_day = DAY;
    int particles = PARTICLES_NONE;
    int liquid_layer = LIQUID_NONE;
    bool overlay_clouds = false;
    int second_layer_order = BEHIND;
    int liquid_offset = 8;

    // ----- Tunables, set by the background's asset description -----
    double sky_scroll_speed = -4.0;
    bool can_tree_tint = true;
    bool can_mushroom_tint = true;
    bool top_edge_enabled = true;
    eng::Vector2 primary_layer_size{512, 512};
    eng::Vector2 secondary_layer_size{512, 512};
    eng::Vector2 sky_layer_size{512, 512};

    // ----- Disco state -----
    double combo_progress = 0.0;
    double visual_progress = 0.0;
    static constexpr double disco_sfx_threshold[3] = {0.05, 0.5, 0.8};

    // Setters of the options: store and redraw.
    void set_primary_layer(int v);
    void set_second_layer(int v);
    void set_second_layer_offset(const eng::Vector2& v);
    void set_time_of_day(int v);
    void set_particles(int v);
    void set_liquid_layer(int v);
    void set_overlay_clouds(bool v);
    void set_second_layer_order(int v);
    void set_liquid_offset(int v);
    int get_primary_layer() const { return primary_layer; }
    int get_second_layer() const { return second_layer; }
    eng::Vector2 get_second_layer_offset() const { return second_layer_offset; }
    int get_time_of_day() const { return time_of_day; }
    int get_particles() const { return particles; }
    int get_liquid_layer() const { return liquid_layer; }
    bool get_overlay_clouds() const { return overlay_clouds; }
    int get_second_layer_order() const { return second_layer_order; }
    int get_liquid_offset() const { return liquid_offset; }

    // Applies every option and setting to the layers (nothing while outside the game tree).
    void update_visuals();
    // Sets the named option (the level loader writes the background record through it).
    void set_value(const eng::Variant& value, const std::string& option);
    // The secondary layer's offset y becomes −value.
    void set_second_y_offset(double value);
    // The secondary layer's scroll scale for the current order: 0.4 behind, 0.6 in front.
    double secondary_scale() const { return second_layer_order == IN_FRONT ? 0.6 : 0.4; }
    // Repeat count of every layer for a view width: (ceil(width / 512) + 1) × 2.
    static int repeat_count(double view_width);

    void _ready() override;
    void _physics_process(double delta) override;

private:
    // The horizontal scroll scale each layer has in the scene, before the parallax setting.
    double sky_own_scale_ = 1.0, primary_own_scale_ = 1.0;
    bool own_scales_read_ = false;
    bool resolved_ = false;  // the "Auto" options have been worked out against the level
    // Which options the level left to "Auto": they are worked out again when the theme or the
    // time of day changes, so the background keeps following the level.
    bool auto_time_ = false, auto_primary_ = false, auto_particles_ = false;
    // Crowd passes in flight: the member each is at and the progress it started with.
    struct CrowdPass {
        size_t next = 0;
        double progress = 0.0;
    };
    std::vector<CrowdPass> passes_;

    eng::Node2D* item(const char* path) const;
    eng::Parallax2D* layer(const char* path) const;
    void on_level_ready();
    void resolve_auto_options();
    // The scenery pictures follow the background's own time of day, not only the game's.
    void theme_pictures(bool night);
    void disco_visuals(double delta);
    void end_crowd_pass(double p);
};

// Copies one pixel of a picture into a colour property of another node.
class ColourPaletteSampler : public eng::Node {
    ENG_CLASS(ColourPaletteSampler, eng::Node)
public:
    static void bind(eng::ClassBuilder<ColourPaletteSampler>& b);

    eng::Vector2i coords;
    eng::ObjectRef<eng::Node> node_to_affect;
    std::string value_to_set;
    eng::Signal<> updated;

    // The sampled picture.
    const eng::Ref<eng::Texture2D>& get_texture() const { return texture_; }
    // Changes the picture and samples it again.
    void set_texture(const eng::Ref<eng::Texture2D>& t);
    // Writes the picture's pixel at coords into value_to_set of node_to_affect; emits updated.
    void update();

    void _ready() override;

private:
    eng::Ref<eng::Texture2D> texture_;
};

// The older background kind without options: it only applies the parallax setting to its
// layers and keeps their repeat count covering the view.
class LegacyLevelBG : public eng::Node2D {
    ENG_CLASS(LegacyLevelBG, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<LegacyLevelBG>& b);
    LegacyLevelBG();
    double scroll_scale = 0.5;  // used by parallax_style 1

    // Repeat count of every layer for a view width: ceil(width / 512) + 1.
    static int repeat_count(double view_width);

    void _ready() override;
    void _process(double delta) override;

private:
    int last_repeat_ = -1;
};

}  // namespace kestrin
