#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/render/camera2d.h"
#include "engine/render/canvas.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/material.h"
#include "engine/render/parallax2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "golden.h"

using namespace eng;

namespace {

constexpr uint32_t SKY = Image::rgba(90, 140, 220);
constexpr uint32_t K = Image::rgba(0, 0, 0);
constexpr uint32_t R = Image::rgba(220, 40, 40);
constexpr uint32_t G = Image::rgba(40, 200, 70);
constexpr uint32_t Y = Image::rgba(250, 220, 60);
constexpr uint32_t W = Image::rgba(255, 255, 255);

Ref<Texture2D> tex(const Image& img) { return std::make_shared<Texture2D>(img); }

Ref<Texture2D> solid(int w, int h, uint32_t c) { return tex(Image(w, h, c)); }

// 8x8 with a distinct corner, so flips show.
Ref<Texture2D> marker(uint32_t body) {
    return tex(test::image_from_rows({"YYYY.KKK", "YKKKKKKK", "YKBBBBBK", "YKBBBBBK", "KKBBBBBK", "KKBBBBBK",
                                      "KKKKKKKK", "KKKKKKW."},
                                     {{'Y', Y}, {'K', K}, {'B', body}, {'W', W}}));
}

// A tree whose root is a viewport of the given size.
struct Scene {
    SceneTree tree;
    Viewport* vp;
    explicit Scene(int w, int h) {
        auto v = std::make_unique<Viewport>();
        v->set_size({w, h});
        v->clear_colour = Color::from_packed(SKY);
        vp = v.get();
        tree.set_root(std::move(v));
    }
    template <class T>
    T* add(Node* parent, T* n, const std::string& name) {
        n->set_name(name);
        parent->add_child(n);
        return n;
    }
    Sprite2D* sprite(Node* parent, const std::string& name, Ref<Texture2D> t, Vector2 pos) {
        auto* s = add(parent, new Sprite2D(), name);
        s->set_texture(std::move(t));
        s->set_position(pos);
        s->centered = false;
        return s;
    }
    const Image& render() {
        Renderer::render_frame(*vp);
        return vp->get_picture();
    }
};

// Records the order in which items are drawn.
class OrderProbe : public Node2D {
    ENG_CLASS(OrderProbe, Node2D)
public:
    static std::string& log() {
        static std::string l;
        return l;
    }
    void _draw(Canvas&) override { log() += get_name(); }
};
ENG_REGISTER(OrderProbe)

}  // namespace

