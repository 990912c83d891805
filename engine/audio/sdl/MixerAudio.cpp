// The SDL_mixer backend. Effects are decoded whole into chunks at load; AAC goes through our own
// decoder because the mixer has none, then is converted to the device's format. Music is the
// mixer's music stream, read from its file and decoded as it plays (AAC music, which the mixer
// can't stream, is decoded whole like an effect).
#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/SoundFile.h"
#include "engine/core/Console.h"

namespace eng {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 16;
constexpr int kReserved = 2;               // 0 and 1 are only played by number; 1 carries the music
constexpr size_t kCheckBytes = 64 * 1024;  // a music file's start: dozens of MP3 frames

// ALSA writes each step of a failed device search to stderr (eight lines on a machine without a
// sound card); the one line that matters is ours. SDL loads the same libasound, so this handler
// is the one it reports through.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class MixerAudio final : public Audio {
public:
    explicit MixerAudio(std::string resourceDir) : resourceDir_(std::move(resourceDir)) {}

    ~MixerAudio() override {
        if (!opened_) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (Sound& s : sounds_) {
            if (s.chunk) Mix_FreeChunk(s.chunk);  // before the PCM it may point into
            if (s.music) Mix_FreeMusic(s.music);
        }
        sounds_.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // False when there is no device to play on; the caller says so in one line, the reason is a
    // debug line.
    bool open() {
        snd_lib_error_set_handler(quietAlsa);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            debugLine(std::string("Audio: no audio device (") + SDL_GetError() + ")");
            return false;
        }
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
            debugLine(std::string("Audio: can't open the audio device (") + Mix_GetError() + ")");
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_AllocateChannels(kChannels);
        Mix_ReserveChannels(kReserved);
        Mix_QuerySpec(&rate_, &format_, &channels_);
        opened_ = true;
        return true;
    }

    SoundId load(const std::string& path) override {
        std::string error;
        std::string file = sound::resolve(resourceDir_, path, error);
        std::vector<uint8_t> bytes;
        Sound s;
        bool ok = !file.empty() && sound::readWhole(file, bytes, error);
        if (ok && sound::hasExtension(path, ".aac")) {
            ok = loadAac(bytes, s, error);
        } else if (ok) {
            SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
            s.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
            ok = s.chunk != nullptr;
            if (!ok) error = Mix_GetError();
        }
        if (!ok) {
            consoleLine("Audio: can't load " + path + ": " + error);
            return -1;
        }
        s.path = path;
        sounds_.push_back(std::move(s));
        return SoundId(sounds_.size() - 1);
    }

    SoundId loadMusic(const std::string& path) override {
        if (sound::hasExtension(path, ".aac")) {
            SoundId id = load(path);
            if (id >= 0) sounds_[size_t(id)].isMusic = true;
            return id;
        }
        std::string error;
        std::string file = sound::resolve(resourceDir_, path, error);
        Sound s;
        // The mixer opens almost anything that starts like a sound: the frame check on the file's
        // start refuses what load() and the headless backend refuse, decoding nothing.
        std::vector<uint8_t> start;
        double seconds = 0;
        bool ok = !file.empty() && sound::readStart(file, kCheckBytes, start, error) &&
                  sound::mp3Seconds(start, seconds, error);
        if (ok) {
            s.music = Mix_LoadMUS(file.c_str());
            ok = s.music != nullptr;
            if (!ok) error = Mix_GetError();
        }
        if (!ok) {
            consoleLine("Audio: can't load " + path + ": " + error);
            return -1;
        }
        s.path = path;
        s.isMusic = true;
        sounds_.push_back(std::move(s));
        return SoundId(sounds_.size() - 1);
    }

