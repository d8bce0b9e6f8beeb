/*
 * Turns each kind of collision shape into the convex pieces the physics code works with, each
 * piece being a few points plus an optional rounding radius. Setters store what they are given and
 * emit `changed`; values are checked later, in get_convex, which refuses a degenerate shape with a
 * reason before adding a piece to `out`. get_rect is built on get_convex, so it follows the same
 * checks. The free functions read and write point lists for scene files and compute the hull that
 * polygon shapes are cut from.
 */
#include "engine/physics/shape_2d.h"

#include <algorithm>

namespace eng {

ENG_REGISTER(Shape2D)
ENG_REGISTER(RectangleShape2D)
ENG_REGISTER(CircleShape2D)
ENG_REGISTER(CapsuleShape2D)
ENG_REGISTER(SegmentShape2D)
ENG_REGISTER(ConvexPolygonShape2D)

namespace {
// NaN and infinity are refused as well as zero and negatives, so a bad number from a scene file
// ends in an error text and not in a collider.
bool finite_positive(double v) {
    return std::isfinite(v) && v > 0;
}
}  // namespace

void Shape2D::bind(ClassBuilder<Shape2D>& b) {
    b.signal("changed", &Shape2D::changed);
}

// Merges the boxes of the pieces from get_convex. The reason for a failure is dropped here; the
// caller just gets an empty rectangle.
Rect2 Shape2D::get_rect() const {
    std::vector<geom::Convex> pieces;
    std::string err;
    if (!get_convex(pieces, err) || pieces.empty()) return Rect2();
    Rect2 r = pieces[0].aabb();
    for (size_t i = 1; i < pieces.size(); ++i) r = r.merge(pieces[i].aabb());
    return r;
}

void RectangleShape2D::bind(ClassBuilder<RectangleShape2D>& b) {
    b.property("size", &RectangleShape2D::get_size, &RectangleShape2D::set_size);
}
void RectangleShape2D::set_size(const Vector2& s) {
    size_ = s;
    changed.emit();
}
// Puts the corners half a size from the origin, going round from top left through top right: size
// 20 x 20 gives corners at -10 and 10 on both axes.
bool RectangleShape2D::get_convex(std::vector<geom::Convex>& out, std::string& error) const {
    if (!finite_positive(size_.x) || !finite_positive(size_.y)) {
        error = "rectangle size " + Variant(size_).to_string() + " has no area";
        return false;
    }
    geom::Convex c;
    Vector2 h = size_ * 0.5;
    c.pts[0] = {-h.x, -h.y};
    c.pts[1] = {h.x, -h.y};
    c.pts[2] = {h.x, h.y};
    c.pts[3] = {-h.x, h.y};
    c.count = 4;
    out.push_back(c);
    return true;
}

void CircleShape2D::bind(ClassBuilder<CircleShape2D>& b) {
    b.property("radius", &CircleShape2D::get_radius, &CircleShape2D::set_radius);
}
void CircleShape2D::set_radius(double r) {
    radius_ = r;
    changed.emit();
}
// A circle is one point grown by `radius`. The point itself is not written here, so the circle's
// centre is whatever a new geom::Convex holds in pts[0].
bool CircleShape2D::get_convex(std::vector<geom::Convex>& out, std::string& error) const {
    if (!finite_positive(radius_)) {
        error = "circle radius " + std::to_string(radius_) + " is not positive";
        return false;
    }
    geom::Convex c;
    c.count = 1;
    c.radius = radius_;
    out.push_back(c);
    return true;
}

void CapsuleShape2D::bind(ClassBuilder<CapsuleShape2D>& b) {
    b.property("radius", &CapsuleShape2D::get_radius, &CapsuleShape2D::set_radius);
    b.property("height", &CapsuleShape2D::get_height, &CapsuleShape2D::set_height);
}
void CapsuleShape2D::set_radius(double r) {
    radius_ = r;
    changed.emit();
}
void CapsuleShape2D::set_height(double h) {
    height_ = h;
    changed.emit();
}
// A capsule is its inner vertical segment grown by the radius. Radius 10 and height 30 give half =
// 30 * 0.5 - 10 = 5, so the points are (0, -5) and (0, 5) and the caps reach -15 and 15. A height
// of at most twice the radius leaves no segment, and the shape becomes a plain circle of that
// radius.
bool CapsuleShape2D::get_convex(std::vector<geom::Convex>& out, std::string& error) const {
    if (!finite_positive(radius_) || !std::isfinite(height_)) {
        error = "capsule radius " + std::to_string(radius_) + " is not positive";
        return false;
    }
    geom::Convex c;
    double half = std::max(0.0, height_ * 0.5 - radius_);
    c.radius = radius_;
    if (half == 0) {
        c.count = 1;
    } else {
        c.pts[0] = {0, -half};
        c.pts[1] = {0, half};
        c.count = 2;
    }
    out.push_back(c);
    return true;
}

void SegmentShape2D::bind(ClassBuilder<SegmentShape2D>& b) {
    b.property("a", &SegmentShape2D::get_a, &SegmentShape2D::set_a);
    b.property("b", &SegmentShape2D::get_b, &SegmentShape2D::set_b);
}
void SegmentShape2D::set_a(const Vector2& a) {
    a_ = a;
    changed.emit();
}
void SegmentShape2D::set_b(const Vector2& b) {
    b_ = b;
    changed.emit();
}
// End points that are equal or nearly so are refused, because such a segment has no usable
// direction or normal.
bool SegmentShape2D::get_convex(std::vector<geom::Convex>& out, std::string& error) const {
    if (!a_.is_finite() || !b_.is_finite() || (a_ - b_).is_zero_approx()) {
        error =
            "segment from " + Variant(a_).to_string() + " to " + Variant(b_).to_string() + " has no length";
        return false;
    }
    geom::Convex c;
    c.pts[0] = a_;
    c.pts[1] = b_;
    c.count = 2;
    out.push_back(c);
    return true;
}

// Monotone chain: sorts the points, walks them left to right for one side and back for the other,
// and drops the last kept point while it makes no strict left turn by cross product. For (0,0),
// (1,0), (2,0), (2,2) the cross product at (2,0) is 0, so (1,0) goes. Fewer than three distinct
// points come back as they are, and collinear input shrinks to its two ends.
std::vector<Vector2> convex_hull(std::vector<Vector2> p) {
    std::sort(p.begin(), p.end(),
              [](const Vector2& a, const Vector2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) return p;
    std::vector<Vector2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && (h[k - 1] - h[k - 2]).cross(p[i] - h[k - 2]) <= 0) --k;
        h[k++] = p[i];
    }
    // `t` protects the finished first side: the way back can pop its own points but not the corner
    // where it started.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && (h[k - 1] - h[k - 2]).cross(p[i - 1] - h[k - 2]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The way back ends on the starting point again, so the last entry is a duplicate and is cut
    // off.
    h.resize(k - 1);
    return h;
}

