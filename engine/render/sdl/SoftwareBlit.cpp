// The software renderer's picture drawing. The arithmetic follows SDL's software triangles, found by
// comparing its output pixel for pixel: the pixels as TriangleRows.h takes them, the texel the
// integer part of the barycentric mix of the corners' texels (0 and size - 1), then modulated,
// premultiplied and blended with integer division by 255.
#include "engine/render/sdl/SoftwareBlit.h"

#include "engine/render/sdl/TriangleRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace eng {

namespace {

// x / 255 for 0 <= x < 65535.
inline uint32_t div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

struct Tint {
    uint32_t r, g, b, a;
    bool colour;  // r, g or b below 255
};

// One source pixel onto one destination pixel, as SDL blends.
template <PixelBlend B>
inline void put(uint32_t& d, uint32_t s, const Tint& t) {
    uint32_t sa = s >> 24, sr = (s >> 16) & 0xFF, sg = (s >> 8) & 0xFF, sb = s & 0xFF;
    if (t.colour) {
        sr = div255(sr * t.r);
        sg = div255(sg * t.g);
        sb = div255(sb * t.b);
    }
    if (t.a != 255) sa = div255(sa * t.a);
    if constexpr (B == PixelBlend::None) {
        d = sa << 24 | sr << 16 | sg << 8 | sb;
    } else {
        if (sa == 0) return;  // adds nothing in either blend
        if (sa != 255) {
            sr = div255(sr * sa);
            sg = div255(sg * sa);
            sb = div255(sb * sa);
        }
        const uint32_t da = d >> 24, dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
        if constexpr (B == PixelBlend::Normal) {
            if (sa == 255) {
                d = 0xFF000000u | sr << 16 | sg << 8 | sb;
                return;
            }
            const uint32_t keep = 255 - sa;
            d = (sa + div255(keep * da)) << 24 | (sr + div255(keep * dr)) << 16 | (sg + div255(keep * dg)) << 8 |
                (sb + div255(keep * db));
        } else {
            d = da << 24 | std::min(255u, sr + dr) << 16 | std::min(255u, sg + dg) << 8 | std::min(255u, sb + db);
        }
    }
}

#ifdef __SSE2__
// x / 255 in each 16-bit lane, 0 <= x <= 65025.
inline __m128i div255(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// put() on two pixels widened to 16-bit lanes (b, g, r, a each); the same arithmetic, which in
// these lanes needs no branch: a clear pixel leaves the destination as it is, an opaque one
// replaces it.
template <PixelBlend B>
inline __m128i put2(__m128i d, __m128i s, __m128i tint, bool tinted) {
    if (tinted) s = div255(_mm_mullo_epi16(s, tint));
    if constexpr (B == PixelBlend::None) {
        return s;
    } else {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        // Colours are premultiplied by the alpha, the alpha itself is not.
        const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        const __m128i by =
            _mm_or_si128(_mm_and_si128(alpha, colourLanes), _mm_andnot_si128(colourLanes, _mm_set1_epi16(255)));
        const __m128i pre = div255(_mm_mullo_epi16(s, by));
        if constexpr (B == PixelBlend::Normal) {
            const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
            return _mm_add_epi16(pre, div255(_mm_mullo_epi16(keep, d)));
        } else {
            // Saturated when packed back; the destination keeps its alpha.
            return _mm_add_epi16(d, _mm_and_si128(pre, colourLanes));
        }
    }
}
#endif

// `n` source pixels onto `n` destination pixels.
template <PixelBlend B>
void blendSpan(uint32_t* d, const uint32_t* s, int n, const Tint& t) {
    const bool plain = !t.colour && t.a == 255;
    if constexpr (B == PixelBlend::None)
        if (plain) {
            std::memcpy(d, s, size_t(n) * 4);
            return;
        }
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), alphaBits = _mm_set1_epi32(int(0xFF000000u));
    const __m128i tint =
        _mm_set_epi16(short(t.a), short(t.r), short(t.g), short(t.b), short(t.a), short(t.r), short(t.g), short(t.b));
    for (; i + 4 <= n; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if constexpr (B != PixelBlend::None) {
            const __m128i a = _mm_and_si128(src, alphaBits);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;  // all clear
            if (B == PixelBlend::Normal && plain && _mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaBits)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), src);  // all opaque
                continue;
            }
        }
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = put2<B>(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi8(src, zero), tint, !plain);
        const __m128i hi = put2<B>(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi8(src, zero), tint, !plain);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) put<B>(d[i], s[i], t);
}

