// Checks the shipped resources against assets/manifest.txt: every file the
// app opens is there in every density at its exact pixel size and decodes,
// nothing else ships, the folder stays phone-sized, and no two sign pictures
// look alike.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <neaacdec.h>
#include <sqlite3.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = QUINDLE_ASSETS_DIR;

struct Entry {
    std::string path, kind;
    int width = 0, height = 0;
};

std::vector<Entry> ReadManifest() {
    std::vector<Entry> out;
    std::ifstream in(kAssets / "manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Entry e;
        fields >> e.path >> e.kind >> e.width >> e.height;
        if (fields) out.push_back(e);
    }
    return out;
}

const std::vector<Entry>& Manifest() {
    static const std::vector<Entry> m = ReadManifest();
    return m;
}

std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isPicture(const Entry& e) { return e.kind == "png" || e.kind == "jpg"; }

std::string withSuffix(const std::string& path, const std::string& suffix) {
    auto dot = path.rfind('.');
    return path.substr(0, dot) + suffix + path.substr(dot);
}

const std::array<std::pair<const char*, int>, 3> kDensities{{{"", 1}, {"@2x", 2}, {"@4x", 4}}};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::optional<std::pair<int, int>> PngSize(const std::vector<uint8_t>& b) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() < 33 || !std::equal(sig, sig + 8, b.begin()) || std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
        return std::nullopt;
    return std::make_pair(int(Be32(&b[16])), int(Be32(&b[20])));
}

std::optional<std::pair<int, int>> JpegSize(const std::vector<uint8_t>& b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    size_t i = 2;
    while (i + 9 < b.size()) {
        if (b[i] != 0xFF) return std::nullopt;
        uint8_t m = b[i + 1];
        size_t len = size_t(b[i + 2]) << 8 | b[i + 3];
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) return std::make_pair(int(b[i + 7]) << 8 | b[i + 8], int(b[i + 5]) << 8 | b[i + 6]);
        i += 2 + len;
    }
    return std::nullopt;
}

// Walks the MP3 frame chain; returns the number of frames, or 0 when any
// byte outside an ID3 tag is not part of a valid layer III frame.
int mp3Frames(const std::vector<uint8_t>& b) {
    size_t i = 0;
    if (b.size() > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        i = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));
    size_t end = b.size();
    if (end >= 128 && b[end - 128] == 'T' && b[end - 127] == 'A' && b[end - 126] == 'G') end -= 128;
    static const int kBitrateV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
    static const int kBitrateV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
    static const int kRate[4] = {44100, 48000, 32000, -1};
    int frames = 0;
    while (i < end) {
        if (i + 4 > end || b[i] != 0xFF || (b[i + 1] & 0xE0) != 0xE0) return 0;
        int version = (b[i + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        int layer = (b[i + 1] >> 1) & 3;    // 1: layer III
        int bitrateIndex = b[i + 2] >> 4, rateIndex = (b[i + 2] >> 2) & 3, pad = (b[i + 2] >> 1) & 1;
        if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
        int rate = kRate[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        int kbps = version == 3 ? kBitrateV1[bitrateIndex] : kBitrateV2[bitrateIndex];
        size_t len = (version == 3 ? 144 : 72) * kbps * 1000 / rate + pad;
        if (i + len > end) return 0;
        i += len;
        ++frames;
    }
    return frames;
}

// Splits an ADTS stream into frames; empty when the stream is not pure ADTS.
std::vector<std::pair<size_t, size_t>> AdtsFrames(const std::vector<uint8_t>& b) {
    std::vector<std::pair<size_t, size_t>> frames;
    size_t i = 0;
    while (i < b.size()) {
        if (i + 7 > b.size() || b[i] != 0xFF || (b[i + 1] & 0xF6) != 0xF0) return {};
        size_t len = (size_t(b[i + 3] & 3) << 11) | (size_t(b[i + 4]) << 3) | (b[i + 5] >> 5);
        if (len < 7 || i + len > b.size()) return {};
        frames.emplace_back(i, len);
        i += len;
    }
    return frames;
}

struct Grey {
    static constexpr int kSide = 64;
    std::array<float, kSide * kSide> v{};
};

// The picture over white, in grey levels 0..255, box-averaged to 64 x 64.
std::optional<Grey> LoadGrey(const fs::path& p) {
    SDL_Surface* raw = IMG_Load(p.string().c_str());
    if (!raw) return std::nullopt;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return std::nullopt;
    Grey g;
    std::vector<int> count(Grey::kSide * Grey::kSide, 0);
    for (int y = 0; y < s->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            const uint8_t* px = row + 4 * x;
            float a = px[3] / 255.f;
            float lum = 0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2];
            int cell = (y * Grey::kSide / s->h) * Grey::kSide + x * Grey::kSide / s->w;
            g.v[cell] += a * lum + (1 - a) * 255.f;
            ++count[cell];
        }
    }
    SDL_FreeSurface(s);
    for (size_t i = 0; i < g.v.size(); ++i) g.v[i] /= std::max(1, count[i]);
    return g;
}

