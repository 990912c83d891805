// The streaming textures behind the display tree's canvases: one per canvas, made at its pixel
// size and refilled only when its pixels changed; a canvas's texture goes when the canvas does.
#pragma once
#include <SDL.h>

#include <memory>
#include <unordered_map>

namespace eng {

class Canvas;

class CanvasTextures {
public:
    ~CanvasTextures() { clear(); }
    // Paints the canvas if it asks to be, at this pixel size, and gives its texture (null while
    // it has no pixels).
    SDL_Texture* texture(SDL_Renderer* renderer, Canvas& canvas, int pixelWidth, int pixelHeight);
    // Drops the textures of canvases that no longer exist.
    void sweep();
    void clear();

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t version = 0;
        std::weak_ptr<void> life;
    };
    std::unordered_map<const Canvas*, Entry> entries_;
};

}  // namespace eng