uint32_t* row(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch));
}
const uint32_t* row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch));
}

// The surface's part within `clip`; false when nothing is left.
bool visible(const SDL_Surface* dst, const SDL_Rect& clip, SDL_Rect& area) {
    const SDL_Rect whole{0, 0, dst->w, dst->h};
    return SDL_IntersectRect(&whole, &clip, &area) == SDL_TRUE;
}

template <PixelBlend B>
void blitRows(SDL_Surface* dst, const SDL_Rect& area, const SDL_Surface* src, int x, int y, const Tint& t) {
    for (int dy = area.y; dy < area.y + area.h; ++dy)
        blendSpan<B>(row(dst, dy) + area.x, row(src, dy - y) + (area.x - x), area.w, t);
}

struct Corner {
    HalfPixels at;
    int64_t u, v;  // texel
};

template <PixelBlend B>
void triangle(SDL_Surface* dst, const SDL_Rect& area, const SDL_Surface* src, const Corner& c0, const Corner& c1,
              const Corner& c2, const Tint& t) {
    const TriangleRows tri(c0.at, c1.at, c2.at);
    if (!tri.covers()) return;
    // Pixels whose centres can lie inside, within the area.
    const int x0 = int(std::max<int64_t>(area.x, tri.left()));
    const int x1 = int(std::min<int64_t>(area.x + area.w - 1, tri.right()));
    const int y0 = int(std::max<int64_t>(area.y, tri.top()));
    const int y1 = int(std::min<int64_t>(area.y + area.h - 1, tri.bottom()));
    if (x0 > x1 || y0 > y1) return;
    const int64_t whole = tri.whole();
    const int64_t stepU = tri.stepX(0) * c0.u + tri.stepX(1) * c1.u + tri.stepX(2) * c2.u;
    const int64_t stepV = tri.stepX(0) * c0.v + tri.stepX(1) * c1.v + tri.stepX(2) * c2.v;
    const int64_t du = floorDiv(stepU, whole), ru = stepU - du * whole;
    const int64_t dv = floorDiv(stepV, whole), rv = stepV - dv * whole;
    const int maxU = src->w - 1, maxV = src->h - 1;
    for (int y = y0; y <= y1; ++y) {
        const TriangleRows::Span span = tri.row(y, x0, x1);
        if (span.first > span.last) continue;
        const int64_t first = span.first - x0, last = span.last - x0;
        // The texel at the span's first pixel, then moved along by whole steps and remainders.
        const int64_t w0 = span.weight[0], w1 = span.weight[1], w2 = span.weight[2];
        const int64_t nu = w0 * c0.u + w1 * c1.u + w2 * c2.u, nv = w0 * c0.v + w1 * c1.v + w2 * c2.v;
        int64_t u = nu / whole, uRest = nu - u * whole, v = nv / whole, vRest = nv - v * whole;
        // Texels gathered a stretch at a time, then blended together.
        uint32_t* d = row(dst, y) + x0;
        constexpr int kStretch = 256;
        uint32_t texels[kStretch];
        for (int64_t i = first; i <= last;) {
            const int n = int(std::min<int64_t>(kStretch, last - i + 1));
            for (int k = 0; k < n; ++k) {
                texels[k] = row(src, int(std::clamp<int64_t>(v, 0, maxV)))[std::clamp<int64_t>(u, 0, maxU)];
                u += du, uRest += ru;
                if (uRest >= whole) ++u, uRest -= whole;
                v += dv, vRest += rv;
                if (vRest >= whole) ++v, vRest -= whole;
            }
            blendSpan<B>(d + i, texels, n, t);
            i += n;
        }
    }
}

