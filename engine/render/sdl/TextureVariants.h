// Copies of still pictures as the software renderer would draw them: stretched to a size other
// than their own, or turned and scaled through a fixed map, made once and then blitted, which
// costs a fraction of stretching and filling triangles per frame. The copies are surfaces for
// blitPicture (SoftwareBlit.h). A GPU does both for free, so only the software renderer uses this.
// Main thread only, like the renderer that owns it.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace eng {

class TextureVariants {
public:
    explicit TextureVariants(SDL_Renderer* renderer) : r_(renderer) {}
    ~TextureVariants() { clear(); }
    TextureVariants(const TextureVariants&) = delete;
    TextureVariants& operator=(const TextureVariants&) = delete;

    // Before the renderer itself goes: every copy belongs to it.
    void setRenderer(SDL_Renderer* renderer) {
        clear();
        r_ = renderer;
    }

    // A frame's draws lie between these two; a copy not asked for in this frame nor the one
    // before is freed at its end, so a picture whose size or turn has changed loses its old one.
    void beginFrame() { ++frame_; }
    void endFrame();

    // `source` stretched to w x h pixels, as SDL_RenderCopy with a w x h destination would draw it.
    // Null until the same stretch has been asked twice (a size that changes every frame is never
    // copied), or when the copies' budget is spent: then the caller draws as before.
    const SDL_Surface* scaled(SDL_Texture* source, int w, int h);

    // `pixels` (the pixels of `source`) drawn through the quad `corners` (device pixels, in the
    // order top-left, top-right, bottom-right, bottom-left of the picture), as drawQuad would. On
    // success `box` is where to blit the copy unscaled; null as with scaled(), and for a quad
    // reaching left of or above the origin.
    const SDL_Surface* turned(SDL_Texture* source, const SDL_Surface* pixels, const SDL_FPoint corners[4],
                              SDL_Rect& box);

    // Drops the copies of `source`: call it before destroying `source`.
    void forget(SDL_Texture* source);
    void clear();

    size_t bytes() const { return bytes_; }

private:
    struct Key {
        SDL_Texture* source = nullptr;
        int w = 0, h = 0;       // scaled: the size; turned: 0
        float corners[8] = {};  // turned: the quad, relative to a whole-pixel origin
        bool operator==(const Key& o) const;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Copy {
        SDL_Surface* pixels = nullptr;  // null: asked once, not made yet
        uint64_t lastFrame = 0;
        SDL_Rect box{};  // turned: where the copy goes, relative to the origin
    };

    Copy* lookUp(const Key& key, bool& make);
    void release(const Copy& c);  // frees the copy's pixels, if made
    // A clear surface of w x h within the budget, counted in it; null past it.
    SDL_Surface* makeSurface(int w, int h);
    // `source` stretched over a target of w x h by the renderer, read back.
    SDL_Surface* stretch(SDL_Texture* source, int w, int h);

    SDL_Renderer* r_;
    uint64_t frame_ = 1;
    size_t bytes_ = 0;
    std::unordered_map<Key, Copy, KeyHash> copies_;
};

}  // namespace eng
