#include "engine/render/raster.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::raster {

namespace {

// x / 255 rounded, exact for 0 <= x <= 255 * 255.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

Rect2i effective_clip(const Image& dst, const Rect2i& clip) {
    if (clip.size.x < 0 || clip.size.y < 0) return Rect2i(0, 0, dst.width, dst.height);
    int x0 = std::max(0, clip.position.x), y0 = std::max(0, clip.position.y);
    int x1 = std::min(dst.width, clip.position.x + clip.size.x);
    int y1 = std::min(dst.height, clip.position.y + clip.size.y);
    return Rect2i(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

// Modulation as integer factors (0..255 each, 255 = unchanged).
struct Mod {
    uint32_t r = 255, g = 255, b = 255, a = 255;
    bool identity = true;
    explicit Mod(const Color& c) {
        if (c.r >= 1.0f && c.g >= 1.0f && c.b >= 1.0f && c.a >= 1.0f) return;  // the usual case
        auto f = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        r = f(c.r);
        g = f(c.g);
        b = f(c.b);
        a = f(c.a);
        identity = r == 255 && g == 255 && b == 255 && a == 255;
    }
    uint32_t apply(uint32_t p) const {
        return div255((p & 0xff) * r) | (div255(((p >> 8) & 0xff) * g) << 8) |
               (div255(((p >> 16) & 0xff) * b) << 16) | (div255((p >> 24) * a) << 24);
    }
};

// Source pixel after the effect and the modulation.
struct Shader {
    Mod mod;
    Effect fx;
    uint32_t sil_rgb;
    uint32_t sil_a;
    explicit Shader(const Paint& p) : mod(p.modulate), fx(p.effect) {
        sil_rgb = fx.colour & 0x00ffffff;
        sil_a = fx.colour >> 24;
        if (fx.kind == Effect::Kind::PALETTE && (!fx.map || fx.map->empty())) fx.kind = Effect::Kind::NONE;
    }
    // A silhouette's pixel depends on the source's alpha alone: the whole effect is one small
    // table, filled once a draw instead of working the shade out for every pixel.
    void silhouette_table(uint32_t (&out)[256]) const {
        for (uint32_t a = 0; a < 256; ++a) out[a] = shade(a << 24);
    }
    bool plain() const { return mod.identity && fx.kind == Effect::Kind::NONE; }
    uint32_t shade(uint32_t s) const {
        switch (fx.kind) {
            case Effect::Kind::NONE: break;
            case Effect::Kind::SILHOUETTE: s = sil_rgb | (div255((s >> 24) * sil_a) << 24); break;
            case Effect::Kind::PALETTE: s = fx.map->map(s); break;
        }
        return mod.identity ? s : mod.apply(s);
    }
};

inline void put(uint32_t& d, uint32_t s, Blend blend) {
    if (blend == Blend::MIX) {
        uint32_t a = s >> 24;
        if (a == 255) {
            d = s;
            return;
        }
        if (a == 0) return;
    }
    d = blend_pixel(d, s, blend);
}

// Source over destination. Pixel art is almost all fully clear or fully opaque: select without a
// branch for those, and blend only the rare translucent pixel.
inline void mix_pixel(uint32_t& d, uint32_t s) {
    uint32_t a = s >> 24;
    if (uint8_t(a + 1) > 1) {
        d = blend_pixel(d, s, Blend::MIX);
        return;
    }
    uint32_t m = 0u - (a >> 7);
    d = (s & m) | (d & ~m);
}

// Kept out of line so that the opaque-or-clear loop around it stays small.
[[gnu::noinline]] void blend_span(uint32_t* dst, const uint32_t* src, int n);

// Copies the opaque pixels of four source pixels over four destination pixels when each is
// fully opaque or fully clear; false (nothing written) when one of them is translucent.
inline bool select_opaque4(uint32_t* d, const uint32_t* s) {
#if defined(__SSE2__)
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i a = _mm_srli_epi32(sv, 24);
    __m128i t = _mm_and_si128(_mm_add_epi32(a, _mm_set1_epi32(1)), _mm_set1_epi32(0xfe));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(t, _mm_setzero_si128())) != 0xffff) return false;
    __m128i m = _mm_srai_epi32(sv, 31);
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_and_si128(sv, m), _mm_andnot_si128(m, dv)));
    return true;
