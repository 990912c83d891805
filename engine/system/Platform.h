// The program's start on the platform and its end: SDL's timer and events (and, for the mixer,
// its audio), started once by main() before any backend and stopped after the last is gone.
// The real work is in system/sdl/SdlPlatform.cpp, the only place SDL is started.
#pragma once
#include <string>

namespace eng {

struct PlatformStart {
    // Nothing may reach a screen or a sound card (the driver, the tests): SDL is pointed at its
    // offscreen video and dummy audio before it starts.
    bool headless = false;
    // The id the desktop matches the window to its menu entry by (X11's class, Wayland's app
    // id); a value already in the environment wins. Empty: none.
    std::string windowClass;
};

// "" when started, else why not (SDL's reason).
std::string startPlatform(const PlatformStart& start);
// The sound device, for the mixer backend: false when there is none.
bool startAudioDevice();
void stopPlatform();

// Whether a window can be shown. SDL would otherwise settle for a driver that draws nowhere and
// the app would run unseen. A video driver named in the environment is the developer's choice
// and is taken as it is.
bool hasDisplay();

}  // namespace eng
