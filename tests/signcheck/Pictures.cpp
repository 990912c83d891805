/*
 * Builds RGB test frames in memory, three bytes a pixel with no row padding. Both entry points
 * paint the background first, then blend a picture over it by its alpha, so the order matters.
 * They differ only in the source: one loads a PNG through SDL_image and gives an empty frame if
 * that fails, the other takes the caller's pixels.
 */
#include "tests/signcheck/Pictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace signcheck::test {

namespace {

// A room behind the hand: a lit wall fading to a darker floor, with a little fixed grain.
void paintBackground(Frame& f, bool room) {
    // Restarting from a fixed seed on each call makes equal sizes give identical backgrounds, so
    // frames can be compared exactly.
    uint32_t seed = 19;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            uint8_t* p = &f.rgb[(size_t(y) * f.w + x) * 3];
            if (!room) {
                p[0] = 90, p[1] = 110, p[2] = 130;
                continue;
            }
            seed = seed * 1664525u + 1013904223u;
            // The top byte, 0 to 255, becomes -6 to +6, added alike to all three channels.
            float grain = float(seed >> 24) / 255.f * 12 - 6;
            float t = float(y) / f.h;
            bool floor = t > 0.82f;
            float light = floor ? 0.55f : 1.0f - 0.35f * t;
            p[0] = uint8_t(std::clamp((floor ? 120 : 150) * light + grain, 0.f, 255.f));
            p[1] = uint8_t(std::clamp((floor ? 95 : 160) * light + grain, 0.f, 255.f));
            p[2] = uint8_t(std::clamp((floor ? 80 : 170) * light + grain, 0.f, 255.f));
        }
}

}  // namespace

namespace {

// Lays `rgba` (pw x ph, `pitch` bytes a row) over the frame, scaled to the scene's square.
void lay(Frame& f, const uint8_t* rgba, int pw, int ph, int pitch, const Scene& scene) {
    // In a 640 x 480 frame the default scene gives side 216 with its corner at (212, 156). A share
    // of 0 skips the loops, so nothing is divided by zero.
    int side = int(scene.handShare * f.h);
    int x0 = int(scene.cx * f.w) - side / 2, y0 = int(scene.cy * f.h) - side / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int fx = x0 + x, fy = y0 + y;
            if (fx < 0 || fy < 0 || fx >= f.w || fy >= f.h) continue;
            // Nearest pixel: multiplying before dividing keeps the integer precision, and y < side
            // keeps the row below ph.
            const uint8_t* q = rgba + (y * ph / side) * pitch + (x * pw / side) * 4;
            uint8_t* p = &f.rgb[(size_t(fy) * f.w + fx) * 3];
            float a = q[3] / 255.f;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(q[c] * a + p[c] * (1 - a) + 0.5f);
        }
}

}  // namespace

Frame signFrame(const std::string& item, int w, int h, const Scene& scene) {
    Frame f{std::vector<uint8_t>(size_t(w) * h * 3), w, h};
    paintBackground(f, scene.room);
    std::string path = std::string(QUINDLE_ASSETS_DIR) + "/zorvik/" + item + "@2x.png";
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return {};
    // RGBA32 is R, G, B, A in byte order on any platform, as lay() reads it.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return {};
    lay(f, static_cast<const uint8_t*>(s->pixels), s->w, s->h, s->pitch, scene);
    SDL_FreeSurface(s);
    return f;
}

Frame pictureFrame(const uint8_t* rgba, int side, int w, int h, const Scene& scene) {
    Frame f{std::vector<uint8_t>(size_t(w) * h * 3), w, h};
    paintBackground(f, scene.room);
    lay(f, rgba, side, side, side * 4, scene);
    return f;
}

}  // namespace signcheck::test
