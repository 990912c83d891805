#include "engine/render/WindowLoop.h"

#include <SDL.h>

#include "engine/Engine.h"
#include "engine/input/sdl/SdlInput.h"
#include "engine/render/Renderer.h"

namespace eng {

int runWindow(Engine& engine, Renderer& renderer, int fps) {
    if (!renderer.window()) return 1;
    const double frameMs = 1000.0 / (fps > 0 ? fps : 60);
    double last = engine.now();
    SdlInput input(engine, renderer);
    // The window may have opened smaller than the device's screen (see createWindow).
    int pw = 0, ph = 0;
    SDL_Window* win = static_cast<SDL_Window*>(renderer.window());
    if (SDL_GetRendererOutputSize(SDL_GetRenderer(win), &pw, &ph) == 0) engine.area().fit(pw, ph);
    for (;;) {
        if (!input.pump()) return 0;
        // Laid out for the size the window has now, whether or not an event said so (a window
        // manager may resize without a word, or SDL may have been told a size the window never got).
        int nw = 0, nh = 0;
        if (SDL_GetRendererOutputSize(SDL_GetRenderer(win), &nw, &nh) == 0 && (nw != pw || nh != ph) && nw > 0 &&
            nh > 0) {
            pw = nw, ph = nh;
            engine.area().fit(pw, ph);
        }
        input.followTextField();
        double now = engine.now();
        engine.frame(now - last);
        last = now;
        renderer.render(engine.stage().root(), engine.area());
        renderer.present();
        double spent = engine.now() - now;
        if (spent < frameMs) SDL_Delay(Uint32(frameMs - spent));
    }
}

}  // namespace eng
