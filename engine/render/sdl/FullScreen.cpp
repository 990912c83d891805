// SDL asks the window manager for full screen (EWMH's _NET_WM_STATE_FULLSCREEN) and takes the
// screen's size as the window's at once. On X11 with no window manager nobody acts on that: the
// window kept its 450x720 while the app drew for 1366x768, and going back changed nothing SDL
// could see. There the window is made borderless and moved and sized over its screen directly,
// which the X server does itself when no manager stands between.
#include "engine/render/sdl/FullScreen.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace eng {

namespace {

// Whether something will act on the full-screen request; anything but X11 is taken to.
bool windowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* d = info.info.x11.display;
    // A manager that follows EWMH names its own window on the root window.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &left, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return named;
#else
    (void)window;
    return true;
#endif
}

}  // namespace

bool WindowFullScreen::set(SDL_Window* window, bool on, std::string& error) {
    if (on && !byHand_ && !windowManagerRuns(window)) {
        SDL_Rect screen;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &screen) != 0) {
            error = SDL_GetError();
            return false;
        }
        SDL_GetWindowPosition(window, &saved_.x, &saved_.y);
        SDL_GetWindowSize(window, &saved_.w, &saved_.h);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, screen.x, screen.y);
        SDL_SetWindowSize(window, screen.w, screen.h);
        SDL_RaiseWindow(window);
        byHand_ = true;
        return true;
    }
    if (!on && byHand_) {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, saved_.w, saved_.h);
        SDL_SetWindowPosition(window, saved_.x, saved_.y);
        byHand_ = false;
        return true;
    }
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace eng
