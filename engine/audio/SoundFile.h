// Reading sound files for both audio backends: the resource path check, the whole-file read,
// the ADTS AAC decoder and the length of a file the headless backend never decodes.
// No library types here: the decoder's state stays in SoundFile.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace eng::sound {

// Interleaved signed 16-bit samples in the machine's byte order.
struct Pcm {
    std::vector<int16_t> samples;
    int rate = 0;
    int channels = 0;
    double seconds() const { return rate > 0 && channels > 0 ? double(samples.size()) / channels / rate : 0.0; }
};

// `resourceDir`/`path`, refusing absolute paths and ".." so a resource name can't reach outside
// the resource folder. Empty with `error` set when refused.
std::string resolve(const std::string& resourceDir, const std::string& path, std::string& error);

// The whole file, at most a size no sound of the app comes near.
bool readWhole(const std::string& file, std::vector<uint8_t>& bytes, std::string& error);
// At most the first `limit` bytes (the whole of a shorter file).
bool readStart(const std::string& file, size_t limit, std::vector<uint8_t>& bytes, std::string& error);

bool hasExtension(const std::string& path, const char* ext);  // case-insensitive, ext with dot

// ADTS AAC, with or without a leading ID3v2 tag. Mono and stereo stay as they are; more channels
// are mixed down to stereo.
bool decodeAac(const std::vector<uint8_t>& bytes, Pcm& out, std::string& error);

// Playing time of an MPEG audio (MP3) stream from its frame headers; false when no run of valid
// frames is found. On the start of a file, the time of the frames it holds.
bool mp3Seconds(const std::vector<uint8_t>& bytes, double& seconds, std::string& error);

// Playing time of a WAV file (audio/sdl/SdlWav.cpp); false when SDL can't read it.
bool wavSeconds(const std::vector<uint8_t>& bytes, double& seconds, std::string& error);

}  // namespace eng::sound
