// The blended fill: every pixel takes the same blend, four at a time in 16-bit lanes where the
// processor has them, else through a table per channel.
#include "render/sdl/SoftwareFill.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace eng {

namespace {

bool supported(const SDL_Surface* surface) {
    // A window's surface is often RGB888: the same bytes, its alpha unused.
    const Uint32 format = surface ? surface->format->format : 0;
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

// SDL's blend of one colour: each channel d becomes (d (255 - a)) / 255 + (s a) / 255, alpha with
// s = 255.
class Blend {
public:
    explicit Blend(SDL_Color c) : keep_(255u - c.a) {
        const unsigned a = c.a;
        add_[0] = c.b * a / 255, add_[1] = c.g * a / 255, add_[2] = c.r * a / 255, add_[3] = a;  // ARGB8888 bytes
        for (unsigned d = 0; d < 256; ++d)
            for (int k = 0; k < 4; ++k) table_[k][d] = uint32_t((d * keep_ / 255 + add_[k]) << (8 * k));
    }

    // Pixels x0 to x1 - 1 of a row.
    void span(uint32_t* row, int x0, int x1) const {
        int x = x0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), keepBy = _mm_set1_epi16(short(keep_));
        const __m128i plus = _mm_set_epi16(short(add_[3]), short(add_[2]), short(add_[1]), short(add_[0]),
                                           short(add_[3]), short(add_[2]), short(add_[1]), short(add_[0]));
        // d keep / 255 + add per lane, with x / 255 as (x + 1 + (x >> 8)) >> 8 (exact below 65535).
        auto blend2 = [&](__m128i d) {
            const __m128i m = _mm_mullo_epi16(d, keepBy);
            return _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m, one), _mm_srli_epi16(m, 8)), 8), plus);
        };
        for (; x + 4 <= x1; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i out =
                _mm_packus_epi16(blend2(_mm_unpacklo_epi8(p, zero)), blend2(_mm_unpackhi_epi8(p, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
        }
#endif
        for (; x < x1; ++x) {
            const uint32_t p = row[x];
            row[x] =
                table_[0][p & 0xFF] | table_[1][(p >> 8) & 0xFF] | table_[2][(p >> 16) & 0xFF] | table_[3][p >> 24];
        }
    }

private:
    unsigned keep_;
    unsigned add_[4];
    uint32_t table_[4][256];
};

uint32_t* rowOf(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch);
}

// The surface, or its part within `clip`.
SDL_Rect areaOf(const SDL_Surface* surface, const SDL_Rect* clip) {
    SDL_Rect area{0, 0, surface->w, surface->h};
    if (clip && !SDL_IntersectRect(&area, clip, &area)) area = {0, 0, 0, 0};
    return area;
}

}  // namespace

