// Plain value types of the engine: vectors, rectangles, colours and 2D transforms.
// Every position and speed of the game is a double, so that a run replayed from the same
// input gives bit-identical positions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace eng {

// Serves both as the relative tolerance and as the smallest absolute one in the approximate
// comparisons below.
constexpr double CMP_EPSILON = 0.00001;
constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;

// True when a and b differ by less than a small relative tolerance.
inline bool is_equal_approx(double a, double b) {
    // Exact equality comes first because two equal infinities would otherwise subtract to NaN and
    // compare as different.
    if (a == b) return true;
    // The tolerance scales with a alone, so swapping the arguments can matter right at the
    // boundary. It never drops below CMP_EPSILON: for a = 1000 it is 0.01, for a = 0.5 it stays
    // 0.00001.
    double tolerance = CMP_EPSILON * std::abs(a);
    if (tolerance < CMP_EPSILON) tolerance = CMP_EPSILON;
    return std::abs(a - b) < tolerance;
}
inline bool is_zero_approx(double a) { return std::abs(a) < CMP_EPSILON; }
// t is not clamped, so values outside 0..1 extrapolate: lerp(10, 20, 1.5) gives 25.
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline double sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }
// Moves `from` towards `to` by at most `delta`.
inline double move_toward(double from, double to, double delta) {
    // Returning `to` itself once it is within reach prevents overshoot: with a delta of 3, going
    // to 10 from 0 gives 3 and from 9 gives 10.
    return std::abs(to - from) <= delta ? to : from + sign(to - from) * delta;
}
inline double deg_to_rad(double d) { return d * PI / 180.0; }
inline double rad_to_deg(double r) { return r * 180.0 / PI; }
// Floating modulo whose result has the sign of the divisor (like a mathematician's mod).
inline double fposmod(double x, double y) {
    double v = std::fmod(x, y);
    // fmod takes the sign of x, so a result on the wrong side of zero is shifted by one divisor:
    // fposmod(-1, 3) first gets -1, then returns 2.
    if ((v < 0 && y > 0) || (v > 0 && y < 0)) v += y;
    return v;
}
// Integer counterpart of fposmod, useful for wrapping indices that may be negative: posmod(-3, 8)
// is -3 + 8 = 5. y must not be zero.
inline int64_t posmod(int64_t x, int64_t y) {
    int64_t v = x % y;
    if ((v < 0 && y > 0) || (v > 0 && y < 0)) v += y;
    return v;
}
// Integer division rounding towards negative infinity.
inline int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    // C++ division truncates towards zero, so an inexact quotient of operands with opposite signs
    // is one too high: -7 / 2 gives -3 and becomes -4. This pairs with posmod, as -4 * 2 +
    // posmod(-7, 2) is -7 again.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

