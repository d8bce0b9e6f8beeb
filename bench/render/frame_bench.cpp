// One frame of a typical level at 256x240 and 384x240: a full tile map layer of 16x16 tiles, three
// repeating parallax layers, 150 sprites and 40 labels with shadows, the camera moving; the same
// frame again with the level's drop shadow (the world drawn a second time into a clear picture
// and laid under it as a translucent silhouette, the parallax backdrop left out). The
// windowed frame also puts the picture into a 1280x720 window as the game does (run it under
// Xvfb, with SDL_RENDER_DRIVER=software for the software renderer; skipped without a display).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "engine/core/scene_tree.h"
#include "engine/platform/window_sdl.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/physics/tile_set.h"
#include "engine/render/bmfont.h"
#include "engine/render/camera2d.h"
#include "engine/render/material.h"
#include "engine/render/canvas.h"
#include "engine/render/parallax2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"

using namespace eng;

namespace {

Ref<Texture2D> noisy(int w, int h, uint32_t seed, int holes_percent) {
    std::mt19937 rng(seed);
    Image img(w, h);
    for (auto& p : img.pixels) {
        bool hole = int(rng() % 100) < holes_percent;
        p = hole ? 0u : (0xff000000u | (rng() & 0x00ffffffu));
    }
    return std::make_shared<Texture2D>(img);
}

// An 8x8 font with every printable ASCII character.
Ref<FontFile> bench_font() {
    Image page(16 * 8, 6 * 8, 0);
    std::mt19937 rng(5);
    for (auto& p : page.pixels) p = (rng() % 3 == 0) ? 0xffffffffu : 0u;
    std::string fnt = "common lineHeight=8 base=7 pages=1\npage id=0 file=\"f.png\"\n";
    for (int c = 32; c < 128; ++c) {
        int i = c - 32;
        fnt += "char id=" + std::to_string(c) + " x=" + std::to_string((i % 16) * 8) + " y=" + std::to_string((i / 16) * 8) +
               " width=8 height=8 xadvance=8\n";
    }
    auto tex = std::make_shared<Texture2D>(page);
    std::string err;
    return FontFile::parse(fnt, "bench.fnt", "", [&](const std::string&, std::string&) { return tex; }, err);
}

struct Level {
    SceneTree tree;
    Viewport* vp;
    Camera2D* cam;
    Node2D* shadow = nullptr;
    Camera2D* shadow_cam = nullptr;
    explicit Level(int width, bool drop_shadow = false) {
        auto v = std::make_unique<Viewport>();
        v->set_size({width, 240});
        vp = v.get();
        tree.set_root(std::move(v));
        std::mt19937 rng(1);
        for (int i = 0; i < 3; ++i) {
            auto* p = new Parallax2D();
            p->scroll_scale = {0.25 + 0.25 * i, 1};
            p->repeat_size = {512, 0};
            p->repeat_times = 2;
            auto* s = new Sprite2D();
            s->centered = false;
            s->set_texture(noisy(512, 240, uint32_t(10 + i), i == 0 ? 0 : 50));
            p->add_child(s);
            if (drop_shadow) p->visibility_layer = 2;  // the backdrop casts no shadow
            vp->add_child(p);
        }
        // A full screen of 16x16 tiles from a 64-tile sheet (a wide level: 400 columns).
        auto atlas = std::make_shared<TileSetAtlasSource>();
        atlas->set_texture(noisy(128, 128, 3, 30));
        for (int i = 0; i < 64; ++i) atlas->create_tile({i % 8, i / 8});
        auto ts = std::make_shared<TileSet>();
        int src = ts->add_source(atlas);
        auto* tiles = new TileMapLayer();
        tiles->set_tile_set(ts);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 400; ++x) tiles->set_cell({x, y}, src, {(x * 7 + y * 3) % 8, (x + y) % 8});
        vp->add_child(tiles);
        auto sheet = noisy(64, 16, 4, 40);
        for (int i = 0; i < 150; ++i) {
            auto* s = new Sprite2D();
            s->set_texture(sheet);
            s->set_hframes(4);
            s->set_frame(i % 4);
            s->flip_h = i % 3 == 0;
            s->set_position(Vector2(double(rng() % uint32_t(width)), double(rng() % 240)));
            vp->add_child(s);
        }
        Control::set_default_font(bench_font());
        for (int i = 0; i < 40; ++i) {
            auto* l = new Label();
            l->set_text("SCORE " + std::to_string(100000 + i));
            l->set_font_shadow_color(Color(0, 0, 0, 1));
            l->set_position(Vector2(double((i % 4) * 64), double((i / 4) * 24)));
            vp->add_child(l);
        }
        cam = new Camera2D();
        cam->set_position({width / 2.0, 120});
        vp->add_child(cam);
        if (drop_shadow) add_drop_shadow(width);
    }
    // As the level's DropShadow prefab builds it: a picture a little larger than the screen,
    // half-black, 2 px down and right, behind the world.
    void add_drop_shadow(int width) {
        shadow = new Node2D();
        shadow->z_index = -1;
        shadow->modulate = Color(1, 1, 1, 0.5f);
        vp->add_child(shadow);
        auto* box = new SubViewportContainer();
        box->visibility_layer = 2;
        box->material = std::make_shared<ShaderMaterial>();
        box->material->set_shader("silhouette");
        box->material->set_shader_parameter("shadow_colour", Color(0, 0, 0, 1));
        box->set_position({-std::floor((width + 9) / 2.0), -121});
        box->set_size({double(width + 9), 242});
        shadow->add_child(box);
        auto* sub = new SubViewport();
        sub->transparent_bg = true;
        sub->canvas_cull_mask = 1;
        sub->render_target_update_mode = SubViewport::UpdateMode::ALWAYS;
        sub->set_size({width + 9, 242});
        sub->set_world_2d(vp->get_world_2d());
        box->add_child(sub);
        shadow_cam = new Camera2D();
        sub->add_child(shadow_cam);
    }
    void look_at(const Vector2& centre) {
        cam->set_position(centre);
        if (!shadow) return;
        shadow->set_position(centre + Vector2(2, 2));
        shadow_cam->set_position(centre);
    }
    ~Level() { Control::set_default_font(nullptr); }
};