template <PixelBlend B>
void quadTriangles(SDL_Surface* dst, const SDL_Rect& area, const SDL_Surface* src, const Corner (&q)[4],
                   const Tint& t) {
    triangle<B>(dst, area, src, q[0], q[1], q[2], t);
    triangle<B>(dst, area, src, q[0], q[2], q[3], t);
}

Tint tintOf(SDL_Color c) { return Tint{c.r, c.g, c.b, c.a, c.r != 255 || c.g != 255 || c.b != 255}; }

bool isArgb(const SDL_Surface* s) { return s && s->format->format == SDL_PIXELFORMAT_ARGB8888; }

// Runs `draw` with both surfaces' pixels in reach.
template <class Draw>
bool locked(SDL_Surface* dst, const SDL_Surface* src, Draw draw) {
    auto* s = const_cast<SDL_Surface*>(src);
    if (SDL_MUSTLOCK(dst) && SDL_LockSurface(dst) != 0) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) {
        if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
        return false;
    }
    draw();
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
    return true;
}

}  // namespace

bool drawableTarget(const SDL_Surface* s) {
    return s && (s->format->format == SDL_PIXELFORMAT_ARGB8888 || s->format->format == SDL_PIXELFORMAT_RGB888);
}

bool blitPicture(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* src, int x, int y, SDL_Color colour,
                 PixelBlend blend) {
    if (!drawableTarget(dst) || !isArgb(src)) return false;
    SDL_Rect area;
    const SDL_Rect at{x, y, src->w, src->h};
    if (!visible(dst, clip, area) || !SDL_IntersectRect(&area, &at, &area)) return true;
    const Tint t = tintOf(colour);
    return locked(dst, src, [&] {
        switch (blend) {
            case PixelBlend::None: blitRows<PixelBlend::None>(dst, area, src, x, y, t); break;
            case PixelBlend::Normal: blitRows<PixelBlend::Normal>(dst, area, src, x, y, t); break;
            case PixelBlend::Additive: blitRows<PixelBlend::Additive>(dst, area, src, x, y, t); break;
        }
    });
}

bool drawQuad(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* src, const SDL_FPoint corners[4],
              SDL_Color colour, PixelBlend blend) {
    if (!drawableTarget(dst) || !isArgb(src) || src->w < 1 || src->h < 1) return false;
    for (int i = 0; i < 4; ++i) {
        const SDL_FPoint &p = corners[i], &n = corners[(i + 1) % 4];
        if (!(std::fabs(p.x) < kFarthestCorner && std::fabs(p.y) < kFarthestCorner)) return false;
        if (p.x == n.x || p.y == n.y) return false;
    }
    SDL_Rect area;
    if (!visible(dst, clip, area)) return true;
    const int64_t lastU = src->w - 1, lastV = src->h - 1;
    const int64_t us[4] = {0, lastU, lastU, 0}, vs[4] = {0, 0, lastV, lastV};
    Corner q[4];
    for (int i = 0; i < 4; ++i) {
        q[i].u = us[i], q[i].v = vs[i];
        cutCorner(corners[i], q[i].at);  // within reach, as checked above
    }
    const Tint t = tintOf(colour);
    return locked(dst, src, [&] {
        switch (blend) {
            case PixelBlend::None: quadTriangles<PixelBlend::None>(dst, area, src, q, t); break;
            case PixelBlend::Normal: quadTriangles<PixelBlend::Normal>(dst, area, src, q, t); break;
            case PixelBlend::Additive: quadTriangles<PixelBlend::Additive>(dst, area, src, q, t); break;
        }
    });
}

}  // namespace eng
