// Sound file reading shared by the mixer and the headless backend, so both accept and refuse
// the same files.
#include "engine/audio/SoundFile.h"

#include <neaacdec.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "engine/core/Ascii.h"

namespace eng::sound {

namespace {

// Far above any sound the app ships (the longest is a few minutes of music); a bigger file is
// taken as broken rather than read into memory.
constexpr size_t kMaxFileBytes = 64u << 20;
// About 25 minutes of 48 kHz stereo: a decoded sound past this is refused.
constexpr size_t kMaxSamples = 144u << 20;

size_t id3v2Size(const std::vector<uint8_t>& b) {
    if (b.size() < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3') return 0;
    for (int i = 6; i < 10; ++i)
        if (b[i] & 0x80) return 0;  // not a syncsafe size: not a tag
    size_t size = (size_t(b[6]) << 21) | (size_t(b[7]) << 14) | (size_t(b[8]) << 7) | size_t(b[9]);
    size += 10;
    if (b[5] & 0x10) size += 10;  // footer
    return std::min(size, b.size());
}

bool adtsSync(const std::vector<uint8_t>& b, size_t pos) {
    return pos + 7 <= b.size() && b[pos] == 0xFF && (b[pos + 1] & 0xF6) == 0xF0;
}

struct DecoderCloser {
    void operator()(void* h) const { NeAACDecClose(static_cast<NeAACDecHandle>(h)); }
};

}  // namespace

std::string resolve(const std::string& resourceDir, const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "empty sound path";
        return {};
    }
    if (path.front() == '/') {
        error = "absolute sound path";
        return {};
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) {
            error = "sound path leaves the resource folder";
            return {};
        }
        start = end + 1;
    }
    if (resourceDir.empty()) return path;
    return resourceDir.back() == '/' ? resourceDir + path : resourceDir + "/" + path;
}

namespace {

// Up to `limit` bytes of the file; with `whole`, a file longer than that is an error.
bool read(const std::string& file, size_t limit, bool whole, std::vector<uint8_t>& bytes, std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f) {
        error = "can't open " + file;
        return false;
    }
    bytes.clear();
    uint8_t buf[64 * 1024];
    size_t n;
    while ((n = std::fread(buf, 1, std::min(sizeof buf, limit - bytes.size() + (whole ? 1 : 0)), f.get())) > 0) {
        if (bytes.size() + n > limit) {
            error = file + " is too large for a sound";
            return false;
        }
        bytes.insert(bytes.end(), buf, buf + n);
        if (!whole && bytes.size() == limit) break;
    }
    if (std::ferror(f.get())) {
        error = "can't read " + file;
        return false;
    }
    return true;
}

}  // namespace

bool readWhole(const std::string& file, std::vector<uint8_t>& bytes, std::string& error) {
    return read(file, kMaxFileBytes, true, bytes, error);
}

bool readStart(const std::string& file, size_t limit, std::vector<uint8_t>& bytes, std::string& error) {
    return read(file, limit, false, bytes, error);
}

bool hasExtension(const std::string& path, const char* ext) {
    std::string e(ext);
    if (path.size() < e.size()) return false;
    return eng::equalsAsciiNoCase(std::string_view(path).substr(path.size() - e.size()), e);
}