TEST(AssetManifest, ListsEveryKindOfResource) {
    const auto& m = Manifest();
    ASSERT_FALSE(m.empty()) << "cannot read " << (kAssets / "manifest.txt");
    std::map<std::string, int> kinds;
    for (const auto& e : m) ++kinds[e.kind];
    EXPECT_GE(kinds["png"], 36 + 249);
    for (const char* k : {"jpg", "mp3", "aac", "ttf", "json", "sqlite"}) EXPECT_GT(kinds[k], 0) << k;
    for (const auto& e : m) {
        bool known =
            std::set<std::string>{"png", "jpg", "mp3", "aac", "ttf", "json", "sqlite", "txt", "onnx"}.count(e.kind);
        EXPECT_TRUE(known) << e.path << ": unknown kind " << e.kind;
        if (isPicture(e)) {
            EXPECT_TRUE(e.width > 0 && e.height > 0) << e.path;
        }
    }
}

TEST(AssetFiles, PicturesHaveEveryDensityAtExactPixelSize) {
    for (const auto& e : Manifest()) {
        if (!isPicture(e)) continue;
        for (auto [suffix, scale] : kDensities) {
            std::string path = withSuffix(e.path, suffix);
            auto bytes = ReadFile(kAssets / path);
            auto size = e.kind == "png" ? PngSize(bytes) : JpegSize(bytes);
            ASSERT_TRUE(size) << path << ": missing or not a valid " << e.kind;
            EXPECT_EQ(size->first, e.width * scale) << path;
            EXPECT_EQ(size->second, e.height * scale) << path;
        }
    }
}

TEST(AssetFiles, PicturesDecode) {
    // Headers can lie; spot-check that the engine's image loader takes one of every folder.
    std::set<std::string> folders;
    for (const auto& e : Manifest()) {
        std::string folder = e.path.substr(0, e.path.find('/'));
        if (!isPicture(e) || !folders.insert(folder + e.kind).second) continue;
        SDL_Surface* s = IMG_Load((kAssets / withSuffix(e.path, "@4x")).string().c_str());
        ASSERT_NE(s, nullptr) << e.path << ": " << IMG_GetError();
        EXPECT_EQ(s->w, e.width * 4);
        SDL_FreeSurface(s);
    }
}

TEST(AssetFiles, Mp3sAreWholeFrameChains) {
    for (const auto& e : Manifest()) {
        if (e.kind != "mp3") continue;
        auto bytes = ReadFile(kAssets / e.path);
        EXPECT_GT(mp3Frames(bytes), 5) << e.path << ": not a clean MP3 frame sequence";
    }
}

TEST(AssetFiles, AacIsAdtsAndDecodes) {
    for (const auto& e : Manifest()) {
        if (e.kind != "aac") continue;
        auto bytes = ReadFile(kAssets / e.path);
        auto frames = AdtsFrames(bytes);
        ASSERT_GT(frames.size(), 10u) << e.path << ": not an ADTS stream";
        NeAACDecHandle dec = NeAACDecOpen();
        unsigned long rate = 0;
        unsigned char channels = 0;
        ASSERT_GE(NeAACDecInit(dec, bytes.data(), bytes.size(), &rate, &channels), 0) << e.path;
        size_t samples = 0;
        for (auto [at, len] : frames) {
            NeAACDecFrameInfo info{};
            NeAACDecDecode(dec, &info, bytes.data() + at, len);
            ASSERT_EQ(info.error, 0) << e.path << ": " << NeAACDecGetErrorMessage(info.error);
            samples += info.samples / std::max<unsigned char>(1, info.channels);
        }
        NeAACDecClose(dec);
        double seconds = double(samples) / rate;
        EXPECT_GT(seconds, 0.5) << e.path;
        EXPECT_LT(seconds, 3.0) << e.path;
    }
}

TEST(AssetFiles, FontsCoverTheInterfaceTexts) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* bold = TTF_OpenFont((kAssets / "fonts/bold.ttf").string().c_str(), 20);
    TTF_Font* cjk = TTF_OpenFont((kAssets / "fonts/cjk.ttf").string().c_str(), 20);
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(cjk, nullptr);
    for (Uint16 c : {u'A', u'z', u'é', u'ß', u'Ж', u'ñ'}) EXPECT_TRUE(TTF_GlyphIsProvided(bold, c)) << c;
    // A sample from each script: interface Chinese (both forms), kana, Hangul.
    std::u16string sample = u"最高分數数輕觸屏幕來完成文字輸入恭喜！下一關你的全球排名總积分あんアン한국어";
    for (char16_t c : sample) EXPECT_TRUE(TTF_GlyphIsProvided(cjk, c)) << int(c);
    TTF_CloseFont(bold);
    TTF_CloseFont(cjk);
    TTF_Quit();
}