struct Vector2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vector2() = default;
    constexpr Vector2(double px, double py) : x(px), y(py) {}

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    // Works per component, which scales each axis on its own; for the products that yield a number
    // see dot and cross.
    constexpr Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
    constexpr Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
    constexpr Vector2 operator*(double s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(double s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(double s) { x *= s; y *= s; return *this; }
    Vector2& operator*=(const Vector2& o) { x *= o.x; y *= o.y; return *this; }
    Vector2& operator/=(double s) { x /= s; y /= s; return *this; }
    // Exact comparison; use is_equal_approx for values that went through different arithmetic.
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    double length() const { return std::sqrt(x * x + y * y); }
    constexpr double length_squared() const { return x * x + y * y; }
    Vector2 normalized() const {
        double l = length();
        // The zero vector has no direction and stays zero, which avoids dividing by zero and
        // spreading NaN.
        return l == 0.0 ? Vector2() : Vector2(x / l, y / l);
    }
    // Comparing the squared length with 1 saves the square root.
    bool is_normalized() const { return eng::is_equal_approx(length_squared(), 1.0); }
    constexpr double dot(const Vector2& o) const { return x * o.x + y * o.y; }
    // The z component of the 3D cross product: positive when o lies clockwise of this vector on a
    // screen whose y grows down, zero when they are parallel. (1, 0) cross (0, 1) is 1.
    constexpr double cross(const Vector2& o) const { return x * o.y - y * o.x; }
    double angle() const { return std::atan2(y, x); }
    // Signed angle from this vector to o, in radians.
    double angle_to(const Vector2& o) const { return std::atan2(cross(o), dot(o)); }
    double distance_to(const Vector2& o) const { return (*this - o).length(); }
    constexpr double distance_squared_to(const Vector2& o) const { return (*this - o).length_squared(); }
    // A positive angle takes (1, 0) towards (0, 1), which is clockwise on screen. The length is
    // kept.
    Vector2 rotated(double a) const {
        double s = std::sin(a), c = std::cos(a);
        return {x * c - y * s, x * s + y * c};
    }
    // A quarter turn counter-clockwise on screen: (1, 0) becomes (0, -1).
    constexpr Vector2 orthogonal() const { return {y, -x}; }
    Vector2 abs() const { return {std::abs(x), std::abs(y)}; }
    Vector2 sign() const { return {eng::sign(x), eng::sign(y)}; }
    Vector2 floor() const { return {std::floor(x), std::floor(y)}; }
    Vector2 round() const { return {std::round(x), std::round(y)}; }
    Vector2 lerp(const Vector2& to, double t) const { return {eng::lerp(x, to.x, t), eng::lerp(y, to.y, t)}; }
    Vector2 move_toward(const Vector2& to, double delta) const {
        Vector2 d = to - *this;
        double l = d.length();
        // The epsilon test keeps d / l from dividing by zero even when delta is negative. From (0,
        // 0) towards (3, 4) by 2, l is 5 and the result is (1.2, 1.6).
        return (l <= delta || l < CMP_EPSILON) ? to : *this + d / l * delta;
    }
    // Component of this vector along the (not necessarily unit) direction n.
    Vector2 project(const Vector2& n) const { return n * (dot(n) / n.length_squared()); }
    // This vector with its component along the unit normal n removed.
    constexpr Vector2 slide(const Vector2& n) const { return *this - n * dot(n); }
    // Flips the component along the unit normal n and keeps the rest: (3, 4) hitting a floor with
    // normal (0, -1) leaves as (3, -4).
    constexpr Vector2 bounce(const Vector2& n) const { return -reflect(n); }
    // Mirrors across the line that runs along n, so the component along n is the one kept; this is
    // the opposite of bounce. n must be a unit vector.
    constexpr Vector2 reflect(const Vector2& n) const { return n * 2.0 * dot(n) - *this; }
    bool is_equal_approx(const Vector2& o) const { return eng::is_equal_approx(x, o.x) && eng::is_equal_approx(y, o.y); }
    bool is_zero_approx() const { return eng::is_zero_approx(x) && eng::is_zero_approx(y); }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
    static Vector2 from_angle(double a) { return {std::cos(a), std::sin(a)}; }
};
inline constexpr Vector2 operator*(double s, const Vector2& v) { return v * s; }

struct Vector2i {
    int x = 0;
    int y = 0;
    constexpr Vector2i() = default;
    constexpr Vector2i(int px, int py) : x(px), y(py) {}
    constexpr Vector2i operator+(const Vector2i& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2i operator-(const Vector2i& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2i operator*(int s) const { return {x * s, y * s}; }
    constexpr Vector2i operator-() const { return {-x, -y}; }
    Vector2i& operator+=(const Vector2i& o) { x += o.x; y += o.y; return *this; }
    Vector2i& operator-=(const Vector2i& o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vector2i& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2i& o) const { return !(*this == o); }
    // Orders by x, then by y, which gives a strict order consistent with ==, as sorted containers
    // need.
    constexpr bool operator<(const Vector2i& o) const { return x == o.x ? y < o.y : x < o.x; }
    constexpr Vector2 to_vector2() const { return {double(x), double(y)}; }
};

struct Vector2iHash {
    size_t operator()(const Vector2i& v) const {
        // Packs both coordinates into one 64-bit key. The casts to uint32_t matter: a negative y
        // widened directly would be sign-extended and overwrite the bits of x.
        return std::hash<uint64_t>()((uint64_t(uint32_t(v.x)) << 32) | uint32_t(v.y));
    }
};

// An axis-aligned rectangle held as a corner and a size. The tests below expect a size that is not
// negative; abs() turns other rectangles into that form.
struct Rect2 {
    Vector2 position;
    Vector2 size;
    constexpr Rect2() = default;
    constexpr Rect2(const Vector2& p, const Vector2& s) : position(p), size(s) {}
    constexpr Rect2(double x, double y, double w, double h) : position(x, y), size(w, h) {}
    constexpr Vector2 end() const { return position + size; }
    constexpr Vector2 get_center() const { return position + size * 0.5; }
    constexpr double get_area() const { return size.x * size.y; }
    constexpr bool has_point(const Vector2& p) const {
        // The near edges belong to the rectangle and the far edges do not, so a point on the
        // border of two adjoining rectangles lies in just one of them.
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    // Strict overlap test; rectangles that only touch do not intersect.
    constexpr bool intersects(const Rect2& o) const {
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    // Edges may coincide here, so a rectangle encloses itself.
    constexpr bool encloses(const Rect2& o) const {
        return o.position.x >= position.x && o.position.y >= position.y && o.end().x <= end().x &&
               o.end().y <= end().y;
    }
    Rect2 intersection(const Rect2& o) const {
        Vector2 a{std::max(position.x, o.position.x), std::max(position.y, o.position.y)};
        Vector2 b{std::min(end().x, o.end().x), std::min(end().y, o.end().y)};
        // Disjoint rectangles give the default one, at the origin with no size. Rectangles that
        // touch pass this test and give a zero-width or zero-height result at the shared edge.
        if (b.x < a.x || b.y < a.y) return Rect2();
        return Rect2(a, b - a);
    }
    // An empty rectangle is not skipped: merging with a default Rect2 stretches the result to the
    // origin, so start an accumulation from a real rectangle.
    Rect2 merge(const Rect2& o) const {
        Vector2 a{std::min(position.x, o.position.x), std::min(position.y, o.position.y)};
        Vector2 b{std::max(end().x, o.end().x), std::max(end().y, o.end().y)};
        return Rect2(a, b - a);
    }
    // A point beyond the far edges ends up exactly on the new end(), which has_point still reports
    // as outside.
    Rect2 expand(const Vector2& p) const {
        Vector2 a{std::min(position.x, p.x), std::min(position.y, p.y)};
        Vector2 b{std::max(end().x, p.x), std::max(end().y, p.y)};
        return Rect2(a, b - a);
    }
    // Moves all four sides outwards, so the size changes by twice the amount: (10, 10, 20, 20)
    // grown by 2 is (8, 8, 24, 24). A negative amount shrinks it.
    constexpr Rect2 grow(double by) const { return Rect2(position - Vector2(by, by), size + Vector2(by, by) * 2.0); }
    Rect2 abs() const {
        // A negative size moves the corner back by that much: x 10 with width -4 becomes x 6 with
        // width 4, covering the same area.
        return Rect2(Vector2(position.x + std::min(size.x, 0.0), position.y + std::min(size.y, 0.0)), size.abs());
    }
    constexpr bool operator==(const Rect2& o) const { return position == o.position && size == o.size; }
    constexpr bool operator!=(const Rect2& o) const { return !(*this == o); }
};

struct Rect2i {
    Vector2i position;
    Vector2i size;
    constexpr Rect2i() = default;
    constexpr Rect2i(const Vector2i& p, const Vector2i& s) : position(p), size(s) {}
    constexpr Rect2i(int x, int y, int w, int h) : position(x, y), size(w, h) {}
    constexpr Vector2i end() const { return position + size; }
    constexpr bool has_point(const Vector2i& p) const {
        // Half-open like Rect2: a width of 3 from x 0 covers cells 0, 1 and 2.
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    constexpr bool operator==(const Rect2i& o) const { return position == o.position && size == o.size; }
    constexpr bool operator!=(const Rect2i& o) const { return !(*this == o); }
};

// A colour with float channels in 0..1 (values above 1 are allowed for over-bright modulation).
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    constexpr Color() = default;
    constexpr Color(float pr, float pg, float pb, float pa = 1.0f) : r(pr), g(pg), b(pb), a(pa) {}
    static constexpr Color from_rgba8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    }
    // Packs into 0xAABBGGRR, the byte order R, G, B, A in memory on little-endian machines.
    uint32_t to_rgba8() const {
        // Clamping keeps an over-bright channel from spilling into its neighbour's bits, and
        // rounding lets a colour made by from_rgba8 return to the same bytes.
        auto c = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        return c(r) | (c(g) << 8) | (c(b) << 16) | (c(a) << 24);
    }
    // Reads the layout written by to_rgba8, with red in the lowest byte.
    static constexpr Color from_packed(uint32_t p) {
        return from_rgba8(uint8_t(p & 0xff), uint8_t((p >> 8) & 0xff), uint8_t((p >> 16) & 0xff), uint8_t(p >> 24));
    }
    // Parses "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (the "#" is optional). Returns false on bad text.
    static bool from_html(const std::string& text, Color& out);
    // "#rrggbbaa" (or "#rrggbb" when opaque and with_alpha is false).
    std::string to_html(bool with_alpha = true) const;
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Scales alpha as well, so halving an opaque colour also makes it half transparent.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }
    Color lerp(const Color& to, float t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    bool is_equal_approx(const Color& o) const {
        return eng::is_equal_approx(r, o.r) && eng::is_equal_approx(g, o.g) && eng::is_equal_approx(b, o.b) &&
               eng::is_equal_approx(a, o.a);
    }
};

// 2D affine transform: columns x and y are the basis, origin the translation.
struct Transform2D {
    // The defaults form the identity, so an untouched transform leaves points where they are.
    Vector2 x{1.0, 0.0};
    Vector2 y{0.0, 1.0};
    Vector2 origin;

    constexpr Transform2D() = default;
    constexpr Transform2D(const Vector2& px, const Vector2& py, const Vector2& po) : x(px), y(py), origin(po) {}
    // Translation, then rotation (radians, clockwise on screen since y grows down), then scale.
    static Transform2D make(const Vector2& position, double rotation = 0.0, const Vector2& scale = {1.0, 1.0},
                            double skew = 0.0) {
        double c = std::cos(rotation), s = std::sin(rotation);
        Transform2D t;
        t.x = Vector2(c, s) * scale.x;
        // Skew turns only the y axis. With none, this column is the x direction turned by a
        // quarter, scaled by scale.y.
        t.y = Vector2(-std::sin(rotation + skew), std::cos(rotation + skew)) * scale.y;
        t.origin = position;
        return t;
    }
    // Leaves out the origin, as suits directions and sizes; use xform for positions.
    constexpr Vector2 basis_xform(const Vector2& v) const { return x * v.x + y * v.y; }
    constexpr Vector2 xform(const Vector2& v) const { return basis_xform(v) + origin; }
    constexpr double determinant() const { return x.x * y.y - x.y * y.x; }
    Transform2D affine_inverse() const {
        double det = determinant();
        // A transform that flattens the plane has no inverse; the zero factor then sends every
        // finite point to the origin instead of producing infinities.
        double idet = det == 0.0 ? 0.0 : 1.0 / det;
        Transform2D t;
        t.x = Vector2(y.y, -x.y) * idet;
        t.y = Vector2(-y.x, x.x) * idet;
        // Needs the inverted basis set just above. With scale 2 and origin (10, 0), the basis
        // becomes 0.5 and the origin (-5, 0), so (12, 0) maps back to (1, 0).
        t.origin = t.basis_xform(-origin);
        return t;
    }
    // Computes the inverse on each call; for many points, keep the result of affine_inverse and
    // use its xform.
    Vector2 xform_inv(const Vector2& v) const { return affine_inverse().xform(v); }
    Transform2D operator*(const Transform2D& o) const {
        // The right-hand transform applies first: (a * b).xform(v) equals a.xform(b.xform(v)) up
        // to rounding, so a parent goes on the left of its child.
        return Transform2D(basis_xform(o.x), basis_xform(o.y), xform(o.origin));
    }
    double get_rotation() const { return std::atan2(x.y, x.x); }
    Vector2 get_scale() const {
        // A mirrored basis has a negative determinant, and the flip is always reported on y. A
        // scale of (-2, 3) without rotation reads back as (2, -3), with get_rotation giving a half
        // turn.
        double det_sign = determinant() < 0 ? -1.0 : 1.0;
        return Vector2(x.length(), det_sign * y.length());
    }
    constexpr bool operator==(const Transform2D& o) const { return x == o.x && y == o.y && origin == o.origin; }
    constexpr bool operator!=(const Transform2D& o) const { return !(*this == o); }
};

}  // namespace eng
