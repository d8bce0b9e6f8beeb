#include <gtest/gtest.h>

#include <set>

#include "core/global.h"
#include "core/settings.h"
#include "core/startup.h"
#include "engine/core/log.h"
#include "engine/render/camera2d.h"
#include "engine/render/parallax2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/packed_scene.h"
#include "engine/testing/harness.h"
#include "level/disco_level.h"
#include "level/level.h"
#include "level/level_bg.h"

using namespace eng;

namespace kestrin {
// Stands in for a cheer sound: remembers whether it plays.
class CheerProbe : public eng::Node {
    ENG_CLASS(CheerProbe, eng::Node)
public:
    static void bind(eng::ClassBuilder<CheerProbe>& b) {
        b.method("play", &CheerProbe::play);
        b.method("stop", &CheerProbe::stop);
        b.method("is_playing", &CheerProbe::is_playing);
    }
    bool on = false;
    int plays = 0;
    void play() { on = true; ++plays; }
    void stop() { on = false; }
    bool is_playing() const { return on; }
};
ENG_REGISTER(CheerProbe)
}  // namespace kestrin

namespace kestrin::test {
namespace {

struct LevelSetup {
    std::string theme = "Overworld";
    std::string time = "Day";
    int world = 1;
    int primary = LevelBG::HILLS;
    int particles = LevelBG::PARTICLES_NONE;
    int time_of_day = LevelBG::DAY;
};

class Background : public ::testing::Test {
public:
    void SetUp() override {
        auto root = std::make_unique<Viewport>();
        root->set_size({256, 240});
        h.tree().set_root(std::move(root));
        start_services(h.tree());
        Level::first_load = true;
        Level::can_set_time = true;
        DiscoLevel::in_disco_level = false;
        DiscoLevel::combo_amount = 0;
        DiscoLevel::max_combo_amount = 0;
    }
    void TearDown() override { DiscoLevel::in_disco_level = false; }

    // A level with the packaged background and a camera whose view's left edge is at x = 0.
    void make(const LevelSetup& s) {
        Level::first_load = true;  // the level's own world counts, as when a run starts there
        level = new Level();
        level->set_name("TestLevel");
        level->set_scene_file_path("Scenes/Levels/KTR1/World1/1-1");
        level->theme = s.theme;
        level->theme_time = s.time;
        level->world_id = s.world;
        auto scene = PackedScene::load("Scenes/Prefabs/LevelBG");
        ASSERT_NE(scene, nullptr);
        auto node = scene->instantiate_as<LevelBG>();
        ASSERT_NE(node, nullptr);
        bg = node.get();
        // The background sits after the level's own content in the file; it moves itself first.
        level->add_child(new Node2D())->set_name("Content");
        bg->primary_layer = s.primary;
        bg->particles = s.particles;
        bg->time_of_day = s.time_of_day;
        level->add_child(node.release());
        camera = new Camera2D();
        camera->set_position({128, -88});
        level->add_child(camera);
        h.tree().get_root()->add_child(level);
        h.step(2);
    }
    bool shown(const char* path) const {
        auto* n = bg->get_node_as<Node2D>(NodePath(path));
        EXPECT_NE(n, nullptr) << path;
        return n && n->is_visible();
    }
    Parallax2D* layer(const char* path) const { return bg->get_node_as<Parallax2D>(NodePath(path)); }
    void set_visual(const char* key, int v) { Settings::get()->set_setting("visuals", key, v); }

