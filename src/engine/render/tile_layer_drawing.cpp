/*
 * Turns the canvas's clip into a range of cells and draws the used cells in it. draw_tile_layer
 * maps the clip's corners through the inverse of the layer's transform, widens the result and
 * picks the cheaper of two ways to walk it: lookups by coordinates or a list of used cells. Either
 * way a cell ends in draw_cell, which finds its atlas tile and places it around the cell's centre.
 */
#include "engine/render/tile_layer_drawing.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/tile_map_layer.h"
#include "engine/physics/tile_set.h"
#include "engine/render/canvas.h"

namespace eng {

namespace {

void draw_cell(Canvas& canvas, const TileSet& ts, const Vector2i& coords, const TileMapLayer::Cell& cell,
               const TileMapLayer& layer) {
    TileSetAtlasSource* src = ts.get_atlas_source(cell.source);
    // Cells without an atlas source, a texture or data for their tile are skipped without a
    // report.
    if (!src || !src->get_texture()) return;
    const TileData* td = src->get_tile_data(cell.atlas, cell.alternative);
    if (!td) return;
    Rect2i reg = src->get_tile_texture_region(cell.atlas);
    Vector2 size = reg.size.to_vector2();
    Vector2 centre = layer.map_to_local(coords);
    Rect2 s(reg.position.to_vector2(), size);
    if (td->flip_h) s = Rect2(s.position.x + s.size.x, s.position.y, -s.size.x, s.size.y);
    if (td->flip_v) s = Rect2(s.position.x, s.position.y + s.size.y, s.size.x, -s.size.y);
    Vector2 origin = td->texture_origin.to_vector2();
    if (td->transpose) {
        // Swap the axes around the cell's centre.
        Transform2D swap(Vector2(0, 1), Vector2(1, 0), Vector2());
        // Read right to left: move the centre to the origin, exchange x and y, move back. With the
        // centre at (16, 16), the point (20, 16) ends at (16, 20).
        Transform2D t = Transform2D(Vector2(1, 0), Vector2(0, 1), centre) * swap *
                        Transform2D(Vector2(1, 0), Vector2(0, 1), -centre);
        canvas.draw_set_transform_matrix(t);
        Vector2 tsz(size.y, size.x);
        canvas.draw_texture_rect_region(*src->get_texture(), Rect2(centre - tsz * 0.5 - origin, tsz), s, td->modulate);
        // Back to identity, or the cells drawn next would be swapped around this one's centre.
        canvas.draw_set_transform_matrix(Transform2D());
        return;
    }
    canvas.draw_texture_rect_region(*src->get_texture(), Rect2(centre - size * 0.5 - origin, size), s, td->modulate);
}

}  // namespace

void draw_tile_layer(Canvas& canvas, const TileMapLayer& layer) {
    Ref<TileSet> ts = layer.get_tile_set();
    if (!ts || !layer.is_enabled()) return;
    const auto& cells = layer.get_cells();
    if (cells.empty()) return;
    // The clip in the layer's own coordinates, one cell wider all round (tiles may be larger
    // than their cells or moved by their origin).
    Rect2i clip = canvas.clip();
    Transform2D inv = canvas.item_transform().affine_inverse();
    // All four corners are needed because under a rotated transform any of them may give the
    // smallest or largest x or y.
    Vector2 c[4] = {inv.xform(clip.position.to_vector2()),
                    inv.xform(Vector2(clip.position.x + clip.size.x, clip.position.y)),
                    inv.xform((clip.position + clip.size).to_vector2()),
                    inv.xform(Vector2(clip.position.x, clip.position.y + clip.size.y))};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
    Vector2 tsz = ts->tile_size.to_vector2();
    if (tsz.x <= 0 || tsz.y <= 0) return;
    // floor keeps negative positions right: -5 in 16-wide cells is cell -1, where a cast alone
    // would give 0. The clamp keeps the value within int, with room for the margin added below.
    auto cell_of = [&](double v, double size) { return int(std::clamp(std::floor(v / size), -1e8, 1e8)); };
    int cx0 = cell_of(x0, tsz.x) - 1, cx1 = cell_of(x1, tsz.x) + 1;
    int cy0 = cell_of(y0, tsz.y) - 1, cy1 = cell_of(y1, tsz.y) + 1;
    // Multiplied as double, since the product can exceed int. With 16 × 16 cells and a view of 320
    // × 180 from (0, 0), x runs from -1 to 21 and y from -1 to 12: 23 × 14 = 322 lookups, made
    // only if the layer has at least that many cells.
    double area = double(cx1 - cx0 + 1) * double(cy1 - cy0 + 1);
    if (area <= double(cells.size())) {
        // Few cells in view: look each one up, row by row.
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x) {
                auto it = cells.find(Vector2i(x, y));
                if (it != cells.end()) draw_cell(canvas, *ts, it->first, it->second, layer);
            }
        return;
    }
    // Many cells in view (zoomed out) or a small map: walk the used cells in row order.
    for (const Vector2i& v : layer.get_cells_in_rect(Rect2i(cx0, cy0, cx1 - cx0 + 1, cy1 - cy0 + 1)))
        draw_cell(canvas, *ts, v, cells.at(v), layer);
}

}  // namespace eng