#else
    uint32_t odd = 0;
    for (int k = 0; k < 4; ++k) odd |= ((s[k] >> 24) + 1) & 0xfeu;
    if (odd) return false;
    for (int k = 0; k < 4; ++k) {
        uint32_t m = 0u - (s[k] >> 31);
        d[k] = (s[k] & m) | (d[k] & ~m);
    }
    return true;
#endif
}

// A silhouette span: each source pixel's alpha picks its shaded pixel from `table`, which is
// put over the destination as put() would. Four pixels at a time where each source pixel is
// fully clear (nothing to do) or fully opaque over an opaque destination (one colour over
// opaque ground, the case that fills a shadow), pixel by pixel elsewhere; both give the same
// pixels.
void silhouette_span(uint32_t* d, const uint32_t* s, int n, const uint32_t (&table)[256]) {
    int k = 0;
#if defined(__SSE2__)
    const uint32_t full = table[255];
    const uint32_t fa = full >> 24;
    if (fa != 0 && fa != 255) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
        // Per channel: colour × alpha of the shade, and the destination's weight 255 - alpha.
        const __m128i ia = _mm_set1_epi16(short(255 - fa));
        const __m128i sc = _mm_set_epi16(0, short(((full >> 16) & 0xff) * fa), short(((full >> 8) & 0xff) * fa),
                                         short((full & 0xff) * fa), 0, short(((full >> 16) & 0xff) * fa),
                                         short(((full >> 8) & 0xff) * fa), short((full & 0xff) * fa));
        const __m128i r128 = _mm_set1_epi16(128);
        auto over = [&](__m128i dv16) {
            __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(dv16, ia), sc), r128);
            return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
        };
        for (; k + 4 <= n; k += 4) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
            __m128i sa = _mm_srli_epi32(sv, 24);
            __m128i clear = _mm_cmpeq_epi32(sa, zero);
            if (_mm_movemask_epi8(clear) == 0xffff) continue;
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
            __m128i opaque = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(sv, alpha), alpha),
                                           _mm_cmpeq_epi32(_mm_and_si128(dv, alpha), alpha));
            // Clear and opaque pixels mixed (the edge of a shape) still go four at a time.
            if (_mm_movemask_epi8(_mm_or_si128(clear, opaque)) != 0xffff) {
                for (int j = k; j < k + 4; ++j) put(d[j], table[s[j] >> 24], Blend::MIX);
                continue;
            }
            __m128i lo = over(_mm_unpacklo_epi8(dv, zero)), hi = over(_mm_unpackhi_epi8(dv, zero));
            __m128i shaded = _mm_or_si128(_mm_packus_epi16(lo, hi), alpha);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                             _mm_or_si128(_mm_and_si128(opaque, shaded), _mm_andnot_si128(opaque, dv)));
        }
    }
#endif
    for (; k < n; ++k) put(d[k], table[s[k] >> 24], Blend::MIX);
}

}  // namespace

