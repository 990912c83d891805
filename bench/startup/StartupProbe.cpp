// Preloaded into the app by bench_startup: at the first frame put on the screen it writes the time
// since the launcher started the process and the memory then in use, and ends the process. It
// stands between the app and SDL_RenderPresent, so it needs no change to the app (and measures
// older builds alike). With QUINDLE_PROBE_SHOT set it first saves that frame there as a PNG.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long statusKib(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kib = std::atol(line + n);
    std::fclose(f);
    return kib;
}

// The frame as it is about to be shown (after the present the back buffer is undefined).
void saveFrame(SDL_Renderer* renderer, const char* path) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0)
        IMG_SavePNG(s, path);
    SDL_FreeSurface(s);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    const char* shot = std::getenv("QUINDLE_PROBE_SHOT");
    if (shot && renderer) saveFrame(renderer, shot);
    if (real) real(renderer);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* t0 = std::getenv("QUINDLE_PROBE_T0_NS");
    const char* out = std::getenv("QUINDLE_PROBE_OUT");
    const double ms = t0 ? (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - std::atof(t0)) / 1e6 : -1;
    if (FILE* f = out ? std::fopen(out, "w") : nullptr) {
        std::fprintf(f, "%.3f %ld %ld\n", ms, statusKib("VmHWM:"), statusKib("VmRSS:"));
        std::fclose(f);
    }
    _exit(0);
}
