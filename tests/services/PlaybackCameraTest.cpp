// The recorded camera: a folder of frames or a video, played on the app's clock and looping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/camera/Jpeg.h"
#include "engine/camera/PlaybackCamera.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kColours[] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}};

void writeJpeg(const fs::path& p, Rgb c, int w = 32, int h = 24) {
    std::vector<uint8_t> rgb, jpeg;
    for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    std::string error;
    ASSERT_TRUE(camera::encodeJpeg(rgb, w, h, jpeg, error)) << error;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
}

// The colour of the frame on show (its middle pixel), as the index into kColours, or -1.
int shownColour(Camera& cam) {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!cam.latestFrame(rgb, w, h) || rgb.size() != size_t(w) * h * 3) return -1;
    const uint8_t* p = &rgb[(size_t(h / 2) * w + w / 2) * 3];
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[0] - kColours[i].r) < 24 && std::abs(p[1] - kColours[i].g) < 24 &&
            std::abs(p[2] - kColours[i].b) < 24)
            return i;
    return -1;
}

class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quindle-playback-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "frames");
        // Names sort in play order whatever order they were written in.
        writeJpeg(dir / "frames/f02.jpg", kColours[2]);
        writeJpeg(dir / "frames/f00.jpg", kColours[0]);
        writeJpeg(dir / "frames/f01.jpg", kColours[1]);
        std::ofstream(dir / "frames/notes.txt") << "not a frame";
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

TEST_F(Playback, FolderPlaysInNameOrderOnTheClockAndLoops) {
    std::string error;
    clock.set(5000);  // the app has been running a while before the picture is first shown
    auto cam = makePlaybackCamera((dir / "frames").string(), clock, error);
    ASSERT_NE(cam, nullptr) << error;
    EXPECT_TRUE(cam->available());
    cam->setPreview(true);
    // 30 frames a second: frame n from n * 33.3 ms on.
    struct Step {
        double atMs;
        int colour;
    };
    for (Step s : {Step{0, 0}, {20, 0}, {34, 1}, {70, 2}, {101, 0}, {140, 1}, {40, 1}, {1000 + 34, 1}}) {
        clock.set(5000 + s.atMs);
        EXPECT_EQ(shownColour(*cam), s.colour) << "at " << s.atMs << " ms";
    }
}

TEST_F(Playback, CaptureSavesTheFrameOnShow) {
    std::string error;
    auto cam = makePlaybackCamera((dir / "frames").string(), clock, error);
    ASSERT_NE(cam, nullptr) << error;
    cam->setPreview(true);
    clock.set(40);
    bool saved = false;
    cam->capture((dir / "photo.jpg").string(), [&](bool s) { saved = s; });
    EXPECT_FALSE(saved);  // answered from poll(), as a real camera answers later
    cam->poll();
    ASSERT_TRUE(saved);
    std::ifstream in(dir / "photo.jpg", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> rgb;
    int w, h;
    ASSERT_TRUE(camera::decodeJpeg(bytes.data(), bytes.size(), rgb, w, h, error)) << error;
    EXPECT_EQ(w, 32);
    EXPECT_NEAR(rgb[(size_t(12) * 32 + 16) * 3 + 1], kColours[1].g, 24);
}

TEST_F(Playback, VideoPlaysAtItsOwnRate) {
    // Debian's ffmpeg makes the video: the three frames at 10 a second, losslessly.
    std::string cmd = "ffmpeg -nostdin -loglevel error -framerate 10 -i '" + (dir / "frames/f%02d.jpg").string() +
                      "' -c:v ffv1 '" + (dir / "clip.mkv").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string error;
    auto cam = makePlaybackCamera((dir / "clip.mkv").string(), clock, error);
    ASSERT_NE(cam, nullptr) << error;
    cam->setPreview(true);
    for (auto [atMs, colour] : {std::pair{0.0, 0}, {99.0, 0}, {100.0, 1}, {250.0, 2}, {310.0, 0}, {420.0, 1}}) {
        clock.set(atMs);
        EXPECT_EQ(shownColour(*cam), colour) << "at " << atMs << " ms";
    }
}

TEST_F(Playback, NothingPlayableIsRefusedWithAReason) {
    fs::create_directories(dir / "empty");
    std::ofstream(dir / "broken.mp4") << "this is not a video at all";
    std::ofstream(dir / "empty/bad.png") << "\x89PNG but cut short";
    for (const char* p : {"empty", "missing.avi", "broken.mp4"}) {
        std::string error;
        EXPECT_EQ(makePlaybackCamera((dir / p).string(), clock, error), nullptr) << p;
        EXPECT_FALSE(error.empty()) << p;
    }
}

}  // namespace