uint32_t blend_pixel(uint32_t dst, uint32_t src, Blend blend) {
    uint32_t sa = src >> 24;
    switch (blend) {
        case Blend::REPLACE: return src;
        case Blend::ADD: {
            auto ch = [&](int shift) {
                uint32_t v = ((dst >> shift) & 0xff) + div255(((src >> shift) & 0xff) * sa);
                return std::min<uint32_t>(v, 255) << shift;
            };
            return ch(0) | ch(8) | ch(16) | (dst & 0xff000000);
        }
        case Blend::MIX: break;
    }
    if (sa == 255) return src;
    if (sa == 0) return dst;
    uint32_t da = dst >> 24;
    if (da == 255) {
        uint32_t ia = 255 - sa;
        auto ch = [&](int shift) {
            return div255(((src >> shift) & 0xff) * sa + ((dst >> shift) & 0xff) * ia) << shift;
        };
        return ch(0) | ch(8) | ch(16) | 0xff000000u;
    }
    // Translucent destination (sub-viewport pictures with a clear background).
    uint32_t out_a = sa + div255(da * (255 - sa));
    if (out_a == 0) return 0;
    uint32_t dw = div255(da * (255 - sa));
    auto ch = [&](int shift) {
        uint32_t v = (((src >> shift) & 0xff) * sa + ((dst >> shift) & 0xff) * dw + out_a / 2) / out_a;
        return std::min<uint32_t>(v, 255) << shift;
    };
    return ch(0) | ch(8) | ch(16) | (out_a << 24);
}

uint32_t modulate_pixel(uint32_t p, const Color& c) { return Mod(c).apply(p); }

namespace {
void blend_span(uint32_t* dst, const uint32_t* src, int n) {
    for (int k = 0; k < n; ++k) dst[k] = blend_pixel(dst[k], src[k], Blend::MIX);
}
}  // namespace

// ---------------------------------------------------------------------------------------------

void ColourMap::add(uint32_t from, uint32_t to) {
    if ((count_ + 1) * 2 > keys_.size()) grow();
    uint32_t key = (from & 0x00ffffff) | 0xff000000u;
    size_t mask = keys_.size() - 1;
    size_t i = (key * 2654435761u) & mask;
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask;
    if (keys_[i] == 0) ++count_;
    keys_[i] = key;
    values_[i] = to;
}

void ColourMap::clear() {
    keys_.clear();
    values_.clear();
    count_ = 0;
}

void ColourMap::grow() {
    std::vector<uint32_t> old_k = std::move(keys_), old_v = std::move(values_);
    size_t n = std::max<size_t>(16, old_k.size() * 2);
    keys_.assign(n, 0);
    values_.assign(n, 0);
    count_ = 0;
    for (size_t i = 0; i < old_k.size(); ++i)
        if (old_k[i]) add(old_k[i], old_v[i]);
}

uint32_t ColourMap::map(uint32_t p) const {
    if (count_ == 0) return p;
    uint32_t key = (p & 0x00ffffff) | 0xff000000u;
    size_t mask = keys_.size() - 1;
    size_t i = (key * 2654435761u) & mask;
    while (keys_[i] != 0) {
        if (keys_[i] == key) {
            uint32_t to = values_[i];
            return (to & 0x00ffffff) | (div255((to >> 24) * (p >> 24)) << 24);
        }
        i = (i + 1) & mask;
    }
    return p;
}

// ---------------------------------------------------------------------------------------------