// The first element picks the format: a number means a flat list, which must have an even count;
// anything else means one point per element. Nil and an empty array are valid and give no points.
// On false, `out` may hold the points read before the bad one.
bool variant_to_points(const Variant& v, std::vector<Vector2>& out) {
    out.clear();
    if (!v.is(VariantType::ARRAY)) return v.is_nil();
    const Array& a = v.as_array();
    if (!a.empty() && a[0].is_num()) {
        if (a.size() % 2) return false;
        for (size_t i = 0; i + 1 < a.size(); i += 2) {
            if (!a[i].is_num() || !a[i + 1].is_num()) return false;
            out.emplace_back(a[i].as_float(), a[i + 1].as_float());
        }
        return true;
    }
    for (const Variant& e : a) {
        if (e.is(VariantType::VECTOR2) || e.is(VariantType::VECTOR2I)) {
            out.push_back(e.as_vector2());
        } else if (e.is(VariantType::ARRAY) && e.as_array().size() == 2 && e.as_array()[0].is_num() &&
                   e.as_array()[1].is_num()) {
            out.emplace_back(e.as_array()[0].as_float(), e.as_array()[1].as_float());
        } else {
            return false;
        }
    }
    return true;
}

Variant points_to_variant(const std::vector<Vector2>& pts) {
    Array a;
    for (const Vector2& p : pts) a.push_back(p);
    return a;
}

void ConvexPolygonShape2D::bind(ClassBuilder<ConvexPolygonShape2D>& b) {
    b.property("points", &ConvexPolygonShape2D::get_points_variant,
               &ConvexPolygonShape2D::set_points_variant);
}
void ConvexPolygonShape2D::set_points(const std::vector<Vector2>& p) {
    points_ = p;
    changed.emit();
}
Variant ConvexPolygonShape2D::get_points_variant() const {
    return points_to_variant(points_);
}
// Bad input replaces the old points with an empty list, so the shape turns degenerate and
// listeners still get `changed`.
void ConvexPolygonShape2D::set_points_variant(const Variant& v) {
    std::vector<Vector2> pts;
    if (!variant_to_points(v, pts)) {
        push_error("ConvexPolygonShape2D: points must be a list of [x, y] pairs, got " + v.to_string());
        pts.clear();
    }
    set_points(pts);
}
bool ConvexPolygonShape2D::get_convex(std::vector<geom::Convex>& out, std::string& error) const {
    // This must come before the hull: NaN has no order, and std::sort needs a consistent one.
    for (const Vector2& p : points_)
        if (!p.is_finite()) {
            error = "polygon has a point that is not a number";
            return false;
        }
    // The hull is computed on each call and points_ stays as it was set, so saving writes back the
    // original points.
    std::vector<Vector2> hull = convex_hull(points_);
    if (hull.size() < 3 || std::abs(geom::polygon_area(hull.data(), int(hull.size()))) < 1e-9) {
        error = "polygon of " + std::to_string(points_.size()) + " points has no area";
        return false;
    }
    // The comma expression fills in `error` and yields false when the decomposition fails.
    return geom::decompose_polygon(hull.data(), int(hull.size()), out) ||
           (error = "polygon is invalid", false);
}

}  // namespace eng
