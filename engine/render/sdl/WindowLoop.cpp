#include "render/WindowLoop.h"

#include <SDL.h>

#include "Engine.h"
#include "render/Renderer.h"
#include "ui/Gui.h"

namespace eng {

namespace {

// Window coordinates to content units; the renderer's output may have more pixels than the
// window has points (high-density screens).
void toContent(Engine& e, Renderer& r, float wx, float wy, float& cx, float& cy) {
    auto* win = static_cast<SDL_Window*>(r.window());
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(win, &ww, &wh);
    SDL_GetRendererOutputSize(SDL_GetRenderer(win), &pw, &ph);
    float px = wx * pw / std::max(ww, 1), py = wy * ph / std::max(wh, 1);
    const ContentArea& a = e.area();
    cx = (px - a.offsetX) / a.scale;
    cy = (py - a.offsetY) / a.scale;
}

}  // namespace

int runWindow(Engine& engine, Renderer& renderer, int fps) {
    auto* win = static_cast<SDL_Window*>(renderer.window());
    if (!win) return 1;
    const double frameMs = 1000.0 / (fps > 0 ? fps : 60);
    double last = engine.now();
    bool mouseDown = false, textOn = false;
    SDL_StopTextInput();
    for (;;) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            float cx, cy;
            switch (ev.type) {
                case SDL_QUIT: return 0;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        int pw, ph;
                        SDL_GetRendererOutputSize(SDL_GetRenderer(win), &pw, &ph);
                        engine.area().fit(pw, ph);
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID) break;
                    mouseDown = true;
                    toContent(engine, renderer, float(ev.button.x), float(ev.button.y), cx, cy);
                    engine.stage().touch(TouchPhase::Began, cx, cy);
                    break;
                case SDL_MOUSEMOTION:
                    if (!mouseDown || ev.motion.which == SDL_TOUCH_MOUSEID) break;
                    toContent(engine, renderer, float(ev.motion.x), float(ev.motion.y), cx, cy);
                    engine.stage().touch(TouchPhase::Moved, cx, cy);
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.button != SDL_BUTTON_LEFT || !mouseDown || ev.button.which == SDL_TOUCH_MOUSEID)
                        break;
                    mouseDown = false;
                    toContent(engine, renderer, float(ev.button.x), float(ev.button.y), cx, cy);
                    engine.stage().touch(TouchPhase::Ended, cx, cy);
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    int ww, wh;
                    SDL_GetWindowSize(win, &ww, &wh);
                    toContent(engine, renderer, ev.tfinger.x * ww, ev.tfinger.y * wh, cx, cy);
                    TouchPhase p = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                                   : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                             : TouchPhase::Moved;
                    engine.stage().touch(p, cx, cy);
                    break;
                }
                case SDL_TEXTINPUT:
                    engine.gui().typeText(ev.text.text);
                    engine.safePoint();
                    break;
                case SDL_KEYDOWN:
                    if (!engine.gui().editing()) break;
                    if (ev.key.keysym.sym == SDLK_BACKSPACE) engine.gui().backspace();
                    else if (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER)
                        engine.gui().enter();
                    engine.safePoint();
                    break;
            }
        }
        bool wantText = engine.gui().wantsTextInput();
        if (wantText != textOn) {
            textOn = wantText;
            if (textOn) SDL_StartTextInput();
            else
                SDL_StopTextInput();
        }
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