void draw_texture(Image& dst, const Image& src, const Rect2& src_rect_in, const Rect2& local_rect,
                  const Transform2D& xform, const Paint& paint) {
    if (src.empty() || local_rect.size.x == 0 || local_rect.size.y == 0) return;
    if (src_rect_in.size.x == 0 || src_rect_in.size.y == 0) return;
    Rect2i clip = effective_clip(dst, paint.clip);
    if (clip.size.x <= 0 || clip.size.y <= 0) return;

    // Source area actually sampled: the source rectangle inside the image.
    Rect2 sr = src_rect_in.abs();
    double umin = std::max(sr.position.x, 0.0), vmin = std::max(sr.position.y, 0.0);
    double umax = std::min(sr.end().x, double(src.width)), vmax = std::min(sr.end().y, double(src.height));
    if (umax <= umin || vmax <= vmin) return;

    // local -> source: src.position + (p - local.position) * (src.size / local.size)
    Vector2 k = src_rect_in.size / local_rect.size;
    Transform2D to_src(Vector2(k.x, 0), Vector2(0, k.y), src_rect_in.position - local_rect.position * k);
    double det = xform.determinant();
    if (det == 0.0 || !std::isfinite(det)) return;
    Transform2D m = to_src * xform.affine_inverse();  // destination -> source

    // Bounding box of the quad on the destination.
    Vector2 c[4] = {xform.xform(local_rect.position), xform.xform(Vector2(local_rect.end().x, local_rect.position.y)),
                    xform.xform(local_rect.end()), xform.xform(Vector2(local_rect.position.x, local_rect.end().y))};
    double bx0 = c[0].x, bx1 = c[0].x, by0 = c[0].y, by1 = c[0].y;
    for (auto& p : c) {
        bx0 = std::min(bx0, p.x);
        bx1 = std::max(bx1, p.x);
        by0 = std::min(by0, p.y);
        by1 = std::max(by1, p.y);
    }
    if (!std::isfinite(bx0) || !std::isfinite(bx1) || !std::isfinite(by0) || !std::isfinite(by1)) return;
    int x0 = std::max(clip.position.x, int(std::floor(std::max(bx0, -1e9))));
    int x1 = std::min(clip.position.x + clip.size.x, int(std::ceil(std::min(bx1, 1e9))));
    int y0 = std::max(clip.position.y, int(std::floor(std::max(by0, -1e9))));
    int y1 = std::min(clip.position.y + clip.size.y, int(std::ceil(std::min(by1, 1e9))));
    if (x1 <= x0 || y1 <= y0) return;

    Shader sh(paint);
    const bool plain = sh.plain();
    const double dudx = m.x.x, dvdx = m.x.y;
    const int sw = src.width;
    const uint32_t* sp = src.pixels.data();
    const Blend blend = paint.blend;
    const bool fast = dvdx == 0.0 && (dudx == 1.0 || dudx == -1.0);
    // A scaled but unrotated draw (a stretched sky, a scaled picture): the source column of each
    // destination column is the same on every row, so it is worked out once for the draw
    // rather than once per pixel.
    const bool axis_aligned = !fast && dvdx == 0.0 && m.y.x == 0.0;
    uint32_t table[256];
    bool have_table = false;
    thread_local std::vector<int> cols;
    int cx0 = x0, cx1 = x0;  // the columns [cx0, cx1) that sample inside the source
    if (axis_aligned) {
        Vector2 start = m.xform(Vector2(x0 + 0.5, y0 + 0.5));
        cols.assign(size_t(x1 - x0), -1);
        double u = start.x;
        bool seen = false;
        for (int x = x0; x < x1; ++x, u += dudx) {
            if (u < umin || u >= umax) continue;
            cols[size_t(x - x0)] = int(u);
            if (!seen) cx0 = x, seen = true;
            cx1 = x + 1;
        }
        // Inside [cx0, cx1) every column samples the source: u moves one way only.
    }

    for (int y = y0; y < y1; ++y) {
        Vector2 start = m.xform(Vector2(x0 + 0.5, y + 0.5));
        uint32_t* row = &dst.pixels[size_t(y) * size_t(dst.width)];
        if (fast) {
            double v = start.y;
            if (v < vmin || v >= vmax) continue;
            const uint32_t* srow = sp + size_t(int(v)) * size_t(sw);
            // u(x) = start.x + (x - x0) * dudx; keep umin <= u < umax.
            int xs, xe;
            if (dudx > 0) {
                xs = x0 + int(std::max(0.0, std::ceil(umin - start.x)));
                xe = x0 + int(std::ceil(umax - start.x));
            } else {
                xs = x0 + int(std::max(0.0, std::floor(start.x - umax) + 1));
                xe = x0 + int(std::floor(start.x - umin) + 1);
            }
            xs = std::max(xs, x0);
            xe = std::min(xe, x1);
            if (xe <= xs) continue;
            int u = int(std::floor(start.x + (xs - x0) * dudx));
            int du = dudx > 0 ? 1 : -1;
            u = std::clamp(u, int(umin), int(std::ceil(umax)) - 1);
            if (sh.fx.kind == Effect::Kind::SILHOUETTE && blend == Blend::MIX && du == 1) {
                if (!have_table) sh.silhouette_table(table), have_table = true;
                silhouette_span(row + xs, srow + u, xe - xs, table);
            } else if (plain && blend == Blend::MIX) {
                int x = xs;
                if (du == 1) {
                    // Four pixels at a time; a group without translucent pixels is a plain
                    // select, one with them is blended pixel by pixel.
                    for (; x + 8 <= xe; x += 8, u += 8) {
                        const uint32_t* s8 = srow + u;
                        uint32_t* d8 = row + x;
                        if (!select_opaque4(d8, s8)) blend_span(d8, s8, 4);
                        if (!select_opaque4(d8 + 4, s8 + 4)) blend_span(d8 + 4, s8 + 4, 4);
                    }
                    for (; x + 4 <= xe; x += 4, u += 4) {
                        const uint32_t* s4 = srow + u;
                        uint32_t* d4 = row + x;
                        if (!select_opaque4(d4, s4)) blend_span(d4, s4, 4);
                    }
                }
                for (; x < xe; ++x, u += du) mix_pixel(row[x], srow[u]);
            } else {
                for (int x = xs; x < xe; ++x, u += du) put(row[x], plain ? srow[u] : sh.shade(srow[u]), blend);
            }
            continue;
        }
        if (axis_aligned) {
            // Every row samples the same columns (start.x does not depend on y), so only the
            // row is looked up here; the columns were worked out once, with the very same
            // stepping as the general loop below, so both give the same pixels.
            double v = start.y;
            if (v < vmin || v >= vmax) continue;
            const uint32_t* srow = sp + size_t(int(v)) * size_t(sw);
            const int* col = cols.data();
            if (plain && blend == Blend::MIX) {
                for (int x = cx0; x < cx1; ++x) mix_pixel(row[x], srow[col[x - x0]]);
            } else {
                for (int x = cx0; x < cx1; ++x) {
                    int c = col[x - x0];
                    if (c < 0) continue;
                    put(row[x], plain ? srow[c] : sh.shade(srow[c]), blend);
                }
            }
            continue;
        }
        double u = start.x, v = start.y;
        const double dvx = dvdx;
        for (int x = x0; x < x1; ++x, u += dudx, v += dvx) {
            if (u < umin || u >= umax || v < vmin || v >= vmax) continue;
            uint32_t s = sp[size_t(int(v)) * size_t(sw) + size_t(int(u))];
            put(row[x], plain ? s : sh.shade(s), blend);
        }
    }
}

