// Full screen for an SDL window, on desktops with a window manager and without one.
// Main thread only.
#pragma once
#include <SDL.h>

#include <string>

namespace eng {

class WindowFullScreen {
public:
    // Puts the window over its whole screen, or back as it was; false with the reason in `error`.
    bool set(SDL_Window* window, bool on, std::string& error);

private:
    bool byHand_ = false;  // covered the screen itself: no window manager would
    SDL_Rect saved_{0, 0, 0, 0};
};

}  // namespace eng
