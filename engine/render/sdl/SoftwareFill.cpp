// The blended fill: every pixel takes the same blend, four at a time in 16-bit lanes where the
// processor has them, else through a table per channel.
#include "engine/render/sdl/SoftwareFill.h"

#include "engine/render/sdl/TriangleRows.h"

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

bool blendFan(SDL_Surface* surface, SDL_FPoint centre, std::span<const SDL_FPoint> outline, const SDL_Rect* clip,
              SDL_Color c) {
    if (!supported(surface)) return false;
    const SDL_Rect area = areaOf(surface, clip);
    if (outline.size() < 2 || area.w <= 0 || area.h <= 0) return true;
    HalfPixels middle;
    std::vector<HalfPixels> corners(outline.size());
    if (!cutCorner(centre, middle)) return false;
    for (size_t i = 0; i < outline.size(); ++i)
        if (!cutCorner(outline[i], corners[i])) return false;
    std::vector<TriangleRows> fan;
    int64_t top = std::numeric_limits<int64_t>::max(), bottom = std::numeric_limits<int64_t>::lowest();
    for (size_t i = 0; i < corners.size(); ++i) {
        const TriangleRows t(middle, corners[i], corners[(i + 1) % corners.size()]);
        if (!t.covers()) continue;
        fan.push_back(t);
        top = std::min(top, t.top()), bottom = std::max(bottom, t.bottom());
    }
    top = std::max<int64_t>(top, area.y), bottom = std::min<int64_t>(bottom, area.y + area.h - 1);
    const Blend blend(c);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    // Each row's pixels are the union of its triangles' (SDL blends a pixel two triangles share
    // twice; here every pixel once).
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (int64_t y = top; y <= bottom; ++y) {
        spans.clear();
        for (const TriangleRows& t : fan)
            if (y >= t.top() && y <= t.bottom())
                if (auto s = t.row(y, std::max<int64_t>(t.left(), area.x),
                                   std::min<int64_t>(t.right(), area.x + area.w - 1));
                    s.first <= s.last)
                    spans.emplace_back(s.first, s.last);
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
