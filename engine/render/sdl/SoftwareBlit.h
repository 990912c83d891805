// Pictures drawn straight into an ARGB8888 surface for the software renderer: a plain blit and a
// picture through a quad (turned, scaled, sheared). SDL's software renderer takes every pixel of
// a turned picture through a generic per-pixel path, many times slower; these put the same pixels
// on the screen as SDL_RenderGeometry of the quad's two triangles: the same pixels covered, the
// same texel sampled, the same blend arithmetic. Main thread, with the renderer's queue flushed.
#pragma once
#include <SDL.h>

namespace eng {

enum class PixelBlend { None, Normal, Additive };

// Whether a surface is one these functions draw into: ARGB8888, or RGB888 (a window's surface,
// the same bytes with the alpha unused).
bool drawableTarget(const SDL_Surface* surface);

// `src` (ARGB8888) unscaled with its top-left pixel at x, y of `dst`, clipped to `clip` and the
// surface; `colour` modulates it (white and opaque: unchanged). False, drawing nothing, for a
// format other than those above.
bool blitPicture(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* src, int x, int y, SDL_Color colour,
                 PixelBlend blend);

// `src` drawn through the quad `corners` (device pixels: where the picture's top-left, top-right,
// bottom-right and bottom-left corners go), clipped to `clip` and the surface. False, drawing
// nothing, for a quad whose sides are level and upright (SDL draws those as a stretched copy, not
// as triangles), for corners out of range and for other formats: the caller draws it through SDL.
bool drawQuad(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* src, const SDL_FPoint corners[4],
              SDL_Color colour, PixelBlend blend);

}  // namespace eng