TEST(Renderer, SpritesLayersZAndModulateGolden) {
    Scene s(64, 48);
    Node* root = s.vp;
    // Background layer below the canvas, a HUD layer above it.
    auto* bg = s.add(root, new CanvasLayer(), "BG");
    bg->layer = -1;
    s.sprite(bg, "Ground", solid(64, 8, G), {0, 40});
    auto* hud = s.add(root, new CanvasLayer(), "HUD");
    hud->layer = 2;
    s.sprite(hud, "HudBox", solid(12, 6, W), {50, 2});

    auto* plain = s.sprite(root, "Plain", marker(R), {2, 2});
    auto* fh = s.sprite(root, "FlipH", marker(R), {12, 2});
    fh->flip_h = true;
    auto* fv = s.sprite(root, "FlipV", marker(R), {22, 2});
    fv->flip_v = true;
    auto* fhv = s.sprite(root, "FlipHV", marker(R), {32, 2});
    fhv->flip_h = fhv->flip_v = true;
    auto* reg = s.sprite(root, "Region", marker(G), {42, 2});
    reg->region_enabled = true;
    reg->region_rect = Rect2(0, 0, 4, 4);
    // Frames grid: a 2x1 sheet, frame 1 is the green one.
    Image sheet(16, 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            sheet.set(x, y, marker(R)->get_image().get(x, y));
            sheet.set(8 + x, y, marker(G)->get_image().get(x, y));
        }
    auto* frames = s.sprite(root, "Frames", tex(sheet), {2, 14});
    frames->set_hframes(2);
    frames->set_frame(1);
    // Centred, scaled and rotated.
    auto* big = s.sprite(root, "Big", marker(R), {24, 20});
    big->centered = true;
    big->set_scale({2, 2});
    big->set_rotation(PI / 2);

    // z: the later sibling is drawn under the earlier one when its z is lower.
    s.sprite(root, "Top", solid(8, 8, Y), {36, 14})->z_index = 1;
    s.sprite(root, "Under", solid(8, 8, R), {40, 18});
    // Modulate reaches children; self_modulate does not.
    auto* tinted = s.sprite(root, "Tinted", solid(6, 6, W), {50, 14});
    tinted->modulate = Color(1, 0.5f, 0.5f, 1);
    auto* child = s.sprite(tinted, "Child", solid(6, 6, W), {0, 8});
    tinted->self_modulate = Color(0.5f, 0.5f, 1, 1);
    (void)child;
    // Hidden parents hide their children; a culled item leaves its children out with it.
    auto* hidden = s.sprite(root, "Hidden", solid(4, 4, K), {2, 30});
    s.sprite(hidden, "HiddenChild", solid(4, 4, K), {4, 0});
    hidden->hide();
    auto* culled = s.sprite(root, "Culled", solid(4, 4, K), {12, 30});
    culled->visibility_layer = 2;
    s.vp->canvas_cull_mask = 1 | 4;
    s.sprite(culled, "CulledChild", solid(4, 4, Y), {4, 0});
    (void)plain;
    EXPECT_TRUE(test::matches_golden(s.render(), "render_layers"));

    // A camera moves the canvas but not the layers.
    auto* cam = s.add(root, new Camera2D(), "Cam");
    cam->set_position({32 + 4, 24});
    EXPECT_TRUE(cam->is_current());
    const Image& moved = s.render();
    EXPECT_EQ(moved.get(2, 3), marker(R)->get_image().get(4, 1));  // canvas shifted 4 px left
    EXPECT_EQ(moved.get(52, 4), W);                                 // HUD box stays
    EXPECT_EQ(moved.get(0, 44), G);                                 // ground layer stays
}

TEST(Renderer, DrawOrderFollowsLayersZTreeOrderAndShowBehindParent) {
    Scene s(8, 8);
    OrderProbe::log().clear();
    auto probe = [&](Node* parent, const std::string& name, int z = 0) {
        auto* p = s.add(parent, new OrderProbe(), name);
        p->z_index = z;
        return p;
    };
    auto* layer = s.add<CanvasLayer>(s.vp, new CanvasLayer(), "L");
    layer->layer = 1;
    probe(layer, "h");
    auto* a = probe(s.vp, "a");
    probe(a, "b");
    auto* behind = probe(a, "c");
    behind->show_behind_parent = true;
    probe(s.vp, "d", -1);
    auto* e = probe(s.vp, "e", 2);
    auto* f = probe(e, "f", -3);  // relative: 2 - 3 = -1, after d in tree order
    (void)f;
    auto* g = probe(e, "g", 0);
    g->z_as_relative = false;  // plain 0: with a and its children
    Node* plain = s.add(s.vp, new Node(), "plain");
    auto* i = probe(plain, "i");  // a plain node in between: z starts again from 0
    (void)i;
    auto* lower = s.add<CanvasLayer>(s.vp, new CanvasLayer(), "L2");
    lower->layer = -5;
    probe(lower, "j", 100);
    s.render();
    EXPECT_EQ(OrderProbe::log(), "jdfcabgieh");
}