void fill_rect(Image& dst, const Rect2i& rect, const Color& colour, const Paint& paint) {
    Rect2i clip = effective_clip(dst, paint.clip);
    int x0 = std::max(clip.position.x, rect.position.x), y0 = std::max(clip.position.y, rect.position.y);
    int x1 = std::min(clip.position.x + clip.size.x, rect.position.x + rect.size.x);
    int y1 = std::min(clip.position.y + clip.size.y, rect.position.y + rect.size.y);
    if (x1 <= x0 || y1 <= y0) return;
    uint32_t s = Mod(paint.modulate).apply(colour.to_rgba8());
    if (paint.blend == Blend::MIX && (s >> 24) == 0) return;
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = &dst.pixels[size_t(y) * size_t(dst.width)];
        if (paint.blend == Blend::REPLACE || (paint.blend == Blend::MIX && (s >> 24) == 255))
            std::fill(row + x0, row + x1, s);
        else
            for (int x = x0; x < x1; ++x) row[x] = blend_pixel(row[x], s, paint.blend);
    }
}

void fill_polygon(Image& dst, std::span<const Vector2> pts, const Color& colour, const Paint& paint) {
    if (pts.size() < 3) return;
    Rect2i clip = effective_clip(dst, paint.clip);
    if (clip.size.x <= 0 || clip.size.y <= 0) return;
    uint32_t s = Mod(paint.modulate).apply(colour.to_rgba8());
    if (paint.blend == Blend::MIX && (s >> 24) == 0) return;
    double ymin = pts[0].y, ymax = pts[0].y;
    for (auto& p : pts) {
        if (!p.is_finite()) return;
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    int y0 = std::max(clip.position.y, int(std::floor(ymin)));
    int y1 = std::min(clip.position.y + clip.size.y, int(std::ceil(ymax)));
    std::vector<double> xs;
    for (int y = y0; y < y1; ++y) {
        double py = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < pts.size(); ++i) {
            const Vector2& a = pts[i];
            const Vector2& b = pts[(i + 1) % pts.size()];
            if ((a.y <= py && b.y > py) || (b.y <= py && a.y > py))
                xs.push_back(a.x + (py - a.y) / (b.y - a.y) * (b.x - a.x));
        }
        std::sort(xs.begin(), xs.end());
        uint32_t* row = &dst.pixels[size_t(y) * size_t(dst.width)];
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Pixels whose centre x + 0.5 lies in [xs[i], xs[i+1]).
            int xa = std::max(clip.position.x, int(std::ceil(xs[i] - 0.5)));
            int xb = std::min(clip.position.x + clip.size.x, int(std::ceil(xs[i + 1] - 0.5)));
            for (int x = xa; x < xb; ++x) put(row[x], s, paint.blend);
        }
    }
}

