/*
 * Turns stored point lists into canvas calls in the node's own coordinates: strokes with rounded
 * joints for lines, one filled shape for polygons.
 */
#include "engine/render/line2d.h"

#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(Line2D)
ENG_REGISTER(Polygon2D)

void Line2D::bind(ClassBuilder<Line2D>& b) {
    b.property("points", &Line2D::points);
    b.property("width", &Line2D::width);
    b.property("default_color", &Line2D::default_color);
    b.property("closed", &Line2D::closed);
    b.method("add_point", &Line2D::add_point);
    b.method("clear_points", &Line2D::clear_points);
    b.method("get_point_count", &Line2D::get_point_count);
}

void Line2D::_draw(Canvas& canvas) {
    if (points.size() < 2) return;
    canvas.draw_polyline(points, default_color, width);
    // With two points the closing segment would only retrace the first. The joint circles below
    // skip the free ends of an open line: four points get circles at the second and third.
    if (closed && points.size() > 2) canvas.draw_line(points.back(), points.front(), default_color, width);
    // Round the joints so that wide segments meet without gaps.
    if (width > 2.0)
        for (size_t i = 1; i + (closed ? 0 : 1) < points.size(); ++i)
            canvas.draw_circle(points[i], width * 0.5, default_color);
}

void Polygon2D::bind(ClassBuilder<Polygon2D>& b) {
    b.property("polygon", &Polygon2D::polygon);
    b.property("color", &Polygon2D::color);
    b.property("offset", &Polygon2D::offset);
}

void Polygon2D::_draw(Canvas& canvas) {
    // Fewer than three points enclose no area.
    if (polygon.size() < 3) return;
    std::vector<Vector2> pts;
    pts.reserve(polygon.size());
    // The offset goes into a copy, leaving the stored polygon unchanged.
    for (auto& p : polygon) pts.push_back(p + offset);
    canvas.draw_colored_polygon(pts, color);
}

}  // namespace eng