bool blendFill(SDL_Surface* surface, SDL_Rect rect, const SDL_Rect* clip, SDL_Color c) {
    if (!supported(surface)) return false;
    const SDL_Rect whole = areaOf(surface, clip);
    SDL_Rect area;
    if (!SDL_IntersectRect(&rect, &whole, &area)) return true;
    const Blend blend(c);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    for (int y = area.y; y < area.y + area.h; ++y) blend.span(rowOf(surface, y), area.x, area.x + area.w);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

namespace {

// A triangle's pixels row by row as SDL's software triangles take them (render/sdl/SoftwareBlit.cpp
// follows the same arithmetic): corners cut to whole pixels (towards zero), at half-pixel
// precision; a pixel in when its centre is; one exactly on an edge belongs to the triangle left of
// or above it.
struct FanTriangle {
    struct Edge {
        int64_t ax, ay, bx, by, stepX, least;
    } edges[3];
    int64_t sign = 0, x0 = 0, y0 = 0, y1 = -1;

    FanTriangle(const int64_t (&c)[3][2]) {
        const int64_t whole = (c[1][0] - c[0][0]) * (c[2][1] - c[0][1]) - (c[1][1] - c[0][1]) * (c[2][0] - c[0][0]);
        if (whole == 0) return;
        sign = whole < 0 ? -1 : 1;
        int64_t minX = c[0][0], maxX = minX, minY = c[0][1], maxY = minY;
        for (int k = 0; k < 3; ++k) {
            const int64_t* a = c[(k + 1) % 3];
            const int64_t* b = c[(k + 2) % 3];
            const int64_t *p = sign > 0 ? a : b, *q = sign > 0 ? b : a;
            const bool topLeft = (p[1] == q[1] && q[0] < p[0]) || q[1] < p[1];
            edges[k] = {a[0], a[1], b[0], b[1], -(b[1] - a[1]) * 2 * sign, topLeft ? 0 : 1};
            minX = std::min(minX, c[k][0]), maxX = std::max(maxX, c[k][0]);
            minY = std::min(minY, c[k][1]), maxY = std::max(maxY, c[k][1]);
        }
        x0 = floorDiv(minX, 2) - 1, y0 = floorDiv(minY, 2) - 1, y1 = floorDiv(maxY, 2) + 1;
    }

    // Its pixels in row y, [first, last]; first > last when none.
    std::pair<int64_t, int64_t> row(int64_t y) const {
        int64_t first = 0, last = std::numeric_limits<int32_t>::max();
        const int64_t px = 2 * x0 + 1, py = 2 * y + 1;
        for (const Edge& e : edges) {
            const int64_t w = ((e.bx - e.ax) * (py - e.ay) - (e.by - e.ay) * (px - e.ax)) * sign;
            const int64_t need = e.least - w, s = e.stepX;
            if (s > 0) first = std::max(first, -floorDiv(-need, s));
            else if (s < 0)
                last = std::min(last, floorDiv(-need, -s));
            else if (need > 0)
                return {1, 0};
        }
        return {x0 + first, x0 + last};
    }

    // a / b rounded down, b > 0.
    static int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
};

}  // namespace

bool blendFan(SDL_Surface* surface, SDL_FPoint centre, std::span<const SDL_FPoint> outline, const SDL_Rect* clip,
              SDL_Color c) {
    if (!supported(surface)) return false;
    const SDL_Rect area = areaOf(surface, clip);
    if (outline.size() < 2 || area.w <= 0 || area.h <= 0) return true;
    auto cut = [](SDL_FPoint p) { return std::pair<int64_t, int64_t>{int64_t(int(p.x)) * 2, int64_t(int(p.y)) * 2}; };
    const auto [cx, cy] = cut(centre);
    std::vector<FanTriangle> fan;
    int64_t top = std::numeric_limits<int64_t>::max(), bottom = std::numeric_limits<int64_t>::lowest();
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto [ax, ay] = cut(outline[i]);
        const auto [bx, by] = cut(outline[(i + 1) % outline.size()]);
        const int64_t corners[3][2] = {{cx, cy}, {ax, ay}, {bx, by}};
        fan.emplace_back(corners);
        if (fan.back().sign == 0) fan.pop_back();
        else
            top = std::min(top, fan.back().y0), bottom = std::max(bottom, fan.back().y1);
    }
    top = std::max<int64_t>(top, area.y), bottom = std::min<int64_t>(bottom, area.y + area.h - 1);
    const Blend blend(c);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    // Each row's pixels are the union of its triangles' (SDL blends a pixel two triangles share
    // twice; here every pixel once).
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (int64_t y = top; y <= bottom; ++y) {
        spans.clear();
        for (const FanTriangle& t : fan)
            if (y >= t.y0 && y <= t.y1)
                if (auto s = t.row(y); s.first <= s.second) spans.push_back(s);
        std::sort(spans.begin(), spans.end());
        for (size_t k = 0; k < spans.size();) {
            int64_t x0 = spans[k].first, x1 = spans[k].second;
            for (++k; k < spans.size() && spans[k].first <= x1 + 1; ++k) x1 = std::max(x1, spans[k].second);
            x0 = std::max<int64_t>(x0, area.x), x1 = std::min<int64_t>(x1, area.x + area.w - 1);
            if (x1 >= x0) blend.span(rowOf(surface, int(y)), int(x0), int(x1) + 1);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

}  // namespace eng