void draw_line(Image& dst, const Vector2& a, const Vector2& b, const Color& colour, double width,
               const Paint& paint) {
    if (!a.is_finite() || !b.is_finite()) return;
    if (width > 1.0) {
        Vector2 d = b - a;
        double l = d.length();
        if (l == 0.0) return;
        Vector2 n = Vector2(-d.y, d.x) / l * (width * 0.5);
        Vector2 q[4] = {a + n, b + n, b - n, a - n};
        fill_polygon(dst, q, colour, paint);
        return;
    }
    Rect2i clip = effective_clip(dst, paint.clip);
    uint32_t s = Mod(paint.modulate).apply(colour.to_rgba8());
    // Bresenham between the pixels holding the two end points.
    // Lines reaching far outside the picture are not walked pixel by pixel.
    const double lim = double(1 << 20);
    if (std::abs(a.x) > lim || std::abs(a.y) > lim || std::abs(b.x) > lim || std::abs(b.y) > lim) return;
    int x = int(std::floor(a.x)), y = int(std::floor(a.y));
    int xe = int(std::floor(b.x)), ye = int(std::floor(b.y));
    int dx = std::abs(xe - x), dy = -std::abs(ye - y);
    int sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
    int err = dx + dy;
    while (true) {
        if (clip.has_point(Vector2i(x, y))) put(dst.pixels[size_t(y) * size_t(dst.width) + size_t(x)], s, paint.blend);
        if (x == xe && y == ye) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void apply_effect(Image& dst, const Rect2i& rect, const Paint& paint) {
    Rect2i clip = effective_clip(dst, paint.clip);
    int x0 = std::max(clip.position.x, rect.position.x), y0 = std::max(clip.position.y, rect.position.y);
    int x1 = std::min(clip.position.x + clip.size.x, rect.position.x + rect.size.x);
    int y1 = std::min(clip.position.y + clip.size.y, rect.position.y + rect.size.y);
    Shader sh(paint);
    if (sh.plain()) return;
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = &dst.pixels[size_t(y) * size_t(dst.width)];
        for (int x = x0; x < x1; ++x) row[x] = sh.shade(row[x]);
    }
}

}  // namespace eng::raster
