// The software renderer's copies of stretched and turned pictures, made by the same code a direct
// draw goes through (SDL's stretch, our triangles), so a blit of a copy puts the same pixels on
// the screen.
#include "engine/render/sdl/TextureVariants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/sdl/SoftwareBlit.h"

namespace eng {

namespace {

// Room for the copies of a few full screens of pictures; past it, pictures are drawn directly.
constexpr size_t kBudgetBytes = 64u << 20;
constexpr int kMaxSide = 4096;

}  // namespace

bool TextureVariants::Key::operator==(const Key& o) const {
    return source == o.source && w == o.w && h == o.h && std::memcmp(corners, o.corners, sizeof corners) == 0;
}

size_t TextureVariants::KeyHash::operator()(const Key& k) const {
    // FNV-1a over the fields; the corners are compared bit for bit, so hashing their bits agrees.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(&k.source, sizeof k.source);
    mix(&k.w, sizeof k.w);
    mix(&k.h, sizeof k.h);
    mix(k.corners, sizeof k.corners);
    return size_t(h);
}

TextureVariants::Copy* TextureVariants::lookUp(const Key& key, bool& make) {
    make = false;
    auto [it, added] = copies_.try_emplace(key);
    Copy& c = it->second;
    if (!added && !c.pixels && c.lastFrame + 1 >= frame_) make = true;  // asked before, this frame or the last
    c.lastFrame = frame_;
    return &c;
}

SDL_Surface* TextureVariants::makeSurface(int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;
    const size_t size = size_t(w) * size_t(h) * 4;
    if (bytes_ + size > kBudgetBytes) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr, 0);
    bytes_ += size;
    return s;
}

SDL_Surface* TextureVariants::stretch(SDL_Texture* source, int w, int h) {
    SDL_Surface* out = makeSurface(w, h);
    SDL_Texture* target =
        out ? SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h) : nullptr;
    if (!target) {
        if (out) release(Copy{out});
        return nullptr;
    }
    SDL_Rect clip;
    SDL_RenderGetClipRect(r_, &clip);
    const bool clipped = SDL_RenderIsClipEnabled(r_);
    SDL_BlendMode blend;
    Uint8 cr, cg, cb, ca;
    SDL_GetTextureBlendMode(source, &blend);
    SDL_GetTextureColorMod(source, &cr, &cg, &cb);
    SDL_GetTextureAlphaMod(source, &ca);
    bool ok = SDL_SetRenderTarget(r_, target) == 0;
    if (ok) {
        // The copy holds the picture's own pixels, alpha included: blending, colour and opacity
        // are applied when it is blitted.
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(source, 255, 255, 255);
        SDL_SetTextureAlphaMod(source, 255);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
        SDL_RenderClear(r_);
        const SDL_Rect whole{0, 0, w, h};
        ok = SDL_RenderCopy(r_, source, nullptr, &whole) == 0 &&
             SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch) == 0;
        SDL_SetRenderTarget(r_, nullptr);
    }
    SDL_SetTextureBlendMode(source, blend);
    SDL_SetTextureColorMod(source, cr, cg, cb);
    SDL_SetTextureAlphaMod(source, ca);
    SDL_RenderSetClipRect(r_, clipped ? &clip : nullptr);
    SDL_DestroyTexture(target);
    if (!ok) {
        release(Copy{out});
        return nullptr;
    }
    return out;
}

const SDL_Surface* TextureVariants::scaled(SDL_Texture* source, int w, int h) {
    Key key;
    key.source = source;
    key.w = w;
    key.h = h;
    bool make;
    Copy* c = lookUp(key, make);
    if (!c->pixels && make) c->pixels = stretch(source, w, h);
    return c->pixels;
}

const SDL_Surface* TextureVariants::turned(SDL_Texture* source, const SDL_Surface* pixels, const SDL_FPoint corners[4],
                                           SDL_Rect& box) {
    // The quad relative to a whole pixel near it: moving the picture by whole pixels keeps its
    // copy, and the fractions that decide which pixels it covers stay in the key.
    const float baseX = std::floor(corners[0].x), baseY = std::floor(corners[0].y);
    Key key;
    key.source = source;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i].x - baseX, y = corners[i].y - baseY;
        if (!std::isfinite(x) || !std::isfinite(y)) return nullptr;
        // Corners are cut to whole pixels towards zero: only where none is negative does moving
        // the quad by whole pixels move the pixels it covers alike.
        if (corners[i].x < 0 || corners[i].y < 0) return nullptr;
        key.corners[2 * i] = x;
        key.corners[2 * i + 1] = y;
        minX = i ? std::min(minX, x) : x;
        minY = i ? std::min(minY, y) : y;
        maxX = i ? std::max(maxX, x) : x;
        maxY = i ? std::max(maxY, y) : y;
    }
    if (maxX - minX > kMaxSide || maxY - minY > kMaxSide) return nullptr;
    bool make;
    Copy* c = lookUp(key, make);
    if (!c->pixels && make) {
        const int left = int(std::floor(minX)), top = int(std::floor(minY));
        const int w = int(std::ceil(maxX)) - left + 1, h = int(std::ceil(maxY)) - top + 1;
        if (SDL_Surface* s = makeSurface(w, h)) {
            SDL_FPoint at[4];
            for (int i = 0; i < 4; ++i) at[i] = {key.corners[2 * i] - float(left), key.corners[2 * i + 1] - float(top)};
            const SDL_Rect whole{0, 0, w, h};
            // The copy holds the picture's own pixels: colour, opacity and blending come with the blit.
            if (drawQuad(s, whole, pixels, at, SDL_Color{255, 255, 255, 255}, PixelBlend::None)) {
                c->pixels = s;
                c->box = {left, top, w, h};
            } else {
                release(Copy{s});
            }
        }
    }
    if (!c->pixels) return nullptr;
    box = {c->box.x + int(baseX), c->box.y + int(baseY), c->box.w, c->box.h};
    return c->pixels;
}

void TextureVariants::release(const Copy& c) {
    if (!c.pixels) return;
    bytes_ -= size_t(c.pixels->w) * size_t(c.pixels->h) * 4;
    SDL_FreeSurface(c.pixels);
}

void TextureVariants::endFrame() {
    std::erase_if(copies_, [this](const auto& kc) {
        if (kc.second.lastFrame + 1 >= frame_) return false;
        release(kc.second);
        return true;
    });
}

void TextureVariants::forget(SDL_Texture* source) {
    std::erase_if(copies_, [this, source](const auto& kc) {
        if (kc.first.source != source) return false;
        release(kc.second);
        return true;
    });
}

void TextureVariants::clear() {
    for (auto& [k, c] : copies_) release(c);
    copies_.clear();
}

}  // namespace eng
