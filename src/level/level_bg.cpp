/*
 * Draws a level's layered background and keeps it in step with the theme, the time of day, the
 * player's visual settings and the disco combo. The option setters store their value and call
 * update_visuals, which sets the child layers from the current fields. Options left on Auto are
 * resolved in two stages, particles in _ready and the rest once the level root is ready, and again
 * on theme or time signals. Each physics tick places the top edge, fits the repeat counts to the
 * view and drives the crowd. ColourPaletteSampler and LegacyLevelBG work on their own, one copying
 * a picture's colour to a node, the other adjusting plain parallax layers.
 */
#include "level/level_bg.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/log.h"
#include "engine/render/camera2d.h"
#include "engine/render/parallax2d.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "level/disco_level.h"
#include "level/level.h"

namespace kestrin {

using eng::PropertyHint;
using eng::Vector2;

namespace {

// One generator is seeded once and shared by the backgrounds, so repeated refreshes continue its
// sequence instead of starting again.
std::mt19937& crowd_random() {
    static std::mt19937 rng(std::random_device{}());
    return rng;
}

double view_width(const eng::Node* n) {
    auto* vp = dynamic_cast<eng::Viewport*>(n->get_viewport_node());
    return vp ? vp->get_visible_rect().size.x : 0.0;
}

eng::Camera2D* view_camera(const eng::Node* n) {
    auto* vp = dynamic_cast<eng::Viewport*>(n->get_viewport_node());
    return vp ? vp->get_camera_2d() : nullptr;
}

// Horizontal scroll scale after the player's parallax setting: none, half, or the layer's own.
double styled_scale(double own) {
    // At 1.0 a layer moves along with the level and shows no depth. A value other than 0 or 1
    // keeps the layer's own scale.
    switch (Settings::get_int("visuals", "parallax_style", 2)) {
        case 0: return 1.0;
        case 1: return 0.5;
        default: return own;
    }
}

// Accepts null, so a background scene may leave out layers without each caller having to test for
// them.
void set_shown(eng::Node2D* n, bool on) {
    if (n) n->set_visible(on);
}

}  // namespace

void LevelBG::bind(eng::ClassBuilder<LevelBG>& b) {
    b.property("primary_layer", &LevelBG::get_primary_layer, &LevelBG::set_primary_layer, PropertyHint::ENUM,
               "Hills,Bush,None,Auto");
    b.property("second_layer", &LevelBG::get_second_layer, &LevelBG::set_second_layer, PropertyHint::ENUM,
               "None,Mushrooms,Trees");
    b.property("second_layer_offset", &LevelBG::get_second_layer_offset, &LevelBG::set_second_layer_offset);
    b.property("time_of_day", &LevelBG::get_time_of_day, &LevelBG::set_time_of_day, PropertyHint::ENUM,
               "Day,Night,Auto");
    b.property("particles", &LevelBG::get_particles, &LevelBG::set_particles, PropertyHint::ENUM,
               "None,Snow,Leaves,Ember,Auto");
    b.property("liquid_layer", &LevelBG::get_liquid_layer, &LevelBG::set_liquid_layer, PropertyHint::ENUM,
               "None,Water,Lava,Poison");
    b.property("overlay_clouds", &LevelBG::get_overlay_clouds, &LevelBG::set_overlay_clouds);
    b.property("second_layer_order", &LevelBG::get_second_layer_order, &LevelBG::set_second_layer_order,
               PropertyHint::ENUM, "Behind,In Front");
    b.property("liquid_offset", &LevelBG::get_liquid_offset, &LevelBG::set_liquid_offset);
    // These plain fields have no setter, so a change made at run time shows at the next
    // update_visuals call.
    b.property("sky_scroll_speed", &LevelBG::sky_scroll_speed);
    b.property("can_tree_tint", &LevelBG::can_tree_tint);
    b.property("can_mushroom_tint", &LevelBG::can_mushroom_tint);
    b.property("top_edge_enabled", &LevelBG::top_edge_enabled);
    b.property("primary_layer_size", &LevelBG::primary_layer_size);
    b.property("secondary_layer_size", &LevelBG::secondary_layer_size);
    b.property("sky_layer_size", &LevelBG::sky_layer_size);
    // Both progress values are worked out anew while the level runs, so they are kept out of
    // stored scenes.
    b.property("combo_progress", &LevelBG::combo_progress).storage = false;
    b.property("visual_progress", &LevelBG::visual_progress).storage = false;
    b.method("update_visuals", &LevelBG::update_visuals);
    b.method("set_value", &LevelBG::set_value);
    b.method("set_second_y_offset", &LevelBG::set_second_y_offset);
}

LevelBG::LevelBG() { set_physics_process(true); }

// The setters clamp to the range of their choices and then refresh at once. While a scene is still
// loading the refresh returns early, and on_level_ready makes up for it.
void LevelBG::set_primary_layer(int v) { primary_layer = std::clamp(v, 0, 3); update_visuals(); }
void LevelBG::set_second_layer(int v) { second_layer = std::clamp(v, 0, 2); update_visuals(); }
void LevelBG::set_second_layer_offset(const Vector2& v) { second_layer_offset = v; update_visuals(); }
void LevelBG::set_time_of_day(int v) { time_of_day = std::clamp(v, 0, 2); update_visuals(); }
void LevelBG::set_particles(int v) { particles = std::clamp(v, 0, 4); update_visuals(); }
void LevelBG::set_liquid_layer(int v) { liquid_layer = std::clamp(v, 0, 3); update_visuals(); }
void LevelBG::set_overlay_clouds(bool v) { overlay_clouds = v; update_visuals(); }
void LevelBG::set_second_layer_order(int v) { second_layer_order = std::clamp(v, 0, 1); update_visuals(); }
void LevelBG::set_liquid_offset(int v) { liquid_offset = v; update_visuals(); }

void LevelBG::set_value(const eng::Variant& value, const std::string& option) {
    // The record's offset is a lift: a whole number n places the secondary layer at y = −n.
    if (option == "second_layer_offset" && value.is_num()) {
        set_second_y_offset(value.as_float());
        return;
    }
    if (!has_property(option)) {
        eng::push_error("LevelBG: no background option \"" + option + "\"");
        return;
    }
    // A level file's number outside an option's choices is refused rather than clamped.
    static const std::pair<const char*, int> choices[] = {{"primary_layer", 4}, {"second_layer", 3}, {"time_of_day", 3},
                                                          {"particles", 5},     {"liquid_layer", 4}, {"second_layer_order", 2}};
    // The counts have to match the choices listed in bind: primary_layer has four, so 0 to 3 pass
    // and 4 is refused. A value that is not a number becomes -1 and is refused as well.
    for (const auto& [name, count] : choices) {
        if (option != name) continue;
        const int64_t v = value.is_num() ? int64_t(value.as_float(-1)) : -1;
        if (v < 0 || v >= count) {
            eng::push_error("LevelBG: background option \"" + option + "\" has no choice " + value.to_string());
            return;
        }
    }
    set(option, value);
}

// Keeps the sideways offset and flips the sign, as y grows downwards: a lift of 32 stores y = -32,
// and update_visuals then places the layer at 64 - 32 = 32.
void LevelBG::set_second_y_offset(double value) { set_second_layer_offset({second_layer_offset.x, -value}); }

// The picture period is taken as 512 wide, with one spare on top of what the view needs, and the
// sum is doubled. A view 480 wide gives (1 + 1) * 2 = 4, one 1024 wide gives 6, and a width of
// zero still gives 2.
int LevelBG::repeat_count(double w) { return (int(std::ceil(std::max(0.0, w) / 512.0)) + 1) * 2; }

eng::Node2D* LevelBG::item(const char* path) const { return get_node_as<eng::Node2D>(eng::NodePath(path)); }
eng::Parallax2D* LevelBG::layer(const char* path) const { return get_node_as<eng::Parallax2D>(eng::NodePath(path)); }

void LevelBG::_ready() {
    // The scales are read once, before update_visuals overwrites them with the styled ones;
    // reading them again later would take a styled value for the layer's own.
    if (!own_scales_read_) {
        if (auto* s = layer("SkyLayer")) sky_own_scale_ = s->scroll_scale.x;
        if (auto* p = layer("PrimaryLayer")) primary_own_scale_ = p->scroll_scale.x;
        own_scales_read_ = true;
    }
    // The flag remembers that the choice was Auto, because resolving replaces the field with a
    // concrete value. Without it, a theme change from Snow to Castle could not switch from snow to
    // embers.
    if (particles == PARTICLES_AUTO) auto_particles_ = true;
    resolve_auto_options();
    // The level root readies after its children; the rest waits for it.
    Node* root = get_parent();
    // Children become ready before their parent, so during a normal load the root is not ready yet
    // and this connects. When the background joins a level that is already running, the second
    // stage follows at once.
    if (root && !root->is_node_ready())
        root->ready.connect(this, [this] { on_level_ready(); }, eng::CONNECT_ONE_SHOT);
    else
        on_level_ready();
}

void LevelBG::on_level_ready() {
    // Guards against a second run, which would connect the signals twice.
    if (resolved_) return;
    resolved_ = true;
    Global* g = Global::get();
    // The Auto choices are noted here and not in _ready, so a value that the level sets while it
    // gets ready still counts.
    if (time_of_day == TIME_AUTO) auto_time_ = true;
    if (primary_layer == PRIMARY_AUTO) auto_primary_ = true;
    resolve_auto_options();
    // Drawn behind everything else of the level.
    if (Node* root = get_parent(); root && get_index() != 0) {
        // The move is deferred because the root may still be working through its children. The
        // parent is compared again when it runs, since the node may have been moved elsewhere by
        // then.
        root->call_deferred([this, root] {
            if (get_parent() == root) root->move_child(this, 0);
        });
    }
    if (g) {
        g->level_theme_changed.connect(this, [this] {
            resolve_auto_options();
            update_visuals();
        });
        g->level_time_changed.connect(this, [this] {
            resolve_auto_options();
            update_visuals();
        });
    }
    update_visuals();
}

void LevelBG::resolve_auto_options() {
    Global* g = Global::get();
    const std::string theme = g ? g->get_level_theme() : "Overworld";
    if (auto_particles_) {
        if (theme == "Snow") particles = SNOW;
        else if (theme == "Jungle") particles = LEAVES;
        else if (theme == "Castle") particles = EMBER;
        else particles = PARTICLES_AUTO;
    }
    if (!resolved_) return;  // time and primary layer wait for the level
    // Settled before the primary layer, whose choice below depends on whether it is night.
    if (auto_time_) time_of_day = (g && g->get_theme_time() == "Night") ? NIGHT : DAY;
    if (auto_primary_) {
        const int world = g ? g->world_num : 1;
        // Bushes need both a Jungle or Autumn theme and either a world from 5 to 8 or night.
        // Jungle in world 4 by day therefore gets hills, and the same world at night gets bushes.
        const bool bushy = (theme == "Jungle" || theme == "Autumn") && ((world >= 5 && world <= 8) || time_of_day == NIGHT);
        primary_layer = bushy ? BUSH : HILLS;
    }
}

void LevelBG::theme_pictures(bool night) {
    const char* const time = night ? "Night" : "Day";
    for (const char* group : {"PrimaryLayer", "SecondaryLayer", "SkyLayer/Far"}) {
        eng::Node* g = get_node_or_null(eng::NodePath(group));
        if (!g) continue;
        // The class filter in this search is what makes the static_cast below valid.
        for (eng::Node* n : g->find_children("*", "ResourceSetterNew", true, false)) {
            auto* r = static_cast<ResourceSetterNew*>(n);
            // Setters refresh the background often, so a setter node that already has the right
            // time is passed over to avoid fetching its picture again.
            if (r->force_properties.has("Time") && r->force_properties.get("Time").to_string() == time) continue;
            r->force_properties.set("Time", time);
            r->update_resource();
        }
    }
}

void LevelBG::update_visuals() {
    // Setters also run before the node is in the tree, when the layers cannot be relied on yet.
    if (!is_inside_tree()) return;
    const std::string theme = Global::get() ? Global::get()->get_level_theme() : "Overworld";
    const bool particles_on = Settings::get_int("visuals", "bg_particles", 1) == 1;

    // The stored time of day picks the sky; "Auto" not yet worked out follows the game's clock.
    const bool night = time_of_day == NIGHT ||
                       (time_of_day == TIME_AUTO && Global::get() && Global::get()->get_theme_time() == "Night");
    set_shown(item("SkyLayer/Day"), !night);
    set_shown(item("SkyLayer/Night"), night);
    theme_pictures(night);

    set_shown(item("PrimaryLayer"), primary_layer != PRIMARY_AUTO);
    set_shown(item("PrimaryLayer/Hills"), primary_layer == HILLS);
    set_shown(item("PrimaryLayer/Bush"), primary_layer == BUSH);

    // The layer's own scale is kept in p, apart from the styled one, because the haze below is
    // worked out from it and should not change with the parallax setting.
    const double p = secondary_scale();
    auto* sky = layer("SkyLayer");
    auto* primary = layer("PrimaryLayer");
    auto* secondary = layer("SecondaryLayer");
    if (sky) sky->scroll_scale.x = styled_scale(sky_own_scale_);
    if (primary) primary->scroll_scale.x = styled_scale(primary_own_scale_);
    if (secondary) secondary->scroll_scale.x = styled_scale(p);

    auto* liquid = layer("LiquidLayer");
    // The parent is hidden too when no liquid is chosen. The children below are each shown by
    // their own value, so at most one of them is visible.
    set_shown(liquid, liquid_layer > 0);
    set_shown(item("LiquidLayer/Water"), liquid_layer == WATER);
    set_shown(item("LiquidLayer/Lava"), liquid_layer == LAVA);
    set_shown(item("LiquidLayer/Poison"), liquid_layer == POISON);
    if (liquid) liquid->scroll_offset.y = liquid_offset;

    set_shown(item("OverlayLayer/Particles"), particles_on);
    set_shown(item("OverlayLayer/Particles/Snow"), particles == SNOW);
    set_shown(item("OverlayLayer/Particles/Leaves"), particles == LEAVES);
    set_shown(item("OverlayLayer/Particles/LavaEmber"), particles == EMBER);

    if (sky) sky->autoscroll.x = sky_scroll_speed;

    set_shown(secondary, second_layer > 0);
    set_shown(item("SecondaryLayer/Mushrooms"), second_layer == MUSHROOMS);
    set_shown(item("SecondaryLayer/Trees"), second_layer == TREES);
    // The stored offset is added to the layer's base place of (80, 64), so an offset of (0, 0)
    // leaves it there.
    if (secondary) secondary->scroll_offset = Vector2(80, 64) + second_layer_offset;

    // Start each layer from where the camera already is, so nothing jumps on the first frame.
    if (eng::Camera2D* cam = view_camera(this)) {
        const double cx = cam->get_screen_center_position().x;
        for (eng::Parallax2D* l : {sky, primary, secondary})
            if (l && l->scroll_scale.x != 0.0) l->screen_offset.x = cx / l->scroll_scale.x;
    }

    if (eng::Node* row = get_node_or_null(eng::NodePath("CrowdLayer/Spudges"))) {
        std::uniform_int_distribution<int> d(-5, 5);
        // Gives each crowd member a random shift of -5 to 5 so the row looks uneven. It goes into
        // the sprite's offset, because disco_visuals keeps moving the node's position and would
        // wipe it out.
        for (eng::Node* m : row->get_children())
            if (auto* sprite = dynamic_cast<eng::Sprite2D*>(m)) sprite->offset.y = d(crowd_random());
    }

    // Each far layer's haze ("Tint" anywhere under it) fades with its depth.
    const double tint_alpha = 1.0 - p;
    auto set_tints = [tint_alpha](eng::Node* group, bool enabled) {
        if (!group) return;
        for (eng::Node* n : group->find_children("Tint", "", true, false))
            if (auto* t = dynamic_cast<eng::Node2D*>(n)) {
                t->set_visible(enabled);
                t->modulate.a = enabled ? tint_alpha : 0.0;
            }
    };
    set_tints(item("SecondaryLayer/Mushrooms"), can_mushroom_tint);
    set_tints(item("SecondaryLayer/Trees"), can_tree_tint);
    if (sky) sky->repeat_size = sky_layer_size;
    if (primary) primary->repeat_size = primary_layer_size;
    if (secondary) secondary->repeat_size = secondary_layer_size;

    // Behind: the hills are drawn over the trees; in front: the trees over the hills.
    if (primary && secondary && primary->get_parent() == this && secondary->get_parent() == this) {
        // Later children draw on top, so the two indexes tell which layer covers the other. With
        // the primary at 2 and the secondary at 3, BEHIND moves the primary to 3 and the secondary
        // slides down to 2. If the order already fits, nothing moves.
        const int pi = primary->get_index(), si = secondary->get_index();
        const bool primary_above = pi > si;
        if (primary_above != (second_layer_order == BEHIND)) move_child(primary, si);
    }

    // The clouds follow the particle setting as well, so turning background particles off hides
    // them even when the level asks for them.
    set_shown(item("OverlayLayer/CloudLayer"), overlay_clouds && particles_on);

    static const char* const indoor[] = {"Underground", "Castle", "GhostHouse", "Bonus"};
    // The top edge closes off the ceiling of indoor themes, and it shows only together with the
    // hills and when the level allows it.
    const bool indoor_theme = std::find(std::begin(indoor), std::end(indoor), theme) != std::end(indoor);
    set_shown(item("PrimaryLayer/TopEdge"), indoor_theme && primary_layer == HILLS && top_edge_enabled);
}

void LevelBG::_physics_process(double delta) {
    disco_visuals(delta);
    Level* level = Level::current();
    if (!level) return;
    if (auto* edge = item("PrimaryLayer/TopEdge")) {
        double h = 0.0;
        // A sprite showing part of a sheet is as tall as its region, not as the whole texture. If
        // the node is no textured sprite, the height stays 0.
        if (auto* s = dynamic_cast<eng::Sprite2D*>(edge); s && s->get_texture())
            h = s->region_enabled ? s->region_rect.size.y : s->get_texture()->get_height();
        const Vector2 at = edge->get_global_position();
        // Set in global coordinates on every tick, so the edge holds its height at the top of the
        // level: a vertical_height of -208 and a picture 16 high give y = -224.
        edge->set_global_position({at.x, level->vertical_height - h});
    }
    // Worked out on every tick because the width of the view can change while the level runs.
    const int times = repeat_count(view_width(this));
    static const char* const layers[] = {"SkyLayer",        "PrimaryLayer",  "DiscoBits/Rainbow", "DiscoBits/SpotLights",
                                         "SecondaryLayer",  "OverlayLayer/CloudLayer", "OverlayLayer/Particles",
                                         "LiquidLayer",     "CrowdLayer",    "FGLayer"};
    for (const char* path : layers)
        if (auto* l = layer(path)) l->repeat_times = times;
}

void LevelBG::disco_visuals(double delta) {
    if (!Level::current()) return;
    auto* bits = item("DiscoBits");
    auto* crowd = item("CrowdLayer");
    set_shown(bits, DiscoLevel::in_disco_level);
    set_shown(crowd, DiscoLevel::in_disco_level);
    // Returns after the hiding above, so leaving disco play makes both groups disappear, while the
    // progress values stay where they were.
    if (!DiscoLevel::in_disco_level) return;

    // A combo of 5 out of 20 gives 0.25. A maximum of zero counts as no progress, which avoids
    // dividing by zero.
    double progress = DiscoLevel::max_combo_amount > 0 ? double(DiscoLevel::combo_amount) / DiscoLevel::max_combo_amount : 0.0;
    if (!std::isfinite(progress)) progress = 0.0;
    combo_progress = std::clamp(progress, 0.0, 1.0);
    // The hook may be unset, so it is tested before the call. An invincible first player fills the
    // target whatever the combo is.
    if (DiscoLevel::first_player_invincible && DiscoLevel::first_player_invincible()) combo_progress = 1.0;

    // Closes the gap by the fraction delta per tick, so the display trails the combo smoothly:
    // from 0 towards 1 at 60 ticks a second, the first step is about 0.017.
    visual_progress += (combo_progress - visual_progress) * delta;
    if (bits) bits->modulate.a = 0.9 * visual_progress;
    // The rainbow rises with the progress: y is 256 at 0, 128 at 0.5 and 0 at 1.
    if (auto* joint = item("DiscoBits/Rainbow/Joint")) joint->set_position({joint->get_position().x, 256.0 * (1.0 - visual_progress)});

    double p = visual_progress;
    // A lost combo counts as zero at once, so the crowd starts to drop although the rainbow is
    // still fading out.
    if (std::abs(p) < 1e-6 || DiscoLevel::combo_amount == 0) p = 0.0;
    // Each tick starts a new pass that carries the progress of that moment and visits one crowd
    // member per tick. Changes therefore travel along the row as a wave, with member 10 reacting
    // ten ticks after member 0.
    passes_.push_back({0, p});
    eng::Node* row = get_node_or_null(eng::NodePath("CrowdLayer/Spudges"));
    const auto& members = row ? row->get_children() : std::vector<eng::Node*>{};
    const size_t n = members.size();
    for (auto it = passes_.begin(); it != passes_.end();) {
        if (it->next < n) {
            if (auto* m = dynamic_cast<eng::Node2D*>(members[it->next])) {
                m->set_visible(true);
                // The share of the row that stands up equals the progress: with 10 members and
                // 0.35, members 0 to 3 head for y = -8 and the others for 64.
                const double target = double(it->next) / double(n) < it->progress ? -8.0 : 64.0;
                const Vector2 at = m->get_position();
                // Covers part of the remaining way per visit: at 60 ticks a second, a member at 64
                // heading for -8 moves by 72 * 5 / 60 = 6, to 58.
                m->set_position({at.x, at.y + (target - at.y) * 5.0 * delta});
            }
            ++it->next;
        }
        // With an empty or absent row n is 0, so a pass ends in the tick that made it. The list
        // cannot grow without end, and the cheers still follow the combo.
        if (it->next >= n) {
            end_crowd_pass(it->progress);
            // erase returns the next pass, which is why the loop header does not advance the
            // iterator itself.
            it = passes_.erase(it);
        } else {
            ++it;
        }
    }
}

void LevelBG::end_crowd_pass(double p) {
    static const char* const cheers[] = {"DiscoBits/Cheer1", "DiscoBits/Cheer2", "DiscoBits/Cheer3"};
    for (int i = 0; i < 3; ++i) {
        eng::Node* c = get_node_or_null(eng::NodePath(cheers[i]));
        if (!c || !c->has_method("play")) continue;
        const bool playing = c->call("is_playing").as_bool();
        if (p >= disco_sfx_threshold[i]) {
            // Passes can end on every tick, so a cheer that is already playing is left alone;
            // calling play each time would keep restarting it.
            if (!playing) c->call("play");
        } else if (playing) {
            c->call("stop");
        }
    }
}

ENG_REGISTER(LevelBG)

// ----- ColourPaletteSampler -----

void ColourPaletteSampler::bind(eng::ClassBuilder<ColourPaletteSampler>& b) {
    b.property("texture", &ColourPaletteSampler::get_texture, &ColourPaletteSampler::set_texture,
               PropertyHint::RESOURCE_TYPE, "Texture2D");
    b.property("coords", &ColourPaletteSampler::coords);
    b.property("node_to_affect", &ColourPaletteSampler::node_to_affect);
    b.property("value_to_set", &ColourPaletteSampler::value_to_set);
    b.method("update", &ColourPaletteSampler::update);
    b.signal("updated", &ColourPaletteSampler::updated);
}

void ColourPaletteSampler::set_texture(const eng::Ref<eng::Texture2D>& t) {
    texture_ = t;
    // A texture set before the target is known changes nothing, because update returns quietly;
    // _ready then samples again.
    update();
}

void ColourPaletteSampler::update() {
    eng::Node* target = node_to_affect.get();
    if (!texture_ || !target) return;
    const eng::Rect2i r = texture_->get_region();
    const eng::Image& img = texture_->get_image();
    // The coordinates count from the corner of the texture's region, while the image is the whole
    // sheet: a region starting at (32, 0) and coords (3, 2) read pixel (35, 2).
    const int x = r.position.x + coords.x, y = r.position.y + coords.y;
    // Checked against the region as well as the image, since a pixel outside the region could
    // exist but belong to a neighbouring picture.
    if (coords.x < 0 || coords.y < 0 || coords.x >= r.size.x || coords.y >= r.size.y || x >= img.width ||
        y >= img.height) {
        eng::push_error("ColourPaletteSampler \"" + get_name() + "\": pixel (" + std::to_string(coords.x) + ", " +
                       std::to_string(coords.y) + ") lies outside its picture");
        return;
    }
    target->set(value_to_set, eng::Variant(img.get_pixel(x, y)));
    // Emitted after the colour has been set, so listeners find the new value on the target; the
    // early returns above emit nothing.
    updated.emit();
}

void ColourPaletteSampler::_ready() {
    if (Global* g = Global::get()) g->level_theme_changed.connect(this, [this] { update(); });
    update();
}

ENG_REGISTER(ColourPaletteSampler)

// ----- LegacyLevelBG -----

void LegacyLevelBG::bind(eng::ClassBuilder<LegacyLevelBG>& b) { b.property("scroll_scale", &LegacyLevelBG::scroll_scale); }

LegacyLevelBG::LegacyLevelBG() { set_process(true); }

// One spare on top of what the view needs, without the doubling that LevelBG uses: a view 480 wide
// gives 2, one 1024 wide gives 3.
int LegacyLevelBG::repeat_count(double w) { return int(std::ceil(std::max(0.0, w) / 512.0)) + 1; }

void LegacyLevelBG::_ready() {
    const int64_t style = Settings::get_int("visuals", "parallax_style", 2);
    // Style 2 leaves the scene's own scales alone. The setting is read once here, so a later
    // change does not reach a background that is already up.
    if (style == 2) return;
    for (eng::Node* c : get_children())
        if (auto* l = dynamic_cast<eng::Parallax2D*>(c); l && l->scroll_scale.x < 1.0)
            l->scroll_scale.x = style == 0 ? 1.0 : scroll_scale;
}

void LegacyLevelBG::_process(double) {
    const int times = repeat_count(view_width(this));
    // The layers are written to only when the count changes, although the width is looked at on
    // every frame.
    if (times == last_repeat_) return;
    last_repeat_ = times;
    for (eng::Node* c : get_children())
        if (auto* l = dynamic_cast<eng::Parallax2D*>(c)) l->repeat_times = times;
}

ENG_REGISTER(LegacyLevelBG)

}  // namespace kestrin
