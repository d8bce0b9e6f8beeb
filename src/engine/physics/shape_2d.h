// Collision shape resources. Scene files make them as sub-resources
// ({"type": "RectangleShape2D", "properties": {"size": [12, 14]}}); CollisionShape2D nodes
// hold them. Every shape is centred on its owner's origin. A shape whose size makes no area
// (zero size, a polygon whose points are collinear) collides with nothing; the node that
// carries it reports that once with its path.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/geometry.h"

namespace eng {

class Shape2D : public Resource {
    ENG_CLASS(Shape2D, Resource)
public:
    static void bind(ClassBuilder<Shape2D>& b);
    // Emitted whenever a property that changes the geometry is set.
    Signal<> changed;

    // The convex pieces of the shape in its own coordinates. Returns false with a reason in
    // `error` when the shape is degenerate (then `out` is left unchanged).
    virtual bool get_convex(std::vector<geom::Convex>& out, std::string& error) const = 0;
    // Bounding box in its own coordinates (empty for degenerate shapes).
    Rect2 get_rect() const;
};

class RectangleShape2D : public Shape2D {
    ENG_CLASS(RectangleShape2D, Shape2D)
public:
    static void bind(ClassBuilder<RectangleShape2D>& b);
    // Full width and height, centred on the origin.
    Vector2 get_size() const { return size_; }
    void set_size(const Vector2& s);
    bool get_convex(std::vector<geom::Convex>& out, std::string& error) const override;

private:
    Vector2 size_{20, 20};
};

class CircleShape2D : public Shape2D {
    ENG_CLASS(CircleShape2D, Shape2D)
public:
    static void bind(ClassBuilder<CircleShape2D>& b);
    // Radius of the circle around the origin.
    double get_radius() const { return radius_; }
    void set_radius(double r);
    bool get_convex(std::vector<geom::Convex>& out, std::string& error) const override;

private:
    double radius_ = 10;
};

// A vertical capsule: `height` is the total height including both caps.
class CapsuleShape2D : public Shape2D {
    ENG_CLASS(CapsuleShape2D, Shape2D)
public:
    static void bind(ClassBuilder<CapsuleShape2D>& b);
    // Radius of the round ends.
    double get_radius() const { return radius_; }
    void set_radius(double r);
    // Total height from the top of one cap to the bottom of the other.
    double get_height() const { return height_; }
    void set_height(double h);
    bool get_convex(std::vector<geom::Convex>& out, std::string& error) const override;

private:
    double radius_ = 10;
    double height_ = 30;
};

class SegmentShape2D : public Shape2D {
    ENG_CLASS(SegmentShape2D, Shape2D)
public:
    static void bind(ClassBuilder<SegmentShape2D>& b);
    // The two end points.
    Vector2 get_a() const { return a_; }
    void set_a(const Vector2& a);
    Vector2 get_b() const { return b_; }
    void set_b(const Vector2& b);
    bool get_convex(std::vector<geom::Convex>& out, std::string& error) const override;

private:
    Vector2 a_;
    Vector2 b_{0, 10};
};

// A convex polygon; points that are not convex are replaced by their convex hull.
class ConvexPolygonShape2D : public Shape2D {
    ENG_CLASS(ConvexPolygonShape2D, Shape2D)
public:
    static void bind(ClassBuilder<ConvexPolygonShape2D>& b);
    // The polygon's points around the origin.
    const std::vector<Vector2>& get_points() const { return points_; }
    void set_points(const std::vector<Vector2>& p);
    // Scene-file form: an array of [x, y] pairs or vectors, or a flat [x0, y0, x1, y1, ...].
    Variant get_points_variant() const;
    void set_points_variant(const Variant& v);
    bool get_convex(std::vector<geom::Convex>& out, std::string& error) const override;

private:
    std::vector<Vector2> points_;
};

// Reads a list of points from a scene value (see ConvexPolygonShape2D). False on bad input.
bool variant_to_points(const Variant& v, std::vector<Vector2>& out);
Variant points_to_variant(const std::vector<Vector2>& pts);
// Convex hull of points (clockwise on screen); collinear points dropped.
std::vector<Vector2> convex_hull(std::vector<Vector2> pts);

}  // namespace eng
