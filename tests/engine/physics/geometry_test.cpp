/*
 * Checks the convex geometry routines directly, without a world or a tree: overlap depth, time of
 * impact, ray casts, polygon cutting and the conversion of shape resources into convex pieces. The
 * small builders describe a shape as a few points plus a radius, so boxes, discs and capsules all
 * go through the same calls. In the results checked here, normals point from the second shape
 * towards the first, or back towards the start of a ray, and hit times are fractions of the
 * motion.
 */
#include <gtest/gtest.h>

#include "engine/physics/geometry.h"
#include "engine/physics/shape_2d.h"

namespace eng::geom {
namespace {

// Expects x0 < x1 and y0 < y1. The corners run clockwise on screen, with y pointing down.
Convex box(double x0, double y0, double x1, double y1) {
    Convex c;
    c.pts[0] = {x0, y0};
    c.pts[1] = {x1, y0};
    c.pts[2] = {x1, y1};
    c.pts[3] = {x0, y1};
    c.count = 4;
    return c;
}
Convex disc(Vector2 p, double r) {
    Convex c;
    c.pts[0] = p;
    c.count = 1;
    c.radius = r;
    return c;
}
// With a radius above 0 the segment becomes a capsule: every point within r of the line from a to
// b.
Convex segment(Vector2 a, Vector2 b, double r = 0) {
    Convex c;
    c.pts[0] = a;
    c.pts[1] = b;
    c.count = 2;
    c.radius = r;
    return c;
}

TEST(Geometry, PenetrationDepthAndNormal) {
    struct Case {
        const char* name;
        Convex a, b;
        bool overlap;
        double depth;
        Vector2 normal;
    };
    // Touching edges are not an overlap, as the resting box shows. The disc at (19, -3) is
    // sqrt(18) = 4.24 from the corner (16, 0), so a radius of 5 goes in by 0.76. The disc at (20,
    // -4) is 5.66 away and misses with a radius of 5.6, although its bounding box does overlap the
    // other box.
    const Case cases[] = {
        {"box resting on box", box(0, -16, 16, 0), box(0, 0, 16, 16), false, 0, {}},
        {"box 2 px into floor", box(0, -14, 16, 2), box(-32, 0, 64, 16), true, 2, {0, -1}},
        {"box 3 px into wall", box(13, 0, 29, 16), box(-32, 0, 16, 64), true, 3, {1, 0}},
        {"disc over a corner", disc({19, -3}, 5), box(0, 0, 16, 16), true, 5 - std::sqrt(18.0),
         Vector2(1, -1).normalized()},
        {"capsule into segment", segment({0, -2}, {0, -10}, 3), segment({-5, 0}, {5, 0}), true, 1, {0, -1}},
        {"disc just off a corner", disc({20, -4}, 5.6), box(0, 0, 16, 16), false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Penetration p = penetrate(c.a, c.b);
        EXPECT_EQ(p.overlap, c.overlap);
        EXPECT_EQ(overlaps(c.a, c.b), c.overlap);
        // Depth and normal are compared only for shapes that overlap.
        if (!c.overlap) continue;
        EXPECT_NEAR(p.depth, c.depth, 1e-12);
        EXPECT_NEAR(p.normal.x, c.normal.x, 1e-12);
        EXPECT_NEAR(p.normal.y, c.normal.y, 1e-12);
    }
}

TEST(Geometry, TimeOfImpact) {
    // Box falling onto a floor 10 px below, moving 20 px: touches at exactly half the motion.
    Impact i = time_of_impact(box(0, -26, 16, -10), {0, 20}, box(-100, 0, 100, 16));
    ASSERT_TRUE(i.hit);
    EXPECT_FALSE(i.started_inside);
    EXPECT_DOUBLE_EQ(i.t, 0.5);
    EXPECT_EQ(i.normal, Vector2(0, -1));
    // Sliding along a floor it rests on, across the seam to the next cell: no hit.
    EXPECT_FALSE(time_of_impact(box(0, -16, 14, 0), {30, 0}, box(16, 0, 32, 16)).hit);
    // A fast box does not tunnel through a thin segment; neither does a fast disc.
    Impact thin = time_of_impact(box(-4, -4, 4, 4), {0, 200}, segment({-50, 100}, {50, 100}));
    ASSERT_TRUE(thin.hit);
    // The box's lower side starts at y = 4 and meets the segment at 100, so it covers 96 of the
    // 200 px.
    EXPECT_DOUBLE_EQ(thin.t, 96.0 / 200.0);
    Impact round = time_of_impact(disc({0, 0}, 4), {0, 200}, segment({-50, 100}, {50, 100}));
    ASSERT_TRUE(round.hit);
    // Same distance as for the box, but a round shape gets a small tolerance instead of an exact
    // comparison.
    EXPECT_NEAR(round.t, 96.0 / 200.0, 1e-9);
    EXPECT_NEAR(round.normal.y, -1.0, 1e-6);
    // Moving away from what it overlaps still reports the overlap at 0.
    Impact inside = time_of_impact(box(0, -14, 16, 2), {0, -5}, box(-32, 0, 64, 16));
    EXPECT_TRUE(inside.started_inside);
    EXPECT_EQ(inside.t, 0.0);
    // Non-finite motion never hits (and never loops).
    EXPECT_FALSE(time_of_impact(box(0, 0, 1, 1), {std::nan(""), 0}, box(0, 0, 5, 5)).hit);
}

TEST(Geometry, RayCast) {
    double t;
    Vector2 n;
    ASSERT_TRUE(ray_cast(box(10, -5, 20, 5), {0, 0}, {40, 0}, false, t, n));
    // The near face at x = 10 is a quarter of the way along the 40 px ray.
    EXPECT_DOUBLE_EQ(t, 0.25);
    EXPECT_EQ(n, Vector2(-1, 0));
    ASSERT_TRUE(ray_cast(disc({0, 20}, 5), {0, 0}, {0, 40}, false, t, n));
    EXPECT_DOUBLE_EQ(t, 15.0 / 40.0);
    EXPECT_NEAR(n.y, -1.0, 1e-12);
    EXPECT_FALSE(ray_cast(box(-5, -5, 5, 5), {0, 0}, {20, 0}, false, t, n));  // starts inside
    // The bool decides what a ray that starts inside the shape does: with false it misses, with
    // true it hits at once with t = 0.
    EXPECT_TRUE(ray_cast(box(-5, -5, 5, 5), {0, 0}, {20, 0}, true, t, n));
    EXPECT_EQ(t, 0.0);
    EXPECT_FALSE(ray_cast(box(10, -5, 20, 5), {0, 10}, {40, 10}, false, t, n));
}

TEST(Geometry, ConcavePolygonsAreCutIntoConvexPieces) {
    const Vector2 l_shape[] = {{0, 0}, {32, 0}, {32, 16}, {16, 16}, {16, 48}, {0, 48}};
    std::vector<Convex> pieces;
    ASSERT_TRUE(decompose_polygon(l_shape, 6, pieces));
    ASSERT_GE(pieces.size(), 2u);
    double area = 0;
    for (const Convex& c : pieces) {
        area += std::abs(polygon_area(c.pts.data(), c.count));
        for (int i = 0; i < c.count; ++i) {  // convex: every turn the same way
            Vector2 e0 = c.pts[(i + 1) % c.count] - c.pts[i],
                    e1 = c.pts[(i + 2) % c.count] - c.pts[(i + 1) % c.count];
            // Besides convexity, this asks for the same winding in every piece. The small
            // tolerance lets points on a straight edge pass.
            EXPECT_GE(e0.cross(e1), -1e-9);
        }
    }
    // The 32 x 16 bar plus the 16 x 32 leg below it, 1024 in all. A lost or doubled piece would
    // change the sum.
    EXPECT_DOUBLE_EQ(area, 32 * 16 + 16 * 32);
    const Vector2 bowtie[] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    const Vector2 collinear[] = {{0, 0}, {5, 5}, {10, 10}};
    // Emptied so that the last check can show that the two refused polygons, one crossing itself
    // and one without area, added nothing.
    pieces.clear();
    EXPECT_FALSE(decompose_polygon(bowtie, 4, pieces));
    EXPECT_FALSE(decompose_polygon(collinear, 3, pieces));
    EXPECT_TRUE(pieces.empty());
}

TEST(Geometry, ShapesReportDegenerateSizes) {
    std::vector<Convex> out;
    std::string err;
    RectangleShape2D r;
    r.set_size({0, 4});
    EXPECT_FALSE(r.get_convex(out, err));
    EXPECT_NE(err.find("no area"), std::string::npos);
    CircleShape2D c;
    c.set_radius(-1);
    EXPECT_FALSE(c.get_convex(out, err));
    ConvexPolygonShape2D p;
    p.set_points_variant(Array{0, 0, 4, 0, 4, 4, 2, 1});  // flat list; (2, 1) is inside the hull
    ASSERT_TRUE(p.get_convex(out, err));
    // The hull of (0, 0), (4, 0) and (4, 4) keeps three corners and drops the inner point.
    EXPECT_EQ(out.back().count, 3);
    CapsuleShape2D cap;  // radius 10, height 30: an axis of 10 px
    ASSERT_TRUE(cap.get_convex(out, err));
    // The height includes both round ends, so the box around the origin is 2 * 10 wide and 30
    // high.
    EXPECT_EQ(cap.get_rect(), Rect2(-10, -15, 20, 30));
}

}  // namespace
}  // namespace eng::geom