TEST(AssetSeeds, JsonSeedsHaveTheShapeTheMenuReads) {
    auto parse = [](const char* name) {
        auto bytes = ReadFile(kAssets / name);
        return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    };
    auto player = parse("playerinfo.json");
    ASSERT_TRUE(player.is_object());
    for (const char* k : {"name", "age", "gender", "connected", "player_id"}) EXPECT_TRUE(player[k].is_string()) << k;
    EXPECT_EQ(player["connected"], "FALSE");
    auto levels = parse("levels.json");
    ASSERT_TRUE(levels.is_array());
    ASSERT_FALSE(levels.empty());
    for (const auto& l : levels) {
        EXPECT_EQ(l.value("highscore", -1), 0);
        EXPECT_EQ(l.value("complete", true), false);
        EXPECT_EQ(l.value("star", -1), 0);
        EXPECT_EQ(l.value("score_total", -1), 0);
    }
    auto ranking = parse("ranking_data.json");
    EXPECT_TRUE(ranking.is_array());
}

TEST(AssetSeeds, DatabaseHoldsTheDefaultPlayer) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((kAssets / "voc.sqlite").string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT name, age, gender, connected, player_id, withphoto FROM playerinfo WHERE id = 1",
                           -1, &st, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    auto col = [&](int i) {
        auto t = sqlite3_column_text(st, i);
        return t ? std::string(reinterpret_cast<const char*>(t)) : "<null>";
    };
    EXPECT_FALSE(col(0).empty());
    EXPECT_EQ(col(1), "");
    EXPECT_TRUE(col(2) == "M" || col(2) == "F");
    EXPECT_EQ(col(3), "FALSE");
    EXPECT_EQ(col(4), "");
    EXPECT_EQ(col(5), "FALSE");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(AssetFolder, ShipsNothingOutsideTheManifestAndStaysSmall) {
    std::set<std::string> expected;
    for (const auto& e : Manifest()) {
        if (!isPicture(e)) {
            expected.insert(e.path);
            continue;
        }
        for (auto [suffix, scale] : kDensities) expected.insert(withSuffix(e.path, suffix));
    }
    uintmax_t total = 0;
    for (const auto& f : fs::recursive_directory_iterator(kAssets)) {
        if (f.is_directory()) continue;
        std::string rel = fs::relative(f.path(), kAssets).generic_string();
        EXPECT_TRUE(f.is_regular_file() && expected.count(rel)) << "stray file: " << rel;
        total += f.file_size();
    }
    for (const auto& p : expected) EXPECT_TRUE(fs::is_regular_file(kAssets / p)) << "missing: " << p;
    // About 15 MB of it is the two hand networks (float32 weights; a phone package compresses them to
    // about half).
    EXPECT_LT(total, 26u * 1000 * 1000) << "assets/ is " << total << " bytes";
}

// Two sign pictures count as distinct when their 64 x 64 grey thumbnails
// (over white) differ by more than kMinMeanDiff grey levels (of 255) on
// average. The closest real pairs (R/U about 3.4, M/N about 4.1) differ only
// in crossed fingers or the thumb's place; a re-render of one pose with a
// small tweak stays below 1, so 2 separates "another sign" from "the same
// picture again".
constexpr double kMinMeanDiff = 2.0;

TEST(SignPictures, AreDistinctFromEachOther) {
    std::vector<std::string> items;
    for (char c = 'a'; c <= 'z'; ++c) items.emplace_back(1, c);
    for (int i = 1; i <= 10; ++i) items.push_back(std::to_string(i));
    std::vector<Grey> pics;
    for (const auto& it : items) {
        auto g = LoadGrey(kAssets / ("zorvik/" + it + ".png"));
        ASSERT_TRUE(g) << it << ": " << IMG_GetError();
        pics.push_back(*g);
    }
    for (size_t i = 0; i < pics.size(); ++i)
        for (size_t j = i + 1; j < pics.size(); ++j) {
            double sum = 0;
            for (int k = 0; k < Grey::kSide * Grey::kSide; ++k) sum += std::fabs(pics[i].v[k] - pics[j].v[k]);
            double mean = sum / (Grey::kSide * Grey::kSide);
            EXPECT_GT(mean, kMinMeanDiff) << items[i] << " and " << items[j] << " look alike (" << mean << ")";
        }
}

}  // namespace
