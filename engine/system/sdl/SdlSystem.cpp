#include "engine/system/sdl/SdlSystem.h"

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

}  // namespace eng