TEST(Renderer, CameraLimitsOffsetAndZoom) {
    struct Case {
        Vector2 pos, offset, zoom;
        int left, top, right, bottom;
        Vector2 centre;
    } cases[] = {
        {{100, 50}, {}, {1, 1}, -10000000, -10000000, 10000000, 10000000, {100, 50}},
        {{-200, 0}, {}, {1, 1}, -256, -1000, 1000, 32, {-128, -88}},  // clamped left and bottom
        {{900, 0}, {}, {1, 1}, -256, -1000, 1000, 1000, {872, 0}},    // clamped right
        {{0, 0}, {}, {1, 1}, 0, 0, 100, 100, {128, 120}},             // narrower than the view: left wins
        {{100, 50}, {8, 0}, {1, 1}, -10000000, -10000000, 150, 10000000, {30, 50}},  // offset after limits
        {{100, 100}, {}, {2, 2}, 0, 0, 10000000, 10000000, {100, 100}},  // zoomed in: view is 128x120
        {{10, 10}, {}, {2, 2}, 0, 0, 10000000, 10000000, {64, 60}},
    };
    for (auto& c : cases) {
        Scene s(256, 240);
        auto* cam = s.add(s.vp, new Camera2D(), "Cam");
        cam->set_position(c.pos);
        cam->offset = c.offset;
        cam->zoom = c.zoom;
        cam->limit_left = c.left;
        cam->limit_top = c.top;
        cam->limit_right = c.right;
        cam->limit_bottom = c.bottom;
        EXPECT_TRUE(cam->get_screen_center_position().is_equal_approx(c.centre))
            << c.pos.x << "," << c.pos.y << " -> " << cam->get_screen_center_position().x << ","
            << cam->get_screen_center_position().y;
        // The world point at the centre lands in the middle of the picture.
        Vector2 mid = s.vp->get_canvas_transform().xform(c.centre);
        EXPECT_TRUE(mid.is_equal_approx(Vector2(128, 120)));
    }
}

TEST(Renderer, CameraSmoothingGlidesAndResets) {
    Scene s(64, 48);
    auto* cam = s.add(s.vp, new Camera2D(), "Cam");
    cam->position_smoothing_enabled = true;
    cam->position_smoothing_speed = 6.0;
    s.tree.process_step(1.0 / 60);
    cam->set_position({100, 0});
    s.tree.process_step(1.0 / 60);  // a tenth of the way
    EXPECT_TRUE(cam->get_screen_center_position().is_equal_approx(Vector2(10, 0)));
    s.tree.process_step(1.0 / 60);
    EXPECT_TRUE(cam->get_screen_center_position().is_equal_approx(Vector2(19, 0)));
    cam->reset_smoothing();
    EXPECT_TRUE(cam->get_screen_center_position().is_equal_approx(Vector2(100, 0)));
    cam->position_smoothing_enabled = false;
    cam->set_position({-50, 0});
    EXPECT_TRUE(cam->get_screen_center_position().is_equal_approx(Vector2(-50, 0)));
}

TEST(Renderer, CurrentCameraHandsOverWhenItLeaves) {
    Scene s(64, 48);
    auto* a = s.add(s.vp, new Camera2D(), "A");
    auto* b = s.add(s.vp, new Camera2D(), "B");
    EXPECT_TRUE(a->is_current());
    b->make_current();
    EXPECT_TRUE(b->is_current());
    EXPECT_FALSE(a->is_current());
    b->queue_free();
    s.tree.process_step(1.0 / 60);
    EXPECT_TRUE(a->is_current());
    a->set_enabled(false);
    EXPECT_EQ(s.vp->get_camera_2d(), nullptr);
}

TEST(Renderer, ParallaxRepeatAtTwoCameraPositionsGolden) {
    Scene s(64, 32);
    // A 24 px wide strip with a marker at its left edge, repeated every 24 px at half speed.
    Image strip(24, 12, Image::rgba(60, 160, 60));
    for (int y = 0; y < 12; ++y) strip.set(0, y, K);
    for (int x = 0; x < 6; ++x) strip.set(x, 0, Y);
    auto* far = s.add(s.vp, new Parallax2D(), "Far");
    far->scroll_scale = {0.5, 1};
    far->repeat_size = {24, 0};
    far->repeat_times = 3;
    far->scroll_offset = {0, 4};
    s.sprite(far, "Hills", tex(strip), {0, 0});
    auto* near = s.add(s.vp, new Parallax2D(), "Near");
    near->repeat_size = {40, 0};
    near->repeat_times = 2;
    near->scroll_offset = {0, 20};
    s.sprite(near, "Bush", tex(Image(10, 8, Image::rgba(20, 90, 30))), {0, 0});
    auto* cam = s.add(s.vp, new Camera2D(), "Cam");
    cam->anchor_mode = Camera2D::AnchorMode::FIXED_TOP_LEFT;
    cam->set_position({0, 0});
    Image first = s.render();
    cam->set_position({30, 0});
    Image second = s.render();
    // Camera at 30: the half-speed layer moved 15 px (15 mod 24), the full-speed one 30.
    EXPECT_EQ(first.get(0, 5), K);
    EXPECT_EQ(second.get(9, 5), K);   // 24 - 15
    EXPECT_EQ(second.get(10, 20), Image::rgba(20, 90, 30));  // 40 - 30
    Image both(64, 66, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            both.set(x, y, first.get(x, y));
            both.set(x, y + 34, second.get(x, y));
        }
    EXPECT_TRUE(test::matches_golden(both, "render_parallax"));
}

