#include "app/level_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/tile_map_layer.h"
#include "engine/render/camera2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "core/display_nodes.h"
#include "level/level.h"

namespace kestrin {

namespace {

template <class F>
void each_descendant(eng::Node* n, const F& f) {
    for (eng::Node* c : n->get_children()) {
        f(c);
        each_descendant(c, f);
    }
}

bool inside(eng::Node* n, eng::Node* ancestor) {
    for (; n; n = n->get_parent())
        if (n == ancestor) return true;
    return false;
}

}  // namespace

bool write_level_map(eng::SceneTree& tree, eng::Viewport& root, const std::string& file, std::string& error) {
    eng::Node* scene = tree.get_current_scene();
    auto* level = dynamic_cast<Level*>(scene);
    if (!level) {
        error = "--map needs a level scene; the current scene is not one";
        return false;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, y0 = level->vertical_height, x1 = -inf, y1 = -inf;
    each_descendant(level, [&](eng::Node* n) {
        auto* layer = dynamic_cast<eng::TileMapLayer*>(n);
        if (!layer || layer->get_used_cells().empty()) return;
        eng::Rect2i r = layer->get_used_rect();
        eng::Vector2 a = layer->get_global_position() + layer->map_to_local(r.position) - eng::Vector2(8, 8);
        eng::Vector2 b = layer->get_global_position() + layer->map_to_local(r.position + r.size) - eng::Vector2(8, 8);
        x0 = std::min(x0, a.x), y0 = std::min(y0, a.y), x1 = std::max(x1, b.x), y1 = std::max(y1, b.y);
    });
    for (eng::Node* c : level->get_children())
        if (auto* n2 = dynamic_cast<eng::Node2D*>(c)) {
            eng::Vector2 p = n2->get_global_position();
            x0 = std::min(x0, p.x - 16), x1 = std::max(x1, p.x + 16);
        }
    if (!(x0 < x1) || !(y0 < y1)) {
        error = "the level has no tiles to draw";
        return false;
    }
    // The map is drawn one screen at a time, so that the backgrounds that follow the camera
    // (sky, parallax hills) show behind every part as they do in play.
    int w = std::min(32768, int(std::ceil(x1 - x0))), h = std::min(4096, int(std::ceil(y1 - y0)));

    // Only the level's own layers: the heads-up display and the menus stay out of the map.
    each_descendant(tree.get_root(), [&](eng::Node* n) {
        if (auto* layer = dynamic_cast<eng::CanvasLayer*>(n); layer && !inside(n, level)) layer->hide();
        if (auto* cam = dynamic_cast<eng::Camera2D*>(n)) cam->set_enabled(false);
        // A drop shadow follows the play camera from frame to frame; the screens of the map are
        // drawn without frames in between, so it stays out.
        if (auto* shadow = dynamic_cast<DropShadowRenderer*>(n)) shadow->hide();
    });
    root.global_canvas_transform = eng::Transform2D();
    const eng::Vector2i screen = root.get_size();
    eng::Image map(w, h);
    for (int ty = 0; ty < h; ty += screen.y)
        for (int tx = 0; tx < w; tx += screen.x) {
            root.canvas_transform = eng::Transform2D(eng::Vector2(1, 0), eng::Vector2(0, 1),
                                                     eng::Vector2(-std::floor(x0) - tx, -std::floor(y0) - ty));
            eng::Renderer::render_frame(root);
            const eng::Image& shot = root.get_picture();
            for (int y = 0; y < screen.y && ty + y < h; ++y)
                for (int x = 0; x < screen.x && tx + x < w; ++x) map.set(tx + x, ty + y, shot.get(x, y));
        }
    return eng::write_png_file(map, file, &error);
}

}  // namespace kestrin
