// The blended fill: a table per channel, since every pixel takes the same blend.
#include "render/sdl/SoftwareFill.h"

#include <cstdint>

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
        for (int x = area.x; x < area.x + area.w; ++x) {
            const uint32_t p = row[x];
            row[x] = table[0][p & 0xFF] | table[1][(p >> 8) & 0xFF] | table[2][(p >> 16) & 0xFF] | table[3][p >> 24];
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

}  // namespace eng