TEST(Renderer, SubViewportSilhouetteDropShadowGolden) {
    Scene s(48, 32);
    auto* world = s.add(s.vp, new Node2D(), "World");
    s.sprite(world, "Block", marker(R), {8, 8});
    s.sprite(world, "Block2", solid(12, 4, G), {24, 20});
    // The shadow: a sub-viewport drawing the same world, shown 2 px down-right as a black
    // silhouette behind it.
    auto* shadow = s.add(s.vp, new Node2D(), "Shadow");
    shadow->z_index = -1;
    auto* sub = s.add(shadow, new SubViewport(), "Sub");
    sub->set_size({48, 32});
    sub->transparent_bg = true;
    sub->render_target_update_mode = SubViewport::UpdateMode::ALWAYS;
    sub->set_world_2d(s.vp->get_world_2d());
    auto* pic = s.sprite(shadow, "Picture", sub->get_texture(), {2, 2});
    auto mat = std::make_shared<ShaderMaterial>();
    mat->set_shader("silhouette");
    mat->set_shader_parameter("shadow_colour", Color(0, 0, 0, 0.75f));
    pic->material = mat;
    const Image& out = s.render();
    EXPECT_EQ(sub->get_picture().get(9, 9), marker(R)->get_image().get(1, 1));
    EXPECT_EQ(sub->get_picture().get(0, 0), 0u);  // clear background
    EXPECT_TRUE(test::matches_golden(out, "render_drop_shadow"));
    // The picture reads back as an image, e.g. for a frozen still.
    Image still = sub->get_image();
    EXPECT_EQ(still.width, 48);
}

// A viewport sharing another's world draws its main canvas only, and leaves out every item
// under a parent its cull mask excludes (the shadow's own picture, the level's background).
TEST(Renderer, SharedWorldLeavesOutCanvasLayersAndCulledSubtrees) {
    Scene s(32, 8);
    s.sprite(s.vp, "World", solid(4, 4, R), {0, 0});
    auto* hud = s.add(s.vp, new CanvasLayer(), "Hud");
    hud->layer = 1;
    s.sprite(hud, "Score", solid(4, 4, G), {8, 0});
    auto* backdrop = s.add(s.vp, new Node2D(), "Backdrop");
    backdrop->visibility_layer = 2;
    s.sprite(backdrop, "Hill", solid(4, 4, Y), {16, 0});  // its own layer is the default 1
    auto* sub = s.add(s.vp, new SubViewport(), "Sub");
    sub->set_size({32, 8});
    sub->transparent_bg = true;
    sub->render_target_update_mode = SubViewport::UpdateMode::ALWAYS;
    sub->canvas_cull_mask = 1;
    sub->set_world_2d(s.vp->get_world_2d());
    const Image& own = s.render();
    const Image& shared = sub->get_picture();
    for (int x : {1, 9, 17}) EXPECT_NE(own.get(x, 1), SKY) << x;  // the viewport itself draws all three
    EXPECT_EQ(shared.get(1, 1), R);
    EXPECT_EQ(shared.get(9, 1), 0u);
    EXPECT_EQ(shared.get(17, 1), 0u);
}

