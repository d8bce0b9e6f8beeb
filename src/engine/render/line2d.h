// Line2D and Polygon2D: lines through points and filled polygons in one colour.
#pragma once

#include <vector>

#include "engine/core/node2d.h"

namespace eng {

class Line2D : public Node2D {
    ENG_CLASS(Line2D, Node2D)
public:
    static void bind(ClassBuilder<Line2D>& b);
    std::vector<Vector2> points;
    double width = 10.0;
    Color default_color{1, 1, 1, 1};
    bool closed = false;  // joins the last point back to the first
    // Appends a point.
    void add_point(const Vector2& p) { points.push_back(p); }
    // Removes every point.
    void clear_points() { points.clear(); }
    // Number of points.
    int get_point_count() const { return int(points.size()); }
    void _draw(Canvas& canvas) override;
};

// Polygon2D: a filled polygon (even-odd rule) moved by offset. Textured polygons are not
// supported; the colour fills it.
class Polygon2D : public Node2D {
    ENG_CLASS(Polygon2D, Node2D)
public:
    static void bind(ClassBuilder<Polygon2D>& b);
    std::vector<Vector2> polygon;
    Color color{1, 1, 1, 1};
    Vector2 offset;
    void _draw(Canvas& canvas) override;
};

}  // namespace eng
