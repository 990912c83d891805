#include "engine/input/sdl/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

#include "engine/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Gui.h"

namespace eng {

namespace {

SDL_Window* windowOf(const Renderer& r) { return static_cast<SDL_Window*>(r.window()); }

std::optional<Key> keyOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_F11: return Key::FullScreen;
        case SDLK_TAB: return (SDL_GetModState() & KMOD_SHIFT) ? Key::BackTab : Key::Tab;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_SPACE: return Key::Space;
        default: return std::nullopt;
    }
}

bool repeats(Key k) {
    return k == Key::Backspace || k == Key::Left || k == Key::Right || k == Key::Up || k == Key::Down ||
           k == Key::Tab || k == Key::BackTab;
}

}  // namespace

// While no field is edited SDL sends no text: a letter or digit typed then may open the screen's
// answer field, which takes it and everything typed after (through SDL's text input).
void SdlInput::typeKey(const SDL_Keysym& k) {
    if (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return;
    const SDL_Keycode c = k.sym;
    const bool letter = c >= SDLK_a && c <= SDLK_z, digit = c >= SDLK_0 && c <= SDLK_9;
    if (!letter && !digit) return;
    char ch = char(c);
    if (letter && (((k.mod & KMOD_SHIFT) != 0) != ((k.mod & KMOD_CAPS) != 0))) ch = char(ch - 'a' + 'A');
    engine_.typeText(std::string(1, ch));
}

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
                // A held key repeats only where a repeat means more of the same.
                if (const auto key = keyOf(ev.key.keysym.sym); key && (!ev.key.repeat || repeats(*key)))
                    engine_.pressKey(*key);
                else if (!key && !textOn_ && !ev.key.repeat)
                    typeKey(ev.key.keysym);
                break;
        }
    }
    return !engine_.quitRequested();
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
