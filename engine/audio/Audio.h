// Sound effects and music. Effects are loaded whole; music is streamed where the backend can,
// read and decoded as it plays. Channel 1 carries the music; channels 0 and 1 are never handed out
// as "free". Main thread only.
#pragma once
#include <memory>
#include <string>

namespace eng {

class Clock;
class EventLog;

using SoundId = int;  // -1: no sound
constexpr int kMusicChannel = 1;

struct PlayOptions {
    int channel = -1;  // -1: the first free channel (2 and up)
    int loops = 0;     // repeats after the first play; -1 without end
    int fadeInMs = 0;
};

class Audio {
public:
    virtual ~Audio() = default;
    // `path` is the resource path as the app names it ("music/drop1.mp3"). MP3 through the mixer,
    // ".aac" (ADTS) through the AAC decoder. A file that can't be read gives -1 and a console line;
    // playing -1 does nothing.
    virtual SoundId load(const std::string& path) = 0;
    // Long music: opened, not decoded, and streamed while it plays. It plays on kMusicChannel only
    // (-1 in PlayOptions means that channel too; any other gives -1 and a console line), and
    // pause and resume of kMusicChannel or of every channel (-1) take it along. The same files are
    // refused as by load(). A backend that can't stream loads it whole.
    virtual SoundId loadMusic(const std::string& path) { return load(path); }
    // Returns the channel the sound plays on, or -1.
    virtual int play(SoundId sound, const PlayOptions& options = {}) = 0;
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    // Mix with other apps' sound where the platform offers the choice (a no-op on the desktop).
    virtual void setAmbient() {}
};

// SDL_mixer backend; nullptr (with a console line) when the audio device can't open.
std::unique_ptr<Audio> makeMixerAudio(const std::string& resourceDir);
// Plays nothing; records every call in `log` ("sounds", "channels") at the clock's time.
std::unique_ptr<Audio> makeHeadlessAudio(const std::string& resourceDir, const Clock& clock, EventLog& log);

}  // namespace eng
