#include "system/sdl/SdlSystem.h"

#include <SDL.h>

namespace eng {

std::string sdlPreferredLocale() {
    std::string id;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) {
            id = locales[0].language;
            if (locales[0].country) id += std::string("_") + locales[0].country;
        }
        SDL_free(locales);
    }
    return id;
}

std::optional<std::string> sdlUserFolder(std::string& error) {
    char* pref = SDL_GetPrefPath("Quindle", "Quindle");
    if (!pref) {
        error = SDL_GetError();
        return std::nullopt;
    }
    std::string dir = pref;
    SDL_free(pref);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace eng