    eng::testing::Harness h;
    Level* level = nullptr;
    LevelBG* bg = nullptr;
    Camera2D* camera = nullptr;
};

// The "Auto" choices against the level's theme, world and time of day, and the layers the
// theme alone decides (the ceiling edge indoors, the night sky).
TEST_F(Background, AutoOptionsFollowThemeWorldAndTime) {
    struct Case {
        const char* theme;
        const char* time;
        int world;
        int primary, particles;  // expected after ready
        const char* particle_node;  // the one shown, or null
        bool top_edge, night_sky;
    };
    const Case cases[] = {
        {"Desert", "Day", 1, LevelBG::HILLS, LevelBG::PARTICLES_AUTO, nullptr, false, false},
        {"Snow", "Day", 1, LevelBG::HILLS, LevelBG::SNOW, "Snow", false, false},
        {"Jungle", "Day", 2, LevelBG::HILLS, LevelBG::LEAVES, "Leaves", false, false},
        {"Jungle", "Night", 2, LevelBG::BUSH, LevelBG::LEAVES, "Leaves", false, true},
        {"Jungle", "Day", 6, LevelBG::BUSH, LevelBG::LEAVES, "Leaves", false, false},
        {"Autumn", "Night", 3, LevelBG::BUSH, LevelBG::PARTICLES_AUTO, nullptr, false, true},
        {"Castle", "Day", 1, LevelBG::HILLS, LevelBG::EMBER, "LavaEmber", true, false},
        {"Underground", "Night", 6, LevelBG::HILLS, LevelBG::PARTICLES_AUTO, nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + " " + c.time + " world " + std::to_string(c.world));
        make({c.theme, c.time, c.world, LevelBG::PRIMARY_AUTO, LevelBG::PARTICLES_AUTO, LevelBG::TIME_AUTO});
        EXPECT_EQ(bg->primary_layer, c.primary);
        EXPECT_EQ(bg->particles, c.particles);
        EXPECT_EQ(bg->time_of_day, c.night_sky ? LevelBG::NIGHT : LevelBG::DAY);
        EXPECT_EQ(shown("PrimaryLayer/Hills"), c.primary == LevelBG::HILLS);
        EXPECT_EQ(shown("PrimaryLayer/Bush"), c.primary == LevelBG::BUSH);
        for (const char* p : {"Snow", "Leaves", "LavaEmber"})
            EXPECT_EQ(shown((std::string("OverlayLayer/Particles/") + p).c_str()),
                      c.particle_node && std::string(c.particle_node) == p)
                << p;
        EXPECT_EQ(shown("PrimaryLayer/TopEdge"), c.top_edge);
        EXPECT_EQ(shown("SkyLayer/Night"), c.night_sky);
        EXPECT_NE(shown("SkyLayer/Day"), c.night_sky);
        EXPECT_EQ(bg->get_index(), 0) << "drawn behind the level";
        level->queue_free();
        h.step();
    }
}

// Every theme of the campaigns shows its own sky and far scenery, by day and by night, and never
// the Overworld's; by night the outdoor scenery sits under a dusk. A level that sets its
// background's time itself gets the pictures of that time.
TEST_F(Background, EachThemeShowsItsOwnPictures) {
    const std::string themes[] = {"Overworld", "Underground", "Desert", "Snow",   "Jungle",   "Underwater", "Castle", "Garden",
                                  "Beach",     "Mountain",    "Space",  "Autumn", "Pipeland", "Skyland",    "Volcano"};
    const std::set<std::string> indoor = {"Underground", "Castle", "Underwater", "Space", "Volcano"};
    auto picture = [&](const char* node) {
        auto* s = bg->get_node_as<Sprite2D>(NodePath(node));
        EXPECT_NE(s, nullptr) << node;
        return s && s->get_texture() ? s->get_texture()->get_path() : std::string("none");
    };
    auto tinted = [&](const char* node) { return bg->get_node_as<Sprite2D>(NodePath(node))->self_modulate != Color(1, 1, 1, 1); };
    const std::string dir = "Assets/Sprites/Backgrounds/";
    std::set<std::string> scenery, bushes;
    for (const std::string& theme : themes)
        for (const std::string time : {"Day", "Night"}) {
            SCOPED_TRACE(theme + " " + time);
            make({theme, time, 1, LevelBG::HILLS, LevelBG::PARTICLES_NONE, LevelBG::TIME_AUTO});
            const bool night = time == "Night";
            EXPECT_TRUE(shown(night ? "SkyLayer/Night" : "SkyLayer/Day"));
            EXPECT_EQ(picture(night ? "SkyLayer/Night" : "SkyLayer/Day"), dir + "Sky" + theme + time + ".png");
            EXPECT_EQ(picture("PrimaryLayer/Hills/Hill0"), dir + "Hills" + theme + ".png");
            EXPECT_EQ(picture("PrimaryLayer/Hills/Hill1"), dir + "Hills" + theme + ".png");
            EXPECT_EQ(tinted("PrimaryLayer/Hills/Hill0"), night && !indoor.count(theme));
            scenery.insert(picture("PrimaryLayer/Hills/Hill0"));
            bg->set_primary_layer(LevelBG::BUSH);
            EXPECT_NE(picture("PrimaryLayer/Bush/Bush0"), "none");
            EXPECT_EQ(tinted("PrimaryLayer/Bush/Bush0"), night && !indoor.count(theme));
            bushes.insert(picture("PrimaryLayer/Bush/Bush0"));
            level->queue_free();
            h.step();
        }
    EXPECT_EQ(scenery.size(), std::size(themes));
    EXPECT_GE(bushes.size(), 10u) << "most themes have bushes of their own";

    // The background's own time wins over the theme's: a night background in a day level.
    make({"Desert", "Day", 1, LevelBG::HILLS, LevelBG::PARTICLES_NONE, LevelBG::NIGHT});
    EXPECT_TRUE(shown("SkyLayer/Night"));
    EXPECT_TRUE(tinted("PrimaryLayer/Hills/Hill0"));
    EXPECT_EQ(picture("SkyLayer/Far/Far0"), dir + "SkyStars.png");
    bg->set_time_of_day(LevelBG::DAY);
    EXPECT_FALSE(tinted("PrimaryLayer/Hills/Hill0"));
    EXPECT_EQ(picture("SkyLayer/Far/Far0"), dir + "SkySun.png");
}

// A level that leaves its background to "Auto" follows later changes of theme and time of day.
TEST_F(Background, AutoBackgroundFollowsThemeAndTimeChanges) {
    make({"Overworld", "Day", 2, LevelBG::PRIMARY_AUTO, LevelBG::PARTICLES_AUTO, LevelBG::TIME_AUTO});
    const std::string dir = "Assets/Sprites/Backgrounds/";
    Global::get()->set_level_theme("Snow");
    EXPECT_EQ(bg->get_node_as<Sprite2D>(NodePath("PrimaryLayer/Hills/Hill0"))->get_texture()->get_path(), dir + "HillsSnow.png");
    EXPECT_TRUE(shown("OverlayLayer/Particles/Snow"));
    bg->set_second_layer(LevelBG::TREES);  // far trees turn to snowy pines, their haze with them
    for (const char* n : {"SecondaryLayer/Trees/A", "SecondaryLayer/Trees/A/Tint", "SecondaryLayer/Trees/B/Tint"})
        EXPECT_EQ(bg->get_node_as<Sprite2D>(NodePath(n))->get_texture()->get_path(), dir + "TreesSnow.png") << n;
    Global::get()->set_level_theme("Jungle");
    EXPECT_TRUE(shown("OverlayLayer/Particles/Leaves"));
    EXPECT_TRUE(shown("PrimaryLayer/Hills"));
    Global::get()->set_theme_time("Night");
    EXPECT_EQ(bg->time_of_day, LevelBG::NIGHT);
    EXPECT_TRUE(shown("SkyLayer/Night"));
    EXPECT_TRUE(shown("PrimaryLayer/Bush")) << "a jungle night has bushes";
    EXPECT_EQ(bg->get_node_as<Sprite2D>(NodePath("SkyLayer/Night"))->get_texture()->get_path(), dir + "SkyJungleNight.png");
    Global::get()->set_level_theme("Desert");
    EXPECT_FALSE(shown("OverlayLayer/Particles/Leaves"));
    EXPECT_EQ(bg->particles, LevelBG::PARTICLES_AUTO);
}

// A later change of theme or time of day (the level pushing its settings again) redraws.
TEST_F(Background, RedrawsOnThemeAndTimeChanges) {
    make({});
    EXPECT_FALSE(shown("PrimaryLayer/TopEdge"));
    Global::get()->set_level_theme("Castle");
    EXPECT_TRUE(shown("PrimaryLayer/TopEdge"));
    bg->top_edge_enabled = false;
    Global::get()->set_theme_time("Night");
    EXPECT_FALSE(shown("PrimaryLayer/TopEdge"));
    // The ceiling edge's lower side lies at the level's top.
    bg->top_edge_enabled = true;
    bg->update_visuals();
    h.step();
    auto* edge = bg->get_node_as<Sprite2D>(NodePath("PrimaryLayer/TopEdge"));
    EXPECT_DOUBLE_EQ(edge->get_global_position().y + edge->get_texture()->get_height(), level->vertical_height);
}

// The background record's options through set_value, as the level loader writes them.
TEST_F(Background, RecordOptionsPickTheirLayers) {
    make({});
    EXPECT_FALSE(shown("LiquidLayer"));
    EXPECT_FALSE(shown("SecondaryLayer"));
    const char* liquids[] = {"LiquidLayer/Water", "LiquidLayer/Lava", "LiquidLayer/Poison"};
    for (int v = 1; v <= 3; ++v) {
        bg->set_value(v, "liquid_layer");
        EXPECT_TRUE(shown("LiquidLayer"));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(liquids[i]), i == v - 1) << v;
    }
    bg->set_liquid_offset(20);
    EXPECT_DOUBLE_EQ(layer("LiquidLayer")->scroll_offset.y, 20);

