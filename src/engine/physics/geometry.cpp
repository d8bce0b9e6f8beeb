/*
 * Tests convex point sets, each grown by a radius, for overlap, depth, sweeps and ray hits, and
 * cuts polygons into such sets. The overlap tests and the polygon sweep gather candidate axes with
 * collect_axes, project both shapes on them and compare the intervals. One axis without positive
 * overlap proves the shapes apart. Sweeps either solve those intervals for time or, for rounded
 * shapes, repeat the static test along the motion. The functions keep no shared state, so results
 * depend on the arguments alone.
 */
#include "engine/physics/geometry.h"

#include <limits>

namespace eng::geom {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Axes that can separate a and b: face normals of both and, where a radius rounds the
// corners, the directions between every pair of points. Together they contain the axis of
// least overlap, so the separating-axis test is exact for these shapes.
int collect_axes(const Convex& a, const Convex& b, Vector2* out, int cap) {
    int n = 0;
    auto add = [&](Vector2 v) {
        double l = v.length();
        // Written as a negated comparison so that a NaN length is dropped along with a zero one,
        // such as the direction between two coincident points.
        if (!(l > 1e-12) || n >= cap) return;
        v = v / l;
        for (int i = 0; i < n; ++i)  // parallel axes give the same projections
            if (std::abs(out[i].cross(v)) < 1e-12) return;
        out[n++] = v;
    };
    auto faces = [&](const Convex& s) {
        // A two-point shape has a single edge, so one normal is enough. The sign of a normal is
        // left open here, because the callers measure the way out in both directions.
        if (s.count == 2) {
            add((s.pts[1] - s.pts[0]).orthogonal());
        } else if (s.count >= 3) {
            for (int i = 0; i < s.count; ++i) add((s.pts[(i + 1) % s.count] - s.pts[i]).orthogonal());
        }
    };
    faces(a);
    faces(b);
    if (a.radius > 0 || b.radius > 0) {
        for (int i = 0; i < a.count; ++i)
            for (int j = 0; j < b.count; ++j) add(a.pts[i] - b.pts[j]);
    }
    // Reached when neither shape has an edge and no pair direction was added, for instance two
    // single points without radius.
    if (n == 0) add(a.center() - b.center());
    // Coincident centres give no direction at all. Two concentric circles still need one axis to
    // be measured on, so a fixed one is used and their depth becomes the sum of the radii.
    if (n == 0) add(Vector2(0, -1));
    return n;
}

// Room for one normal per edge of both shapes, one direction per pair of points and the two
// fallbacks: 32 + 256 + 2 = 290 with 16 points.
constexpr int AXES_CAP = MAX_POINTS * 2 + MAX_POINTS * MAX_POINTS + 2;

}  // namespace

Rect2 Convex::aabb() const {
    if (count == 0) return Rect2();
    Vector2 lo = pts[0], hi = pts[0];
    for (int i = 1; i < count; ++i) {
        lo.x = std::min(lo.x, pts[i].x);
        lo.y = std::min(lo.y, pts[i].y);
        hi.x = std::max(hi.x, pts[i].x);
        hi.y = std::max(hi.y, pts[i].y);
    }
    // The corner moves out by the radius, so the size must grow by twice the radius. A circle at
    // (10, 5) with radius 3 gives corner (7, 2) and size (6, 6).
    Vector2 r(radius, radius);
    return Rect2(lo - r, hi - lo + r * 2.0);
}

Convex Convex::translated(const Vector2& d) const {
    Convex c = *this;
    for (int i = 0; i < count; ++i) c.pts[i] += d;
    return c;
}

Convex Convex::transformed(const Transform2D& t) const {
    Convex c = *this;
    for (int i = 0; i < count; ++i) c.pts[i] = t.xform(pts[i]);
    // A stretched circle would be an ellipse, which a single radius cannot hold. With axis scales
    // 2 and 1, radius 3 becomes 6, so the rounding is not smaller than the scaled one in either
    // direction.
    if (radius > 0) c.radius = radius * std::max(t.x.length(), t.y.length());
    return c;
}

