#include <SDL.h>

#include <cstdlib>

#include "engine/system/Platform.h"

namespace eng {

std::string startPlatform(const PlatformStart& start) {
    if (start.headless) {
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    if (!start.windowClass.empty()) {
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", start.windowClass.c_str(), 0);
        SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", start.windowClass.c_str(), 0);
    }
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) return SDL_GetError();
    return "";
}

bool startAudioDevice() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

void stopPlatform() { SDL_Quit(); }

bool hasDisplay() {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

}  // namespace eng