void render_frames(benchmark::State& state, bool drop_shadow) {
    Level level(int(state.range(0)), drop_shadow);
    double x = 0;
    for (auto _ : state) {
        level.look_at({state.range(0) / 2.0 + x, 120});
        x += 1.0;
        Renderer::render_frame(*level.vp);
        benchmark::DoNotOptimize(level.vp->get_picture().pixels.data());
    }
    state.counters["draw_calls"] = double(Renderer::last_draw_calls());
}

void BM_RenderFrame(benchmark::State& state) { render_frames(state, false); }
BENCHMARK(BM_RenderFrame)->Arg(256)->Arg(384)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameWithDropShadow(benchmark::State& state) { render_frames(state, true); }
BENCHMARK(BM_RenderFrameWithDropShadow)->Arg(256)->Arg(384)->Unit(benchmark::kMicrosecond);

void BM_WindowedFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    SdlWindow window;
    std::string error;
    if (!window.open("bench", {1280, 720}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    DisplaySettings s;
    s.integer_scaling = false;
    window.apply(s);
    Vector2i size = window.get_content_size();
    Level level(size.x);
    double x = 0;
    for (auto _ : state) {
        level.cam->set_position({size.x / 2.0 + x, 120});
        x += 1.0;
        Renderer::render_frame(*level.vp);
        window.present(level.vp->get_picture());
        window.poll();
    }
    state.counters["picture_width"] = double(size.x);
}
BENCHMARK(BM_WindowedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