    bg->set_value(2, "second_layer");
    EXPECT_TRUE(shown("SecondaryLayer/Trees"));
    EXPECT_FALSE(shown("SecondaryLayer/Mushrooms"));
    bg->set_value(12, "second_layer_offset");  // the record's lift
    EXPECT_EQ(bg->second_layer_offset, Vector2(0, -12));
    EXPECT_EQ(layer("SecondaryLayer")->scroll_offset, Vector2(80, 52));

    bg->set_value(2, "primary_layer");
    EXPECT_FALSE(shown("PrimaryLayer/Hills"));
    EXPECT_FALSE(shown("PrimaryLayer/Bush"));
    EXPECT_TRUE(shown("PrimaryLayer"));

    h.clear_messages();
    bg->set_value(1, "no_such_option");
    EXPECT_TRUE(h.logged("no_such_option"));
    bg->set_value(7, "liquid_layer");
    EXPECT_TRUE(h.logged("\"liquid_layer\" has no choice 7"));
    EXPECT_EQ(bg->liquid_layer, LevelBG::POISON);
}

// The secondary layer's depth: its scroll scale, the tint's opacity and the draw order.
TEST_F(Background, SecondaryOrderSetsScaleTintAndDrawOrder) {
    make({});
    bg->set_second_layer(LevelBG::MUSHROOMS);
    auto* tint = bg->get_node_as<Node2D>(NodePath("SecondaryLayer/Mushrooms/A/Tint"));
    ASSERT_NE(tint, nullptr);
    struct Case {
        int order;
        double scale, tint;
        bool primary_above;
    };
    for (const Case& c : {Case{LevelBG::BEHIND, 0.4, 0.6, true}, Case{LevelBG::IN_FRONT, 0.6, 0.4, false},
                          Case{LevelBG::BEHIND, 0.4, 0.6, true}}) {
        bg->set_second_layer_order(c.order);
        EXPECT_DOUBLE_EQ(layer("SecondaryLayer")->scroll_scale.x, c.scale);
        EXPECT_NEAR(tint->modulate.a, c.tint, 1e-6);
        EXPECT_EQ(layer("PrimaryLayer")->get_index() > layer("SecondaryLayer")->get_index(), c.primary_above);
    }
    bg->can_mushroom_tint = false;
    bg->update_visuals();
    EXPECT_TRUE(shown("SecondaryLayer/Mushrooms"));
    EXPECT_FALSE(tint->is_visible());
    EXPECT_DOUBLE_EQ(tint->modulate.a, 0.0);
}

// The visuals setting parallax_style against each layer's own horizontal scale.
TEST_F(Background, ParallaxStyleOverridesLayerScales) {
    struct Case {
        int style;
        double sky, primary, secondary_behind, secondary_front;
    };
    const Case cases[] = {{0, 1.0, 1.0, 1.0, 1.0}, {1, 0.5, 0.5, 0.5, 0.5}, {2, 0.1, 0.8, 0.4, 0.6}};
    make({});
    for (const Case& c : cases) {
        set_visual("parallax_style", c.style);
        bg->set_second_layer_order(LevelBG::BEHIND);
        EXPECT_DOUBLE_EQ(layer("SkyLayer")->scroll_scale.x, c.sky) << c.style;
        EXPECT_DOUBLE_EQ(layer("PrimaryLayer")->scroll_scale.x, c.primary) << c.style;
        EXPECT_DOUBLE_EQ(layer("SecondaryLayer")->scroll_scale.x, c.secondary_behind) << c.style;
        bg->set_second_layer_order(LevelBG::IN_FRONT);
        EXPECT_DOUBLE_EQ(layer("SecondaryLayer")->scroll_scale.x, c.secondary_front) << c.style;
    }
    EXPECT_DOUBLE_EQ(layer("SkyLayer")->autoscroll.x, -4.0);
    EXPECT_EQ(layer("SkyLayer")->repeat_size, Vector2(512, 512));
    EXPECT_EQ(layer("SkyLayer")->repeat_times, LevelBG::repeat_count(256));
    EXPECT_EQ(LevelBG::repeat_count(256), 4);
    EXPECT_EQ(LevelBG::repeat_count(1024), 6);
    EXPECT_EQ(LevelBG::repeat_count(1025), 8);
}

// bg_particles 0 hides the weather and the overlay clouds whatever the options say.
TEST_F(Background, ParticleSettingGatesWeatherAndClouds) {
    make({"Snow", "Day", 1, LevelBG::HILLS, LevelBG::PARTICLES_AUTO, LevelBG::DAY});
    bg->set_overlay_clouds(true);
    EXPECT_TRUE(shown("OverlayLayer/Particles"));
    EXPECT_TRUE(shown("OverlayLayer/CloudLayer"));
    set_visual("bg_particles", 0);
    bg->update_visuals();
    EXPECT_FALSE(shown("OverlayLayer/Particles"));
    EXPECT_FALSE(shown("OverlayLayer/CloudLayer"));
    set_visual("bg_particles", 1);
    bg->set_overlay_clouds(false);
    EXPECT_TRUE(shown("OverlayLayer/Particles"));
    EXPECT_FALSE(shown("OverlayLayer/CloudLayer"));
}

// Without extra scenery the trees and mushrooms behind the hills are gone; with it they stay.
TEST_F(Background, ExtraScenerySettingKeepsOrRemovesTheSecondLayer) {
    for (int extra : {1, 0}) {
        SCOPED_TRACE(extra);
        set_visual("extra_bgs", extra);
        make({"Overworld", "Day", 1, LevelBG::HILLS, LevelBG::PARTICLES_AUTO, LevelBG::DAY});
        EXPECT_EQ(bg->get_node_or_null(NodePath("SecondaryLayer")) != nullptr, extra == 1);
        EXPECT_NE(bg->get_node_or_null(NodePath("PrimaryLayer")), nullptr);
        EXPECT_EQ(bg->get_node_or_null(NodePath("ExtraScenery")) != nullptr, extra == 0) << "the gate stays only when it acted";
        level->queue_free();
        h.step(1);
    }
    set_visual("extra_bgs", 1);
}

// Outside the fourth campaign the disco lights and the crowd stay hidden; inside, the crowd
// rises with the combo one member per tick and the cheers follow their thresholds.
TEST_F(Background, DiscoCrowdFollowsTheCombo) {
    make({});
    auto* crowd = bg->get_node_or_null(NodePath("CrowdLayer/Spudges"));
    ASSERT_NE(crowd, nullptr);
    std::vector<Node2D*> members;
    for (int i = 0; i < 4; ++i) {
        auto* m = crowd->add_child(new Node2D());
        m->set_position({i * 16.0, 64});
        members.push_back(m);
    }
    CheerProbe* cheers[3];
    auto* bits = bg->get_node_or_null(NodePath("DiscoBits"));
    for (int i = 0; i < 3; ++i) {
        bits->get_node_or_null(NodePath("Cheer" + std::to_string(i + 1)))->set_name("Old" + std::to_string(i));
        cheers[i] = bits->add_child(new CheerProbe());
        cheers[i]->set_name("Cheer" + std::to_string(i + 1));
    }
    DiscoLevel::combo_amount = 6;
    DiscoLevel::max_combo_amount = 10;
    h.step(10);
    EXPECT_FALSE(shown("DiscoBits"));
    EXPECT_FALSE(shown("CrowdLayer"));
    EXPECT_DOUBLE_EQ(bg->combo_progress, 0.0);

    DiscoLevel::in_disco_level = true;
    h.step(1);
    EXPECT_TRUE(shown("DiscoBits"));
    EXPECT_TRUE(shown("CrowdLayer"));
    EXPECT_DOUBLE_EQ(bg->combo_progress, 0.6);
    h.step(600);  // 10 s: the eased fill is all but there
    EXPECT_NEAR(bg->visual_progress, 0.6, 0.01);
    EXPECT_NEAR(static_cast<Node2D*>(bits)->modulate.a, 0.54, 0.01);
    EXPECT_NEAR(bits->get_node_as<Node2D>(NodePath("Rainbow/Joint"))->get_position().y, 256 * 0.4, 2.0);
    // Members 0 to 2 (index ÷ 4 below 0.6) stand up, 3 stays down.
    EXPECT_NEAR(members[0]->get_position().y, -8, 0.5);
    EXPECT_NEAR(members[1]->get_position().y, -8, 0.5);
    EXPECT_NEAR(members[2]->get_position().y, -8, 0.5);
    EXPECT_NEAR(members[3]->get_position().y, 64, 0.5);
    EXPECT_TRUE(cheers[0]->on);
    EXPECT_TRUE(cheers[1]->on);
    EXPECT_FALSE(cheers[2]->on);
    EXPECT_EQ(cheers[0]->plays, 1) << "a playing cheer is not restarted";

    DiscoLevel::combo_amount = 0;  // combo broken: the crowd sits and the cheers stop
    h.step(120);
    EXPECT_NEAR(members[0]->get_position().y, 64, 1.0);
    EXPECT_FALSE(cheers[0]->on);
    EXPECT_FALSE(cheers[1]->on);
    DiscoLevel::max_combo_amount = 0;  // cannot be computed: counts as none
    h.step(1);
    EXPECT_DOUBLE_EQ(bg->combo_progress, 0.0);
}

// The drawn picture at two camera positions: the hills scroll at their own 0.8 of the
// camera's speed, or with the camera under parallax_style 0.
TEST_F(Background, HillsScrollInTheDrawnPicture) {
    struct Case {
        int style;
        double view_left;
        int hill_x;  // screen x of the scenery picture's left edge
    };
    // style 2: the picture at −0.8 L; style 0: at −L
    const Case cases[] = {{2, 0, 0}, {2, 100, -80}, {0, 0, 0}, {0, 100, -100}};
    make({});
    auto* hill = bg->get_node_as<Sprite2D>(NodePath("PrimaryLayer/Hills/Hill0"));
    ASSERT_NE(hill, nullptr);
    ASSERT_NE(hill->get_texture(), nullptr);
    // Picture column 100 is inside the big hill, column 140 the gap between the two hills.
    const Color body = hill->get_texture()->get_image().get_pixel(100, 188);
    ASSERT_GT(body.a, 0.99f);
    ASSERT_LT(hill->get_texture()->get_image().get_pixel(140, 188).a, 0.01f);
    auto* vp = static_cast<Viewport*>(h.tree().get_root());
    for (const Case& c : cases) {
        set_visual("parallax_style", c.style);
        bg->update_visuals();
        camera->set_position({128 + c.view_left, -88});
        h.step();
        Renderer::render_frame(*vp);
        const Image& img = vp->get_picture();
        // View top is y −208 and the picture's foot stands on y 0, so its row 188 is screen row 204.
        EXPECT_EQ(img.get_pixel(c.hill_x + 100, 204), body) << c.style << " at " << c.view_left;
        EXPECT_NE(img.get_pixel(c.hill_x + 140, 204), body) << c.style << " at " << c.view_left;
    }
}

// The colour sampler copies one pixel of its picture into a colour property of its target.
TEST_F(Background, PaletteSamplerCopiesAPixel) {
    make({});
    auto* target = h.tree().get_root()->add_child(new Node2D());
    auto* s = new ColourPaletteSampler();
    s->node_to_affect = target;
    s->value_to_set = "modulate";
    s->coords = {3, 1};
    int updates = 0;
    s->updated.connect(s, [&] { ++updates; });
    h.tree().get_root()->add_child(s);
    Image img(4, 2);
    img.set_pixel(3, 1, Color::from_rgba8(10, 200, 30));
    s->set_texture(Texture2D::create_from_image(img));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(target->modulate, Color::from_rgba8(10, 200, 30));
    h.clear_messages();
    s->coords = {4, 0};
    s->update();
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(h.logged("outside its picture"));
}

// The legacy background applies the parallax setting only to its slower layers.
TEST_F(Background, LegacyBackgroundScalesItsSlowLayers) {
    struct Case {
        int style;
        double slow_after;
    };
    for (const Case& c : {Case{0, 1.0}, Case{1, 0.5}, Case{2, 0.3}}) {
        set_visual("parallax_style", c.style);
        auto* legacy = new LegacyLevelBG();
        auto* slow = legacy->add_child(new Parallax2D());
        slow->scroll_scale = {0.3, 1};
        auto* fast = legacy->add_child(new Parallax2D());
        fast->scroll_scale = {1.5, 1};
        h.tree().get_root()->add_child(legacy);
        h.step();
        EXPECT_DOUBLE_EQ(slow->scroll_scale.x, c.slow_after) << c.style;
        EXPECT_DOUBLE_EQ(fast->scroll_scale.x, 1.5) << c.style;
        EXPECT_EQ(slow->repeat_times, 2);
        legacy->queue_free();
        h.step();
    }
}

}  // namespace
}  // namespace kestrin::test