TEST(Renderer, PaletteSwapMaterialRecoloursBySelectedRow) {
    Scene s(16, 8);
    // Palette: row 0 the key colours, rows 1 and 2 two replacements.
    Image pal(2, 3, 0);
    pal.set(0, 0, R), pal.set(1, 0, G);
    pal.set(0, 1, Y), pal.set(1, 1, W);
    pal.set(0, 2, K), pal.set(1, 2, Image::rgba(0, 0, 255));
    Image art(4, 1, 0);
    art.set(0, 0, R), art.set(1, 0, G), art.set(2, 0, W), art.set(3, 0, R);
    auto* spr = s.sprite(s.vp, "S", tex(art), {0, 0});
    auto mat = std::make_shared<ShaderMaterial>();
    mat->set_shader("palette_swap");
    mat->set_shader_parameter("palette", tex(pal));
    spr->material = mat;
    struct Case {
        int row;
        uint32_t expect[4];
    } cases[] = {{0, {R, G, W, R}}, {1, {Y, W, W, Y}}, {2, {K, Image::rgba(0, 0, 255), W, K}}, {7, {R, G, W, R}}};
    for (auto& c : cases) {
        mat->set_shader_parameter("y_offset", c.row);
        const Image& out = s.render();
        for (int x = 0; x < 4; ++x) EXPECT_EQ(out.get(x, 0), c.expect[x]) << "row " << c.row << " x " << x;
    }
}

#include "engine/physics/tile_map_layer.h"
#include "engine/physics/tile_set.h"

TEST(Renderer, TileLayerCellsWithFlipsTransposeOriginAndModulateGolden) {
    Scene s(64, 40);
    // Three 8x8 tiles: an arrow-ish corner, a stripe, a dot.
    Image sheet = test::image_from_rows(
        {"YYYYYYK.....RRRRRRRR........", "YKKKKKK.........G.......W...", "YK..........RRRRRRRR...WWW..",
         "YK..........................", "KK..........RRRRRRRR........", "............................",
         "............RRRRRRRR........", "............................"},
        {{'Y', Y}, {'K', K}, {'R', R}, {'G', G}, {'W', W}});
    auto atlas = std::make_shared<TileSetAtlasSource>();
    atlas->set_texture(tex(sheet));
    atlas->texture_region_size = {8, 8};
    atlas->separation = {2, 0};
    for (int i = 0; i < 3; ++i) atlas->create_tile({i, 0});
    int fh = atlas->create_alternative_tile({0, 0});
    atlas->get_tile_data({0, 0}, fh)->flip_h = true;
    int fv = atlas->create_alternative_tile({0, 0});
    atlas->get_tile_data({0, 0}, fv)->flip_v = true;
    int tr = atlas->create_alternative_tile({0, 0});
    atlas->get_tile_data({0, 0}, tr)->transpose = true;
    int moved = atlas->create_alternative_tile({2, 0});
    atlas->get_tile_data({2, 0}, moved)->texture_origin = {2, 2};
    int tinted = atlas->create_alternative_tile({1, 0});
    atlas->get_tile_data({1, 0}, tinted)->modulate = Color(0.5f, 0.5f, 1, 1);
    auto ts = std::make_shared<TileSet>();
    ts->tile_size = {8, 8};
    int src = ts->add_source(atlas);

    auto* layer = s.add(s.vp, new TileMapLayer(), "Tiles");
    layer->set_tile_set(ts);
    layer->set_position({4, 4});
    for (int x = 0; x < 7; ++x) layer->set_cell({x, 3}, src, {1, 0});           // a floor
    layer->set_cell({0, 0}, src, {0, 0});
    layer->set_cell({1, 0}, src, {0, 0}, fh);
    layer->set_cell({2, 0}, src, {0, 0}, fv);
    layer->set_cell({3, 0}, src, {0, 0}, tr);
    layer->set_cell({4, 0}, src, {2, 0});
    layer->set_cell({5, 0}, src, {2, 0}, moved);
    layer->set_cell({6, 1}, src, {1, 0}, tinted);
    layer->set_cell({-40, 2}, src, {1, 0});   // far out of view
    layer->set_cell({2000, 2}, src, {1, 0});
    // A second layer, disabled: draws nothing.
    auto* off = s.add(s.vp, new TileMapLayer(), "Off");
    off->set_tile_set(ts);
    off->set_cell({0, 2}, src, {2, 0});
    off->set_enabled(false);
    EXPECT_TRUE(test::matches_golden(s.render(), "render_tiles"));
    EXPECT_EQ(s.vp->get_picture().get(4 + 16 + 1, 4 + 7), Y);  // flip_v: the yellow corner at the bottom
    EXPECT_EQ(s.vp->get_picture().get(4 + 24, 4 + 5), Y);       // transposed: the long arm goes down
    EXPECT_EQ(s.vp->get_picture().get(4 + 24 + 5, 4), SKY);
}
