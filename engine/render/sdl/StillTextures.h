// Still pictures and texts held once, and let go of once no screen holds them. On a GPU a still
// picture is its texture alone. The software renderer draws still pictures from their pixels
// itself; there the texture is a streaming one, whose pixels SDL's software renderer keeps in a
// surface of its own that locking the texture opens to us, so the pixels drawn from and the
// texture are one copy.
#pragma once
#include <SDL.h>

#include <string>
#include <unordered_set>

#include "engine/display/Shapes.h"

namespace eng {

struct StillTexture {
    SDL_Texture* texture = nullptr;
    // With `software`: the texture's own pixels as an ARGB8888 surface that owns nothing (free it
    // with SDL_FreeSurface before destroying the texture); else null.
    SDL_Surface* pixels = nullptr;
};

// The texture of `s` (ARGB8888), which it frees. Both null when SDL cannot make the texture.
StillTexture makeStillTexture(SDL_Renderer* renderer, SDL_Surface* s, bool software);

// What the objects of a tree show, hidden ones too: each picture by its path and source, each text
// by its font and text, as pictureKey() and textKey() name them.
struct TreeHolds {
    std::unordered_set<std::string> pictures, texts;
};
std::string pictureKey(const std::string& path, ImageSource source);
std::string textKey(const std::string& font, const std::string& text);
void collectHolds(const Object& root, TreeHolds& holds);

// Gives the allocator's free pages back to the system (glibc keeps them for reuse otherwise, in
// every thread's arena): after a screen's pictures, meshes and buffers have gone.
void returnFreeMemory();

}  // namespace eng
