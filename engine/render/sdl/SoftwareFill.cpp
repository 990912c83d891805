// The blended fill: every pixel takes the same blend, four at a time in 16-bit lanes where the
// processor has them, else through a table per channel.
#include "render/sdl/SoftwareFill.h"

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace eng {

bool blendFill(SDL_Surface* surface, SDL_Rect rect, const SDL_Rect* clip, SDL_Color c) {
    // A window's surface is often RGB888: the same bytes, its alpha unused.
    const Uint32 format = surface ? surface->format->format : 0;
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return false;
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_Rect area;
    if (!SDL_IntersectRect(&rect, &whole, &area)) return true;
    if (clip && !SDL_IntersectRect(&area, clip, &area)) return true;
    // SDL's blend: each channel d becomes (d (255 - a)) / 255 + (s a) / 255, alpha with s = 255.
    const unsigned a = c.a, keep = 255 - a;
    const unsigned add[4] = {c.b * a / 255, c.g * a / 255, c.r * a / 255, a};  // bytes of ARGB8888, little end first
    uint32_t table[4][256];
    for (unsigned d = 0; d < 256; ++d)
        for (int k = 0; k < 4; ++k) table[k][d] = uint32_t((d * keep / 255 + add[k]) << (8 * k));
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    for (int y = area.y; y < area.y + area.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch);
        int x = area.x;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), keepBy = _mm_set1_epi16(short(keep));
        const __m128i plus = _mm_set_epi16(short(add[3]), short(add[2]), short(add[1]), short(add[0]), short(add[3]),
                                           short(add[2]), short(add[1]), short(add[0]));
        // d keep / 255 + add per lane, with x / 255 as (x + 1 + (x >> 8)) >> 8 (exact below 65535).
        auto blend2 = [&](__m128i d) {
            const __m128i m = _mm_mullo_epi16(d, keepBy);
            return _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m, one), _mm_srli_epi16(m, 8)), 8), plus);
        };
        for (; x + 4 <= area.x + area.w; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i out =
                _mm_packus_epi16(blend2(_mm_unpacklo_epi8(p, zero)), blend2(_mm_unpackhi_epi8(p, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
        }
#endif
        for (; x < area.x + area.w; ++x) {
            const uint32_t p = row[x];
            row[x] = table[0][p & 0xFF] | table[1][(p >> 8) & 0xFF] | table[2][(p >> 16) & 0xFF] | table[3][p >> 24];
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

}  // namespace eng
