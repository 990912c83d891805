#include "engine/render/sdl/CanvasTextures.h"

#include "engine/display/Shapes.h"

namespace eng {

SDL_Texture* CanvasTextures::texture(SDL_Renderer* renderer, Canvas& canvas, int pixelWidth, int pixelHeight) {
    canvas.prepare(pixelWidth, pixelHeight);
    if (canvas.pixels().empty()) return nullptr;
    Entry& e = entries_[&canvas];
    // Another canvas at the address of a removed one: start afresh.
    if (e.texture && e.life.expired()) {
        SDL_DestroyTexture(e.texture);
        e = Entry{};
    }
    const int w = canvas.pixelWidth(), h = canvas.pixelHeight();
    if (!e.texture || e.w != w || e.h != h) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        e.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!e.texture) return nullptr;
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        e.w = w;
        e.h = h;
        e.version = canvas.version() - 1;
        e.life = canvas.lifeToken();
    }
    if (e.version != canvas.version()) {
        SDL_UpdateTexture(e.texture, nullptr, canvas.pixels().data(), w * 4);
        e.version = canvas.version();
    }
    return e.texture;
}

void CanvasTextures::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.life.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void CanvasTextures::clear() {
    for (auto& [canvas, e] : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    entries_.clear();
}

}  // namespace eng
