#include "input/sdl/SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "Engine.h"
#include "render/Renderer.h"
#include "ui/Gui.h"

namespace eng {

namespace {

SDL_Window* windowOf(const Renderer& r) { return static_cast<SDL_Window*>(r.window()); }

}  // namespace

SdlInput::SdlInput(Engine& engine, Renderer& renderer) : engine_(engine), renderer_(renderer) { SDL_StopTextInput(); }

// Window coordinates to content units; the renderer's output may have more pixels than the
// window has points (high-density screens).
void SdlInput::toContent(float wx, float wy, float& cx, float& cy) const {
    SDL_Window* win = windowOf(renderer_);
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(win, &ww, &wh);
    SDL_GetRendererOutputSize(SDL_GetRenderer(win), &pw, &ph);
    float px = wx * pw / std::max(ww, 1), py = wy * ph / std::max(wh, 1);
    const ContentArea& a = engine_.area();
    cx = (px - a.offsetX) / a.scale;
    cy = (py - a.offsetY) / a.scale;
}

void SdlInput::touch(TouchPhase phase, float wx, float wy) {
    float cx, cy;
    toContent(wx, wy, cx, cy);
    engine_.stage().touch(phase, cx, cy);
}

bool SdlInput::pump() {
    SDL_Window* win = windowOf(renderer_);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: return false;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    int pw, ph;
                    SDL_GetRendererOutputSize(SDL_GetRenderer(win), &pw, &ph);
                    engine_.area().fit(pw, ph);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID) break;
                mouseDown_ = true;
                touch(TouchPhase::Began, float(ev.button.x), float(ev.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (!mouseDown_ || ev.motion.which == SDL_TOUCH_MOUSEID) break;
                touch(TouchPhase::Moved, float(ev.motion.x), float(ev.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button != SDL_BUTTON_LEFT || !mouseDown_ || ev.button.which == SDL_TOUCH_MOUSEID) break;
                mouseDown_ = false;
                touch(TouchPhase::Ended, float(ev.button.x), float(ev.button.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int ww, wh;
                SDL_GetWindowSize(win, &ww, &wh);
                TouchPhase p = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                         : TouchPhase::Moved;
                touch(p, ev.tfinger.x * ww, ev.tfinger.y * wh);
                break;
            }
            case SDL_TEXTINPUT:
                engine_.gui().typeText(ev.text.text);
                engine_.safePoint();
                break;
            case SDL_KEYDOWN:
                if (!engine_.gui().editing()) break;
                if (ev.key.keysym.sym == SDLK_BACKSPACE) engine_.gui().backspace();
                else if (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER)
                    engine_.gui().enter();
                engine_.safePoint();
                break;
        }
    }
    return true;
}

void SdlInput::followTextField() {
    bool wantText = engine_.gui().wantsTextInput();
    if (wantText == textOn_) return;
    textOn_ = wantText;
    if (textOn_) SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

}  // namespace eng
