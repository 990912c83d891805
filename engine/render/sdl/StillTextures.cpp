/*
 * Turns a decoded surface into a texture, with readable pixels beside it in software mode, and
 * names what an object tree shows. The keys collected from a tree are built by the same two
 * functions a holder can use to name its entries, so comparing the two tells which are still
 * shown.
 */
#include "engine/render/sdl/StillTextures.h"

#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace eng {

// Takes over `s` on every path: it is freed here or, in the software fallback, handed back as
// `out.pixels`.
StillTexture makeStillTexture(SDL_Renderer* renderer, SDL_Surface* s, bool software) {
    StillTexture out;
    if (software) {
        // SDL's software renderer locks a streaming texture of its own format by handing out the
        // pixels of the surface it draws from (and unlocking leaves them there): the pixels stay
        // ours to read for the texture's life.
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
        void* pixels = nullptr;
        int pitch = 0;
        if (t && SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
            const bool lock = SDL_MUSTLOCK(s);
            if (lock) SDL_LockSurface(s);
            // Row by row, since the two pitches may differ; only the w * 4 bytes of pixels are
            // copied, not the padding.
            for (int y = 0; y < s->h; ++y)
                std::memcpy(static_cast<Uint8*>(pixels) + size_t(y) * pitch,
                            static_cast<const Uint8*>(s->pixels) + size_t(y) * s->pitch, size_t(s->w) * 4);
            if (lock) SDL_UnlockSurface(s);
            SDL_UnlockTexture(t);
            // Wraps the texture's memory without copying it, so this surface must not be read once
            // the texture is destroyed.
            out.pixels = SDL_CreateRGBSurfaceWithFormatFrom(pixels, s->w, s->h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
            if (out.pixels) {
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                out.texture = t;
                SDL_FreeSurface(s);
                return out;
            }
        }
        if (t) SDL_DestroyTexture(t);
        // Else a texture and a copy of its pixels, as two.
        out.texture = SDL_CreateTextureFromSurface(renderer, s);
        // Here `pixels` is `s` itself, with memory of its own; SDL_FreeSurface suits both kinds.
        if (out.texture) out.pixels = s;
        else
            SDL_FreeSurface(s);
        return out;
    }
    out.texture = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    return out;
}

// The prefix keeps one path in two sources apart: "doc:a.png" and "res:a.png".
std::string pictureKey(const std::string& path, ImageSource source) {
    return (source == ImageSource::Documents ? "doc:" : "res:") + path;
}

// Without the separator, font "a" with text "bc" and font "ab" with text "c" would share the key
// "abc".
std::string textKey(const std::string& font, const std::string& text) { return font + '\x1f' + text; }

// Adds to `holds` without clearing it, so several trees can be gathered into one set.
void collectHolds(const Object& root, TreeHolds& holds) {
    switch (root.kind()) {
        case Kind::Group: {
            const auto& g = static_cast<const Group&>(root);
            for (size_t i = 0; i < g.numChildren(); ++i) collectHolds(*g.child(i), holds);
            break;
        }
        case Kind::Image: {
            const auto& img = static_cast<const Image&>(root);
            holds.pictures.insert(pictureKey(img.path(), img.source()));
            break;
        }
        case Kind::Text: {
            const auto& t = static_cast<const Text&>(root);
            holds.texts.insert(textKey(t.font(), t.text()));
            break;
        }
        default: break;
    }
}

// Does nothing where the C library is not glibc.
void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace eng