bool decodeAac(const std::vector<uint8_t>& bytes, Pcm& out, std::string& error) {
    out = Pcm{};
    size_t pos = id3v2Size(bytes);
    if (!adtsSync(bytes, pos)) {
        error = "not an ADTS AAC stream";
        return false;
    }
    std::unique_ptr<void, DecoderCloser> handle(NeAACDecOpen());
    if (!handle) {
        error = "AAC decoder unavailable";
        return false;
    }
    auto h = static_cast<NeAACDecHandle>(handle.get());
    NeAACDecConfigurationPtr cfg = NeAACDecGetCurrentConfiguration(h);
    cfg->outputFormat = FAAD_FMT_16BIT;
    cfg->downMatrix = 1;
    NeAACDecSetConfiguration(h, cfg);

    // faad's interface takes non-const buffers; it only reads them.
    auto* data = const_cast<unsigned char*>(bytes.data());
    unsigned long rate = 0;
    unsigned char channels = 0;
    long skip = NeAACDecInit(h, data + pos, bytes.size() - pos, &rate, &channels);
    if (skip < 0) {
        error = "AAC header not understood";
        return false;
    }
    pos += size_t(skip);

    while (adtsSync(bytes, pos)) {
        NeAACDecFrameInfo info{};
        auto* pcm = static_cast<const int16_t*>(NeAACDecDecode(h, &info, data + pos, bytes.size() - pos));
        if (info.error != 0) {
            error = std::string("AAC frame not decodable: ") + NeAACDecGetErrorMessage(info.error);
            return false;
        }
        if (info.bytesconsumed == 0) break;
        pos += info.bytesconsumed;
        if (!pcm || info.samples == 0 || info.channels == 0) continue;
        if (out.channels == 0) {
            out.channels = std::min<int>(info.channels, 2);
            out.rate = int(info.samplerate);
        } else if (int(info.samplerate) != out.rate) {
            error = "AAC sample rate changes within the file";
            return false;
        }
        size_t frames = info.samples / info.channels;
        if (out.samples.size() + frames * out.channels > kMaxSamples) {
            error = "AAC sound too long";
            return false;
        }
        // A stream whose channel count changes (parametric stereo starting late) keeps the
        // first frame's layout: extra channels are averaged away, a missing one is copied.
        for (size_t i = 0; i < frames; ++i) {
            const int16_t* s = pcm + i * info.channels;
            if (out.channels == int(info.channels)) {
                out.samples.insert(out.samples.end(), s, s + info.channels);
            } else if (out.channels == 1) {
                out.samples.push_back(int16_t((int(s[0]) + int(s[1])) / 2));
            } else {
                out.samples.push_back(s[0]);
                out.samples.push_back(info.channels > 1 ? s[1] : s[0]);
            }
        }
    }
    if (out.samples.empty()) {
        error = "AAC stream holds no sound";
        return false;
    }
    return true;
}

namespace {

struct Mp3Frame {
    size_t bytes = 0;
    int samples = 0;
    int rate = 0;
};

// Decodes one MPEG audio frame header; false for anything that can't be one.
bool mp3Header(const std::vector<uint8_t>& b, size_t pos, Mp3Frame& f) {
    static const int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 layers II, III
    };
    static const int kRates[3] = {44100, 48000, 32000};
    if (pos + 4 > b.size()) return false;
    uint32_t h = (uint32_t(b[pos]) << 24) | (uint32_t(b[pos + 1]) << 16) | (uint32_t(b[pos + 2]) << 8) | b[pos + 3];
    if ((h & 0xFFE00000u) != 0xFFE00000u) return false;
    int version = (h >> 19) & 3;  // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
    int layer = 4 - int((h >> 17) & 3);
    int bitrateIndex = (h >> 12) & 15;
    int rateIndex = (h >> 10) & 3;
    int padding = (h >> 9) & 1;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    bool mpeg1 = version == 3;
    int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    int bitrate = kBitrates[table][bitrateIndex] * 1000;
    int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (layer == 1) {
        f.bytes = size_t((12 * bitrate / rate + padding) * 4);
        f.samples = 384;
    } else if (layer == 2 || mpeg1) {
        f.bytes = size_t(144 * bitrate / rate + padding);
        f.samples = 1152;
    } else {
        f.bytes = size_t(72 * bitrate / rate + padding);
        f.samples = 576;
    }
    f.rate = rate;
    return f.bytes >= 4;
}

}  // namespace

bool mp3Seconds(const std::vector<uint8_t>& bytes, double& seconds, std::string& error) {
    size_t pos = id3v2Size(bytes);
    // A lone sync pattern turns up in any binary data; a frame counts as the stream's start
    // only when the next frame begins where it ends.
    Mp3Frame f;
    for (;; ++pos) {
        if (pos + 4 > bytes.size()) {
            error = "no MPEG audio frames found";
            return false;
        }
        if (!mp3Header(bytes, pos, f)) continue;
        Mp3Frame next;
        size_t after = pos + f.bytes;
        if (after == bytes.size() || mp3Header(bytes, after, next)) break;
    }
    long long samples = 0;
    int rate = f.rate;
    while (mp3Header(bytes, pos, f) && pos + f.bytes <= bytes.size()) {
        if (f.rate == rate) samples += f.samples;
        pos += f.bytes;
    }
    seconds = double(samples) / rate;
    return true;
}

}  // namespace eng::sound
