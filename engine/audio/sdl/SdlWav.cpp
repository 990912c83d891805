// The playing time of a WAV file, for the headless backend, read by SDL's own WAV loader so the
// file is judged as the mixer would judge it.
#include <SDL.h>

#include "engine/audio/SoundFile.h"

namespace eng::sound {

bool wavSeconds(const std::vector<uint8_t>& bytes, double& seconds, std::string& error) {
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
        error = std::string("not a readable WAV file: ") + SDL_GetError();
        return false;
    }
    SDL_FreeWAV(buf);
    int frameBytes = (SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (frameBytes <= 0 || spec.freq <= 0) {
        error = "WAV file with no sample format";
        return false;
    }
    seconds = double(len / Uint32(frameBytes)) / spec.freq;
    return true;
}

}  // namespace eng::sound
