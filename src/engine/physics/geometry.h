// Exact tests on convex shapes in world coordinates, used by the physics space.
//
// Every collision shape is reduced to a Convex: a convex point set (1 to MAX_POINTS points)
// grown by a radius. A rectangle or polygon is its corners with radius 0, a segment is two
// points, a circle one point with its radius, a capsule its axis segment with its radius.
//
// Conventions shared by all functions:
//  - two shapes overlap when their penetration depth is strictly positive; shapes that only
//    touch do not, so a body resting exactly on a row of floor cells never overlaps any of
//    them and cannot catch on the seams between them;
//  - normals point from the second shape (the collider) towards the first (the mover).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace eng::geom {

constexpr int MAX_POINTS = 16;
// Gap left between a mover and what it stops against, in pixels. Far above rounding noise
// of level coordinates, far below anything visible.
constexpr double CONTACT_GAP = 1e-7;

struct Convex {
    std::array<Vector2, MAX_POINTS> pts{};
    int count = 0;
    double radius = 0.0;

    // Bounding box including the radius.
    Rect2 aabb() const;
    // The same shape moved by d.
    Convex translated(const Vector2& d) const;
    // The same shape under a transform (radius scaled by the larger axis scale).
    Convex transformed(const Transform2D& t) const;
    // Minimum and maximum of the shape projected on the unit axis n (radius included).
    void project(const Vector2& n, double& lo, double& hi) const;
    // Point of the shape furthest along the unit direction d (radius included).
    Vector2 support(const Vector2& d) const;
    Vector2 center() const;
    // True when every coordinate is finite and there is at least one point.
    bool is_valid() const;
};

struct Penetration {
    bool overlap = false;
    double depth = 0.0;  // how far a must move along normal to stop overlapping
    Vector2 normal;      // unit, from b towards a
    Vector2 point;       // a contact point on b's surface
};

// Penetration of a into b along the axis of least overlap.
Penetration penetrate(const Convex& a, const Convex& b);
// Whether a and b overlap (depth > 0).
bool overlaps(const Convex& a, const Convex& b);
// Overlap of a and b measured along the unit axis n only (how far a must move along n to
// leave b's extent on that axis); negative when separated along n.
double depth_along(const Convex& a, const Convex& b, const Vector2& n);

struct Impact {
    bool hit = false;
    bool started_inside = false;  // a already overlapped b at fraction 0
    double t = 1.0;               // first fraction of the motion with overlap
    Vector2 normal;               // unit, from b towards a, of the face first crossed
    double speed = 0.0;           // closing speed along normal per unit fraction (> 0)
};

// First fraction in [0, 1] of `motion` at which a, moved by motion, starts overlapping b.
// Exact for polygons (swept separating axes); a bounded bisection for rounded shapes.
Impact time_of_impact(const Convex& a, const Vector2& motion, const Convex& b);

// Ray from `from` to `to` against s. Returns the fraction of the ray and the surface normal;
// a ray starting inside s reports fraction 0 when hit_from_inside, else misses.
bool ray_cast(const Convex& s, const Vector2& from, const Vector2& to, bool hit_from_inside, double& t,
              Vector2& normal);
// Whether the point lies strictly inside s.
bool contains_point(const Convex& s, const Vector2& p);

// Convex pieces of a simple polygon (any winding), each with at most MAX_POINTS points.
// Returns false for polygons with fewer than 3 points, no area or crossing edges.
bool decompose_polygon(const Vector2* pts, int count, std::vector<Convex>& out);
// Signed area (positive for clockwise on screen, y down).
double polygon_area(const Vector2* pts, int count);

}  // namespace eng::geom