// The radius is added unscaled, so n must have length 1. An empty shape yields an inverted
// interval with lo at plus and hi at minus infinity; penetrate, overlaps and time_of_impact return
// before projecting one.
void Convex::project(const Vector2& n, double& lo, double& hi) const {
    lo = INF;
    hi = -INF;
    for (int i = 0; i < count; ++i) {
        double d = pts[i].dot(n);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    lo -= radius;
    hi += radius;
}

// On a tie the first point wins, so a flat side facing d answers with one of its ends and not its
// middle. d must be unit length for the radius to count correctly. An empty shape gives the zero
// vector.
Vector2 Convex::support(const Vector2& d) const {
    int best = 0;
    double bd = -INF;
    for (int i = 0; i < count; ++i) {
        double v = pts[i].dot(d);
        if (v > bd) {
            bd = v;
            best = i;
        }
    }
    return count ? pts[best] + d * radius : Vector2();
}

// Mean of the points, not the centroid of the area. It lies within the hull, which is what
// ray_cast needs to tell outward from inward.
Vector2 Convex::center() const {
    Vector2 c;
    for (int i = 0; i < count; ++i) c += pts[i];
    return count ? c / double(count) : c;
}

bool Convex::is_valid() const {
    // The upper bound on count must be checked before the loop, which would otherwise index beyond
    // the point array.
    if (count <= 0 || count > MAX_POINTS || !std::isfinite(radius) || radius < 0) return false;
    for (int i = 0; i < count; ++i)
        if (!pts[i].is_finite()) return false;
    return true;
}

// Keeps the axis with the smallest way out. If a spans 0 to 10 and b spans 8 to 20 on the x axis,
// d1 is 2 and d2 is 20, so a leaves by moving 2 towards negative x. The default result, without
// overlap, comes back for empty shapes and as soon as one axis separates.
Penetration penetrate(const Convex& a, const Convex& b) {
    Penetration p;
    if (a.count == 0 || b.count == 0) return p;
    Vector2 axes[AXES_CAP];
    int n = collect_axes(a, b, axes, AXES_CAP);
    double best = INF;
    Vector2 best_n;
    Vector2 dc = a.center() - b.center();
    for (int i = 0; i < n; ++i) {
        double alo, ahi, blo, bhi;
        a.project(axes[i], alo, ahi);
        b.project(axes[i], blo, bhi);
        double d1 = ahi - blo;  // a moves along -axis by d1 to leave
        double d2 = bhi - alo;  // a moves along +axis by d2 to leave
        double d = std::min(d1, d2);
        if (!(d > 0)) return p;  // also rejects NaN
        if (d < best) {
            best = d;
            // The shorter way out fixes the sign of the normal. When both are equal, a is pushed
            // to the side its centre already lies on, and along the axis itself if the centres are
            // level.
            if (d2 < d1)
                best_n = axes[i];
            else if (d1 < d2)
                best_n = -axes[i];
            else
                best_n = dc.dot(axes[i]) >= 0 ? axes[i] : -axes[i];
        }
    }
    p.overlap = true;
    p.depth = best;
    p.normal = best_n;
    // The point of a deepest inside b, moved out by the depth, ends level with the side of b
    // facing a. In the example of spans 0 to 10 and 8 to 20, x = 10 moves back by 2 to x = 8.
    p.point = a.support(-best_n) + best_n * best;
    return p;
}

// Same test and same strict limit as penetrate, without tracking the best axis. Both must keep
// using the same axes and comparison, since toi_bisect finds an overlap with this one and then
// asks penetrate for its normal.
bool overlaps(const Convex& a, const Convex& b) {
    if (a.count == 0 || b.count == 0) return false;
    Vector2 axes[AXES_CAP];
    int n = collect_axes(a, b, axes, AXES_CAP);
    for (int i = 0; i < n; ++i) {
        double alo, ahi, blo, bhi;
        a.project(axes[i], alo, ahi);
        b.project(axes[i], blo, bhi);
        if (!(std::min(ahi - blo, bhi - alo) > 0)) return false;
    }
    return true;
}

double depth_along(const Convex& a, const Convex& b, const Vector2& n) {
    double alo, ahi, blo, bhi;
    a.project(n, alo, ahi);
    b.project(n, blo, bhi);
    // Deliberately one-sided: only the way out along +n is measured, even if the way along -n is
    // shorter. An empty shape gives minus infinity, which reads as separated.
    return bhi - alo;
}

namespace {

// Each axis limits the overlap to an open time interval, and the shapes overlap only while all of
// the intervals do. The latest entry and the earliest exit therefore bound the impact.
Impact toi_polygons(const Convex& a, const Vector2& motion, const Convex& b) {
    Impact r;
    Vector2 axes[AXES_CAP];
    int n = collect_axes(a, b, axes, AXES_CAP);
    double t_enter = -INF, t_exit = INF;
    struct Enter {
        double t;
        Vector2 normal;
        double speed;
    };
    Enter enters[AXES_CAP];
    int ne = 0;
    for (int i = 0; i < n; ++i) {
        const Vector2& ax = axes[i];
        double alo, ahi, blo, bhi;
        a.project(ax, alo, ahi);
        b.project(ax, blo, bhi);
        double s = motion.dot(ax);
        double c1 = ahi - blo;  // overlap condition: c1 + s t > 0
        double c2 = bhi - alo;  // overlap condition: c2 - s t > 0
        if (!std::isfinite(s) || !std::isfinite(c1) || !std::isfinite(c2)) return r;
        // Without motion along this axis its overlap never changes. Apart or just touching, it
        // rules out a hit for the whole sweep; otherwise it sets no limit on the time. This also
        // keeps the division below from dividing by zero.
        if (s == 0) {
            if (c1 <= 0 || c2 <= 0) return r;
            continue;
        }
        double r1 = -c1 / s, r2 = c2 / s;
        // The direction of travel decides which root is the entry. With a at 0 to 10, b at 30 to
        // 40 and s = 40, c1 is -20 and c2 is 40, so a enters at 0.5 and exits at 1. The stored
        // normal opposes the motion and the stored speed is positive.
        if (s > 0) {
            enters[ne++] = {r1, -ax, s};
            t_enter = std::max(t_enter, r1);
            t_exit = std::min(t_exit, r2);
        } else {
            enters[ne++] = {r2, ax, -s};
            t_enter = std::max(t_enter, r2);
            t_exit = std::min(t_exit, r1);
        }
        // Equality counts as a miss, because the shapes then touch for one instant without
        // overlapping.
        if (t_enter >= t_exit) return r;
    }
    // Drops overlaps that end by the start of the motion and those that begin only at its end or
    // later.
    if (t_exit <= 0 || t_enter >= 1) return r;
    r.hit = true;
    // Strictly below zero means real overlap at the start. An entry at exactly 0 is a body
    // touching b and moving into it, which goes on as a normal hit at t = 0.
    if (t_enter < 0) {
        r.started_inside = true;
        r.t = 0;
        Penetration p = penetrate(a, b);
        r.normal = p.overlap ? p.normal : -motion.normalized();
        // The normal now comes from the static overlap and not from a crossed face, so the motion
        // may already lead out. The closing speed is then 0 and not negative.
        r.speed = std::max(0.0, -motion.dot(r.normal));
        return r;
    }
    // Faces crossed at the same moment meet at a corner: take the one that lets the most of the
    // motion go on, so a corner that just touches the foot of a slope does not count as a wall.
    r.t = t_enter;
    // With entries at the same moment and closing speeds of 10 and 1, the face with speed 1 is
    // chosen, so sliding along it keeps nearly all of the motion. The tolerance of 1e-12 lets
    // rounding differ between the two.
    double best_speed = INF;
    for (int i = 0; i < ne; ++i)
        if (enters[i].t >= t_enter - 1e-12 && enters[i].speed < best_speed) {
            best_speed = enters[i].speed;
            r.normal = enters[i].normal;
            r.speed = enters[i].speed;
        }
    return r;
}

// Steps along the motion until a sample overlaps, then halves the interval between the last free
// sample and that one.
Impact toi_bisect(const Convex& a, const Vector2& motion, const Convex& b) {
    Impact r;
    if (overlaps(a, b)) {
        r.hit = true;
        r.started_inside = true;
        r.t = 0;
        Penetration p = penetrate(a, b);
        r.normal = p.normal;
        r.speed = std::max(0.0, -motion.dot(r.normal));
        return r;
    }
    Rect2 box = a.aabb();
    // Half the smaller side of a's box keeps successive samples overlapping each other. A circle
    // of radius 8 steps by 8, so a motion of 100 takes ceil(12.5) = 13 samples. The limit of 64
    // bounds the cost, and longer motions are sampled more widely.
    double step = std::max(0.5, 0.5 * std::min(box.size.x, box.size.y));
    double len = motion.length();
    if (!std::isfinite(len) || len == 0) return r;
    int samples = int(std::clamp(std::ceil(len / step), 1.0, 64.0));
    // lo is the last fraction found free and hi the first found overlapping; -1 marks that no
    // sample has overlapped yet.
    double lo = 0, hi = -1;
    for (int k = 1; k <= samples; ++k) {
        double t = double(k) / samples;
        if (overlaps(a.translated(motion * t), b)) {
            hi = t;
            break;
        }
        lo = t;
    }
    if (hi < 0) return r;
    // The halving keeps lo free and hi overlapping. It ends at a width of 1e-13 or after 48
    // rounds, whichever comes first.
    for (int it = 0; it < 48 && hi - lo > 1e-13; ++it) {
        double mid = 0.5 * (lo + hi);
        if (overlaps(a.translated(motion * mid), b))
            hi = mid;
        else
            lo = mid;
    }
    // The normal is taken at hi, because at lo the shapes do not overlap and penetrate would
    // report none. The time reported is lo, so a placed there is still free of b.
    Penetration p = penetrate(a.translated(motion * hi), b);
    r.hit = true;
    r.t = lo;
    r.normal = p.overlap ? p.normal : -motion.normalized();
    r.speed = std::max(0.0, -motion.dot(r.normal));
    return r;
}

}  // namespace

Impact time_of_impact(const Convex& a, const Vector2& motion, const Convex& b) {
    if (a.count == 0 || b.count == 0 || !motion.is_finite()) return Impact();
    // The swept test needs axes that stay fixed during the motion, which face normals do. The
    // point-to-point directions used for rounded shapes turn as a moves, so those go to the
    // sampled search, as do single points without radius.
    if (a.radius == 0 && b.radius == 0 && a.count >= 2 && b.count >= 2) return toi_polygons(a, motion, b);
    return toi_bisect(a, motion, b);
}

namespace {

// Solves |f + d s| = r for s and takes the smaller root, where the ray enters. From (0, 0) with d
// = (10, 0), centre (6, 0) and r = 2, A is 100, B is -120 and C is 32, giving s = (120 - 40) / 200
// = 0.4. A start inside the circle makes that root negative and counts as a miss.
bool ray_circle(const Vector2& from, const Vector2& d, const Vector2& c, double r, double& t, Vector2& n) {
    Vector2 f = from - c;
    double A = d.dot(d), B = 2 * f.dot(d), C = f.dot(f) - r * r;
    if (A == 0) return false;
    double disc = B * B - 4 * A * C;
    if (disc < 0) return false;
    double s = (-B - std::sqrt(disc)) / (2 * A);
    if (s < 0 || s > 1) return false;
    t = s;
    n = (from + d * s - c).normalized();
    return true;
}

bool ray_segment(const Vector2& from, const Vector2& d, const Vector2& p0, const Vector2& p1, double& t,
                 Vector2& n) {
    Vector2 e = p1 - p0;
    double den = d.cross(e);
    // Zero for a ray parallel to the segment, and also when either of them has no length.
    if (den == 0) return false;
    Vector2 w = p0 - from;
    double s = w.cross(e) / den;
    double u = w.cross(d) / den;
    if (s < 0 || s > 1 || u < 0 || u > 1) return false;
    t = s;
    n = e.orthogonal().normalized();
    // A bare segment has no inside, so its normal is turned to face the origin of the ray.
    if (n.dot(d) > 0) n = -n;
    return true;
}

}  // namespace

// Treats the point as a shape of one point without radius, so the border follows the same strict
// rule as overlaps.
bool contains_point(const Convex& s, const Vector2& p) {
    Convex pt;
    pt.count = 1;
    pt.pts[0] = p;
    return overlaps(pt, s);
}

bool ray_cast(const Convex& s, const Vector2& from, const Vector2& to, bool hit_from_inside, double& t,
              Vector2& normal) {
    if (s.count == 0 || !from.is_finite() || !to.is_finite()) return false;
    Vector2 d = to - from;
    if (contains_point(s, from)) {
        if (!hit_from_inside) return false;
        t = 0;
        // No surface is crossed here, so the normal points back along the ray, or up when the ray
        // has no length.
        normal = d.length_squared() > 0 ? -d.normalized() : Vector2(0, -1);
        return true;
    }
    bool hit = false;
    double best = INF;
    Vector2 best_n;
    auto take = [&](double tt, const Vector2& nn) {
        if (tt < best) {
            best = tt;
            best_n = nn;
            hit = true;
        }
    };
    double tt;
    Vector2 nn;
    // The outline of a rounded shape is a circle at each point plus the edges pushed out by the
    // radius. Arcs buried inside need no special care: a ray from outside reaches the outer
    // surface first, and the nearest hit wins.
    if (s.radius > 0) {
        for (int i = 0; i < s.count; ++i)
            if (ray_circle(from, d, s.pts[i], s.radius, tt, nn)) take(tt, nn);
    }
    if (s.count >= 2) {
        Vector2 c = s.center();
        int edges = s.count == 2 ? 1 : s.count;
        for (int i = 0; i < edges; ++i) {
            Vector2 p0 = s.pts[i], p1 = s.pts[(i + 1) % s.count];
            Vector2 en = (p1 - p0).orthogonal().normalized();
            if (s.count == 2) {
                // A two-point shape is hit on either flank. With radius 0 both flanks coincide,
                // and the second one loses the tie in take.
                for (double side : {1.0, -1.0})
                    if (ray_segment(from, d, p0 + en * side * s.radius, p1 + en * side * s.radius, tt, nn))
                        take(tt, nn);
            } else {
                // Turned away from the centre, so the points may wind either way.
                if (en.dot((p0 + p1) * 0.5 - c) < 0) en = -en;
                if (ray_segment(from, d, p0 + en * s.radius, p1 + en * s.radius, tt, nn)) take(tt, en);
            }
        }
    }
    // t and normal are written only on a hit; on a miss the caller's values stay as they were.
    if (hit) {
        t = best;
        normal = best_n;
    }
    return hit;
}

// ---------------------------------------------------------------------------------------------
// Polygon decomposition

double polygon_area(const Vector2* pts, int count) {
    // Shoelace sum: the corners (0, 0), (2, 0), (2, 1), (0, 1) add 0 + 2 + 2 + 0, and half of that
    // is 2. Reversing the order flips the sign, which decompose_polygon uses to find the winding.
    double a = 0;
    for (int i = 0; i < count; ++i) a += pts[i].cross(pts[(i + 1) % count]);
    return a * 0.5;
}

namespace {

// True only when each segment has its ends strictly on opposite sides of the other. Segments that
// merely touch or lie on one line do not count.
bool segments_cross(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& d) {
    double d1 = (b - a).cross(c - a), d2 = (b - a).cross(d - a);
    double d3 = (d - c).cross(a - c), d4 = (d - c).cross(b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Checks the turn at each corner, so it relies on an outline that does not cross itself. The
// tolerance accepts straight corners, which merging pieces can create.
bool is_convex_ccw(const std::vector<Vector2>& p) {
    int n = int(p.size());
    for (int i = 0; i < n; ++i) {
        if ((p[(i + 1) % n] - p[i]).cross(p[(i + 2) % n] - p[(i + 1) % n]) < -1e-9) return false;
    }
    return true;
}

// Needs the winding with positive area. Points on the border count as inside, so an ear touching
// another corner is refused.
bool point_in_triangle(const Vector2& p, const Vector2& a, const Vector2& b, const Vector2& c) {
    return (b - a).cross(p - a) >= 0 && (c - b).cross(p - b) >= 0 && (a - c).cross(p - c) >= 0;
}

void emit_piece(const std::vector<Vector2>& poly, std::vector<Convex>& out) {
    // Pieces with more points than a Convex holds are cut into fans.
    int n = int(poly.size());
    int start = 1;
    while (start < n - 1) {
        Convex c;
        c.pts[c.count++] = poly[0];
        // Each fan holds poly[0] and up to 15 further points, and the next fan starts at the last
        // one used. Twenty points give 0 with 1 to 15, then 0 with 15 to 19.
        int end = std::min(n - 1, start + MAX_POINTS - 2);
        for (int i = start; i <= end; ++i) c.pts[c.count++] = poly[i];
        out.push_back(c);
        start = end;
    }
}

}  // namespace

// Pieces are appended to out, which is not cleared first. All failure returns come before the
// first emit_piece, so out is unchanged when the result is false.
bool decompose_polygon(const Vector2* in, int count, std::vector<Convex>& out) {
    std::vector<Vector2> p;
    for (int i = 0; i < count; ++i) {
        if (!in[i].is_finite()) return false;
        if (p.empty() || !(p.back() - in[i]).is_zero_approx()) p.push_back(in[i]);
    }
    while (p.size() > 1 && (p.back() - p.front()).is_zero_approx()) p.pop_back();
    // Drop collinear points.
    for (bool again = true; again && p.size() >= 3;) {
        // Removing a point gives its neighbours a new corner, so the scan starts over after each
        // one. Spikes that double back on themselves also have a zero cross product and go the
        // same way.
        again = false;
        for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
            const Vector2& a = p[(i + p.size() - 1) % p.size()];
            const Vector2& b = p[i];
            const Vector2& c = p[(i + 1) % p.size()];
            if (std::abs((b - a).cross(c - b)) < 1e-9) {
                p.erase(p.begin() + long(i));
                again = true;
                break;
            }
        }
    }
    int n = int(p.size());
    if (n < 3 || n > 4096) return false;
    double area = polygon_area(p.data(), n);
    if (std::abs(area) < 1e-9) return false;
    // The convexity, ear and merge tests below all assume positive area.
    if (area < 0) std::reverse(p.begin(), p.end());
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j) {
            // The first and the last edge share p[0], so they are neighbours even though their
            // indices are far apart.
            if (i == 0 && j == n - 1) continue;
            if (segments_cross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    if (is_convex_ccw(p)) {
        emit_piece(p, out);
        return true;
    }
    // Ear clipping into triangles, then greedy merging of neighbours while they stay convex.
    std::vector<int> idx(n);
    for (int i = 0; i < n; ++i) idx[i] = i;
    std::vector<std::vector<int>> pieces;
    // Each pass either removes one index or returns, so this is only a backstop. With at most 4096
    // points the product fits an int.
    int guard = n * n + 8;
    while (idx.size() > 3 && guard-- > 0) {
        int m = int(idx.size());
        bool clipped = false;
        for (int i = 0; i < m; ++i) {
            int ia = idx[(i + m - 1) % m], ib = idx[i], ic = idx[(i + 1) % m];
            // A corner that turns inward or runs straight cannot be an ear.
            if ((p[ib] - p[ia]).cross(p[ic] - p[ib]) <= 0) continue;
            bool inside = false;
            for (int k : idx)
                if (k != ia && k != ib && k != ic && point_in_triangle(p[k], p[ia], p[ib], p[ic])) {
                    inside = true;
                    break;
                }
            if (inside) continue;
            pieces.push_back({ia, ib, ic});
            idx.erase(idx.begin() + i);
            clipped = true;
            break;
        }
        if (!clipped) return false;
    }
    if (idx.size() == 3) pieces.push_back(idx);
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < pieces.size() && !merged; ++a)
            for (size_t b = a + 1; b < pieces.size() && !merged; ++b) {
                auto& A = pieces[a];
                auto& B = pieces[b];
                for (size_t i = 0; i < A.size() && !merged; ++i) {
                    // All pieces wind the same way, so a shared edge runs u to v in A and v to u
                    // in B.
                    int u = A[i], v = A[(i + 1) % A.size()];
                    for (size_t j = 0; j < B.size(); ++j) {
                        if (B[j] != v || B[(j + 1) % B.size()] != u) continue;
                        // For A = {0, 1, 2} and B = {0, 2, 3} the shared edge is 2 to 0. U takes
                        // 0, 1, 2 from A and then 3 from B.
                        std::vector<int> U;
                        for (size_t k = 0; k < A.size(); ++k) {
                            U.push_back(A[(i + 1 + k) % A.size()]);
                        }
                        // U starts at v and ends at u; add B's points between u and v.
                        for (size_t k = 2; k < B.size(); ++k) U.push_back(B[(j + k) % B.size()]);
                        std::vector<Vector2> poly;
                        for (int k : U) poly.push_back(p[k]);
                        if (int(poly.size()) <= MAX_POINTS && is_convex_ccw(poly)) {
                            A = U;
                            // b is greater than a, so the erase leaves the reference A valid. B
                            // must not be used after it; merged ends the loops and the search
                            // begins again.
                            pieces.erase(pieces.begin() + long(b));
                            merged = true;
                        }
                        break;
                    }
                }
            }
    }
    for (auto& pc : pieces) {
        std::vector<Vector2> poly;
        for (int k : pc) poly.push_back(p[k]);
        emit_piece(poly, out);
    }
    return true;
}

}  // namespace eng::geom
