// A blended fill written straight into an ARGB8888 surface. SDL's own blended fill works one pixel
// at a time through its generic path; over a whole screen (the game-over sheet) that was most of a
// frame of the software renderer. Main thread, with the renderer's queue flushed first.
#pragma once
#include <SDL.h>

#include <span>

namespace eng {

// Blends `colour` (its alpha as the opacity) over `rect` of `surface`, clipped to `clip` and the
// surface, with the arithmetic of SDL_BLENDMODE_BLEND. ARGB8888 and RGB888 only: false (nothing
// drawn) for any other format.
bool blendFill(SDL_Surface* surface, SDL_Rect rect, const SDL_Rect* clip, SDL_Color colour);

// The same over the pixels SDL's triangles cover for the fan of triangles from `centre` to each
// side of the closed `outline` (a rounded rectangle's), each pixel blended once. Formats as above;
// false also for a corner out of reach (render/sdl/TriangleRows.h).
bool blendFan(SDL_Surface* surface, SDL_FPoint centre, std::span<const SDL_FPoint> outline, const SDL_Rect* clip,
              SDL_Color colour);

}  // namespace eng
