// Both audio backends on real files: a WAV the test writes, and the committed MP3 and AAC
// fixtures (see data/README.md).
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A mono 16-bit PCM WAV of `ms` milliseconds of a square wave.
std::string wav(int ms, int rate = 22050) {
    int frames = rate * ms / 1000;
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
        return s;
    };
    std::string data;
    for (int i = 0; i < frames; ++i) data += le(uint16_t((i / 25) % 2 ? 8000 : -8000), 2);
    return "RIFF" + le(36 + uint32_t(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
           le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(uint32_t(data.size()), 4) + data;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A resource folder holding the fixtures and the files each test adds.
class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quindle-audio-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "music");
        for (const auto& e : fs::directory_iterator(QUINDLE_SERVICES_DATA))
            if (e.path().extension() != ".md") fs::copy_file(e.path(), dir / "music" / e.path().filename());
        writeFile(dir / "music/square_200ms.wav", wav(200));
        writeFile(dir / "music/empty.wav", wav(0));
        setConsoleLog(&log);
    }
    void TearDown() override {
        setConsoleLog(nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
    EventLog log;
    VirtualClock clock;
};

using HeadlessAudioTest = AudioFiles;

// The sound's length decides when its channel is free again, as the mixer would see it.
TEST_F(HeadlessAudioTest, FreeChannelsFollowEachFilesRealLength) {
    struct Case {
        const char* file;
        double minMs, maxMs;  // encoders add a few frames of delay and padding
    } cases[] = {
        {"music/square_200ms.wav", 199, 201},
        {"music/tone_250ms.mp3", 250, 360},
        {"music/tone_250ms_stereo.aac", 250, 330},
        {"music/tone_500ms_mono22k.aac", 500, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto audio = makeHeadlessAudio(dir.string(), clock, log);
        SoundId probe = audio->load("music/empty.wav");  // no length: shows the free channel, takes none
        SoundId s = audio->load(c.file);
        ASSERT_GE(s, 0);
        clock.set(1000);
        EXPECT_EQ(audio->play(s), 2);
        clock.set(1000 + c.minMs - 1);
        EXPECT_EQ(audio->play(probe), 3);
        clock.set(1000 + c.maxMs);
        EXPECT_EQ(audio->play(probe), 2);
    }
    EXPECT_TRUE(log.drain()["console"].empty());
}

TEST_F(HeadlessAudioTest, RecordsPlaysPausesAndChannelUse) {
    auto audio = makeHeadlessAudio(dir.string(), clock, log);
    SoundId music = audio->load("music/tone_250ms.mp3");
    SoundId tap = audio->load("music/square_200ms.wav");
    SoundId probe = audio->load("music/empty.wav");
    ASSERT_GE(music, 0);
    ASSERT_GE(tap, 0);

    clock.set(10);
    EXPECT_EQ(audio->play(music, {kMusicChannel, -1, 1500}), 1);
    EXPECT_EQ(audio->play(tap, {-1, 2, 0}), 2);  // three plays of 200 ms: busy until 610
    clock.set(20.5);
    audio->pause(2);
    clock.set(1000);
    EXPECT_EQ(audio->play(probe), 3) << "a paused channel is still taken";
    audio->resume(2);
    clock.set(1000 + 589);
    EXPECT_EQ(audio->play(probe), 3) << "the pause moved the end on";
    clock.set(1000 + 590);
    EXPECT_EQ(audio->play(probe), 2);
    clock.set(100000);
    EXPECT_EQ(audio->play(probe), 2) << "the endless music never frees channel 1, and 0 and 1 are never free";
    EXPECT_EQ(audio->play(-1), -1);

    auto events = log.drain();
    ASSERT_EQ(events["sounds"].size(), 6u);
    EXPECT_EQ(events["sounds"][0],
              (nlohmann::json{
                  {"file", "music/tone_250ms.mp3"}, {"channel", 1}, {"loops", -1}, {"fade_in_ms", 1500}, {"t", 10}}));
    EXPECT_EQ(events["sounds"][1]["loops"], 2);
    EXPECT_EQ(events["channels"], (nlohmann::json{{{"action", "pause"}, {"channel", 2}, {"t", 20.5}},
                                                  {{"action", "resume"}, {"channel", 2}, {"t", 1000}}}));
    EXPECT_EQ(events["console"].size(), 0u);
}

// Music is recorded as the mixer plays it: on channel 1 whatever was asked, and refused elsewhere.
TEST_F(HeadlessAudioTest, MusicPlaysOnItsOwnChannelAndIsRecordedAsAnyPlay) {
    auto audio = makeHeadlessAudio(dir.string(), clock, log);
    SoundId music = audio->loadMusic("music/tone_250ms.mp3");
    ASSERT_GE(music, 0);
    clock.set(5);
    EXPECT_EQ(audio->play(music, {-1, -1, 5000}), kMusicChannel);
    EXPECT_EQ(audio->play(music, {4, -1, 0}), -1);
    audio->pause(kMusicChannel);
    auto events = log.drain();
    ASSERT_EQ(events["sounds"].size(), 2u);
    EXPECT_EQ(events["sounds"][0],
              (nlohmann::json{
                  {"file", "music/tone_250ms.mp3"}, {"channel", 1}, {"loops", -1}, {"fade_in_ms", 5000}, {"t", 5}}));
    EXPECT_EQ(events["sounds"][1]["channel"], -1);
    EXPECT_EQ(events["console"].size(), 1u);
    EXPECT_EQ(events["channels"], (nlohmann::json{{{"action", "pause"}, {"channel", 1}, {"t", 5}}}));
}

TEST_F(HeadlessAudioTest, EveryFreeChannelTakenGivesNone) {
    auto audio = makeHeadlessAudio(dir.string(), clock, log);
    SoundId s = audio->load("music/square_200ms.wav");
    for (int c = 2; c < 16; ++c) EXPECT_EQ(audio->play(s), c);
    EXPECT_EQ(audio->play(s), -1);
    EXPECT_EQ(audio->play(s, {0, 0, 0}), 0) << "a channel asked by number is always played";
    EXPECT_EQ(audio->play(s, {16, 0, 0}), -1);
}

// The same table runs against the mixer below, so both backends refuse the same files.
struct BadFile {
    const char* name;
    std::string bytes;
};
std::vector<BadFile> badFiles() {
    std::string aac = slurp(fs::path(QUINDLE_SERVICES_DATA) / "tone_250ms_stereo.aac");
    std::string adtsJunk = aac.substr(0, 7);
    for (int i = 0; i < 600; ++i) adtsJunk.push_back(char((i * 37 + 11) & 0x7F));
    return {
        {"music/text.aac", std::string(400, 'a')},
        {"music/junk_after_header.aac", adtsJunk},
        {"music/text.mp3", "this is no sound at all, only words\n"},
        {"music/ones.mp3", std::string(2000, '\xFF')},
        {"music/cut.wav", wav(100).substr(0, 30)},
        {"music/empty_file.mp3", ""},
    };
}

TEST_F(HeadlessAudioTest, BadFilesAndPathsGiveNoSoundAndAConsoleLine) {
    auto audio = makeHeadlessAudio(dir.string(), clock, log);
    std::vector<std::string> paths = {"music/missing.mp3", "../outside.wav", "/etc/passwd", "music/../../x.wav"};
    for (const BadFile& b : badFiles()) {
        writeFile(dir / b.name, b.bytes);
        paths.push_back(b.name);
    }
    writeFile(dir.parent_path() / "outside.wav", wav(50));
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        EXPECT_EQ(audio->load(p), -1);
        EXPECT_EQ(audio->loadMusic(p), -1);
        auto console = log.drain()["console"];
        ASSERT_EQ(console.size(), 2u);
        EXPECT_NE(console[0].get<std::string>().find(p), std::string::npos);
    }
    fs::remove(dir.parent_path() / "outside.wav");
}

// SDL's dummy driver opens without a sound card, so the real backend runs here too.
class MixerAudioTest : public AudioFiles {
protected:
    void SetUp() override {
        AudioFiles::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_F(MixerAudioTest, LoadsEveryKindAndPlaysOnTheRightChannels) {
    for (int round = 0; round < 2; ++round) {  // the device closes cleanly and opens again
        auto audio = makeMixerAudio(dir.string());
        ASSERT_NE(audio, nullptr);
        int rate = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
        double bytesPerMs = rate * channels * (SDL_AUDIO_BITSIZE(format) / 8) / 1000.0;

        struct Case {
            const char* file;
            double minMs, maxMs;
        } cases[] = {
            {"music/square_200ms.wav", 198, 202},
            {"music/tone_250ms.mp3", 240, 360},
            {"music/tone_250ms_stereo.aac", 250, 330},
            {"music/tone_500ms_mono22k.aac", 500, 600},  // resampled and made stereo
        };
        int expected = 2;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            SoundId s = audio->load(c.file);
            ASSERT_GE(s, 0);
            int ch = audio->play(s, {-1, -1, 0});
            EXPECT_EQ(ch, expected++);
            Mix_Chunk* chunk = Mix_GetChunk(ch);
            ASSERT_NE(chunk, nullptr);
            EXPECT_GE(chunk->alen / bytesPerMs, c.minMs);
            EXPECT_LE(chunk->alen / bytesPerMs, c.maxMs);
        }
        SoundId music = audio->load("music/tone_250ms.mp3");
        EXPECT_EQ(audio->play(music, {kMusicChannel, -1, 200}), 1);
        EXPECT_EQ(Mix_Playing(1), 1);
        audio->pause(1);
        EXPECT_EQ(Mix_Paused(1), 1);
        audio->resume(1);
        EXPECT_EQ(Mix_Paused(1), 0);
        EXPECT_EQ(audio->play(-1), -1);
        EXPECT_EQ(audio->play(music, {16, 0, 0}), -1);

        // Streamed music: the mixer's music stream, which channel 1's pause and resume (and
        // every channel's) take along, and which takes channel 1 from an effect playing there.
        log.drain();
        SoundId stream = audio->loadMusic("music/tone_250ms.mp3");
        ASSERT_GE(stream, 0);
        EXPECT_EQ(audio->play(stream, {-1, -1, 200}), kMusicChannel);
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        EXPECT_EQ(Mix_Playing(1), 0);
        audio->pause(kMusicChannel);
        EXPECT_EQ(Mix_PausedMusic(), 1);
        audio->resume(-1);
        EXPECT_EQ(Mix_PausedMusic(), 0);
        EXPECT_EQ(audio->play(stream, {3, 0, 0}), -1) << "music plays on its own channel only";
        EXPECT_EQ(log.drain()["console"].size(), 1u);
        EXPECT_EQ(audio->play(music, {kMusicChannel, 0, 0}), 1);
        EXPECT_EQ(Mix_PlayingMusic(), 0) << "an effect on channel 1 ends the stream";
    }
}

TEST_F(AudioFiles, MixerWithoutADeviceGivesNothingAndSaysSo) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(makeMixerAudio(dir.string()), nullptr);
    EXPECT_EQ(log.drain()["console"].size(), 1u);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_NE(makeMixerAudio(dir.string()), nullptr) << "and a later try may still open";
}

TEST_F(MixerAudioTest, RefusesTheSameBadFiles) {
    auto audio = makeMixerAudio(dir.string());
    ASSERT_NE(audio, nullptr);
    for (const BadFile& b : badFiles()) {
        SCOPED_TRACE(b.name);
        writeFile(dir / b.name, b.bytes);
        EXPECT_EQ(audio->load(b.name), -1);
        EXPECT_EQ(audio->loadMusic(b.name), -1) << "streamed music too";
        EXPECT_EQ(log.drain()["console"].size(), 2u);
    }
    EXPECT_EQ(audio->loadMusic("../outside.mp3"), -1);
}

}  // namespace
