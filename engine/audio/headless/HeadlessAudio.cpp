// The audio backend of the driver and the tests: plays nothing, but reads every sound file so a
// broken one is found here as in the window, and hands out channels the way the mixer would, from
// each sound's real length and the clock.
#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/SoundFile.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"

namespace eng {

namespace {

constexpr int kChannels = 16;  // as many as the mixer allocates
constexpr int kFirstFreeChannel = 2;

nlohmann::json logTime(double ms) {
    double whole = std::floor(ms);
    if (whole == ms && std::fabs(ms) < 9e15) return static_cast<int64_t>(ms);
    return ms;
}

class HeadlessAudio final : public Audio {
public:
    HeadlessAudio(std::string resourceDir, const Clock& clock, EventLog& log)
        : resourceDir_(std::move(resourceDir)), clock_(clock), log_(log) {}

    SoundId load(const std::string& path) override {
        std::string error;
        std::string file = sound::resolve(resourceDir_, path, error);
        std::vector<uint8_t> bytes;
        double seconds = 0;
        bool ok = !file.empty() && sound::readWhole(file, bytes, error);
        if (ok) {
            if (sound::hasExtension(path, ".aac")) {
                sound::Pcm pcm;
                ok = sound::decodeAac(bytes, pcm, error);
                seconds = pcm.seconds();
            } else if (bytes.size() >= 12 && bytes[0] == 'R' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == 'F') {
                ok = sound::wavSeconds(bytes, seconds, error);
            } else {
                ok = sound::mp3Seconds(bytes, seconds, error);
            }
        }
        if (!ok) {
            consoleLine("Audio: can't load " + path + ": " + error);
            return -1;
        }
        sounds_.push_back({path, seconds * 1000.0});
        return SoundId(sounds_.size() - 1);
    }

    // Read like any sound (the length is all this backend needs of it); what sets it apart is the
    // one channel it plays on.
    SoundId loadMusic(const std::string& path) override {
        SoundId id = load(path);
        if (id >= 0) sounds_[size_t(id)].music = true;
        return id;
    }

    int play(SoundId sound, const PlayOptions& options) override {
        if (sound < 0 || size_t(sound) >= sounds_.size()) return -1;
        const Sound& s = sounds_[size_t(sound)];
        double now = clock_.nowMs();
        int channel = options.channel;
        if (channel < -1 || channel >= kChannels || (s.music && channel != -1 && channel != kMusicChannel)) {
            consoleLine("Audio: no channel " + std::to_string(channel) + " for " + s.path);
            channel = -1;
        } else if (s.music) {
            channel = kMusicChannel;
        } else if (channel == -1) {
            for (int c = kFirstFreeChannel; c < kChannels; ++c) {
                if (!busy(c, now)) {
                    channel = c;
                    break;
                }
            }
        }
        if (channel >= 0) {
            Channel& ch = channels_[channel];
            ch.paused = false;
            ch.endMs = options.loops < 0 ? std::numeric_limits<double>::infinity()
                                         : now + s.lengthMs * (double(options.loops) + 1.0);
        }
        log_.add("sounds", {{"file", s.path},
                            {"channel", channel},
                            {"loops", options.loops},
                            {"fade_in_ms", options.fadeInMs},
                            {"t", logTime(now)}});
        return channel;
    }

    void pause(int channel) override { setPaused(channel, true, "pause"); }
    void resume(int channel) override { setPaused(channel, false, "resume"); }

private:
    struct Sound {
        std::string path;
        double lengthMs;
        bool music = false;
    };
    struct Channel {
        double endMs = 0;
        bool paused = false;
        double pausedAt = 0;
    };

    // A paused channel keeps its sound, so the mixer doesn't hand it out either.
    bool busy(int c, double now) const { return channels_[c].paused || channels_[c].endMs > now; }

    void setPaused(int channel, bool pause, const char* action) {
        double now = clock_.nowMs();
        for (int c = 0; c < kChannels; ++c) {
            if (channel != -1 && c != channel) continue;  // -1: every channel, as with the mixer
            Channel& ch = channels_[c];
            if (pause && !ch.paused && ch.endMs > now) {
                ch.paused = true;
                ch.pausedAt = now;
            } else if (!pause && ch.paused) {
                ch.paused = false;
                ch.endMs += now - ch.pausedAt;
            }
        }
        log_.add("channels", {{"action", action}, {"channel", channel}, {"t", logTime(now)}});
    }

    std::string resourceDir_;
    const Clock& clock_;
    EventLog& log_;
    std::vector<Sound> sounds_;
    Channel channels_[kChannels];
};

}  // namespace

std::unique_ptr<Audio> makeHeadlessAudio(const std::string& resourceDir, const Clock& clock, EventLog& log) {
    return std::make_unique<HeadlessAudio>(resourceDir, clock, log);
}

}  // namespace eng