    int play(SoundId sound, const PlayOptions& options) override {
        if (sound < 0 || size_t(sound) >= sounds_.size()) return -1;
        const Sound& s = sounds_[size_t(sound)];
        int channel = options.channel;
        if (channel < -1 || channel >= kChannels || (s.isMusic && channel != -1 && channel != kMusicChannel)) {
            consoleLine("Audio: no channel " + std::to_string(channel) + " for " + s.path);
            return -1;
        }
        if (s.isMusic) channel = kMusicChannel;
        // Channel 1 holds one sound at a time, streamed or not.
        if (channel == kMusicChannel) {
            Mix_HaltMusic();
            Mix_HaltChannel(kMusicChannel);
        }
        if (s.music) {
            // The stream counts plays, not repeats; -1 is without end for both.
            const int plays = options.loops < 0 ? -1 : options.loops + 1;
            const int r = options.fadeInMs > 0 ? Mix_FadeInMusic(s.music, plays, options.fadeInMs)
                                               : Mix_PlayMusic(s.music, plays);
            return r == 0 ? kMusicChannel : -1;
        }
        // A fade of 0 ms through Mix_FadeInChannel would still start the channel muted for a
        // mixing pass; a plain play avoids that.
        return options.fadeInMs > 0 ? Mix_FadeInChannel(channel, s.chunk, options.loops, options.fadeInMs)
                                    : Mix_PlayChannel(channel, s.chunk, options.loops);
    }

    void pause(int channel) override {
        Mix_Pause(channel);
        if (channel == -1 || channel == kMusicChannel) Mix_PauseMusic();
    }
    void resume(int channel) override {
        Mix_Resume(channel);
        if (channel == -1 || channel == kMusicChannel) Mix_ResumeMusic();
    }

private:
    struct Sound {
        std::string path;
        Mix_Chunk* chunk = nullptr;
        Mix_Music* music = nullptr;  // streamed from its file
        bool isMusic = false;        // plays on kMusicChannel only
        std::vector<Uint8> pcm;      // owned here for chunks made with Mix_QuickLoad_RAW
    };

    bool loadAac(const std::vector<uint8_t>& bytes, Sound& s, std::string& error) {
        sound::Pcm pcm;
        if (!sound::decodeAac(bytes, pcm, error)) return false;
        SDL_AudioStream* stream =
            SDL_NewAudioStream(AUDIO_S16SYS, Uint8(pcm.channels), pcm.rate, format_, Uint8(channels_), rate_);
        if (!stream) {
            error = std::string("can't convert the AAC sound: ") + SDL_GetError();
            return false;
        }
        bool ok = SDL_AudioStreamPut(stream, pcm.samples.data(), int(pcm.samples.size() * sizeof(int16_t))) == 0 &&
                  SDL_AudioStreamFlush(stream) == 0;
        if (ok) {
            s.pcm.resize(size_t(SDL_AudioStreamAvailable(stream)));
            ok = SDL_AudioStreamGet(stream, s.pcm.data(), int(s.pcm.size())) == int(s.pcm.size());
        }
        SDL_FreeAudioStream(stream);
        if (!ok || s.pcm.empty()) {
            error = std::string("can't convert the AAC sound: ") + SDL_GetError();
            return false;
        }
        s.chunk = Mix_QuickLoad_RAW(s.pcm.data(), Uint32(s.pcm.size()));
        if (!s.chunk) {
            error = Mix_GetError();
            return false;
        }
        return true;
    }

    std::string resourceDir_;
    // std::vector<Sound> moves the PCM buffers on growth, but a vector's heap block moves with
    // it, so the chunks' pointers stay valid.
    std::vector<Sound> sounds_;
    int rate_ = kRate;
    Uint16 format_ = MIX_DEFAULT_FORMAT;
    int channels_ = 2;
    bool opened_ = false;
};

}  // namespace

std::unique_ptr<Audio> makeMixerAudio(const std::string& resourceDir) {
    auto audio = std::make_unique<MixerAudio>(resourceDir);
    if (!audio->open()) return nullptr;
    return audio;
}

}  // namespace eng
