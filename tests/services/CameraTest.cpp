// The cameras without hardware, and the frame conversions the webcam backend relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/camera/Camera.h"
#include "engine/camera/Jpeg.h"
#include "engine/camera/v4l2/Frames.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string smallJpeg(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb, jpeg;
    for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {r, g, b});
    std::string error;
    EXPECT_TRUE(camera::encodeJpeg(rgb, 16, 8, jpeg, error)) << error;
    return std::string(jpeg.begin(), jpeg.end());
}

class CameraFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quindle-camera-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "docs");
        setConsoleLog(&log);
    }
    void TearDown() override {
        setConsoleLog(nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
    EventLog log;
};

TEST_F(CameraFiles, NoCameraReportsNothingSavedFromPoll) {
    auto cam = makeNoCamera();
    EXPECT_FALSE(cam->available());
    int calls = 0;
    bool saved = true;
    cam->capture((dir / "docs/p.jpg").string(), [&](bool s) {
        ++calls;
        saved = s;
    });
    EXPECT_EQ(calls, 0);
    cam->poll();
    cam->poll();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(fs::exists(dir / "docs/p.jpg"));
}

TEST_F(CameraFiles, FileCameraReplacesThePhotoOnlyWithAWholeJpeg) {
    const std::string oldPhoto = smallJpeg(0, 0, 255), newPhoto = smallJpeg(255, 0, 0);
    writeFile(dir / "good.jpg", newPhoto);
    writeFile(dir / "text.jpg", "not a picture");
    struct Case {
        const char* source;
        const char* target;
        bool saved;
        std::string expect;  // the target's bytes afterwards
    } cases[] = {
        {"good.jpg", "docs/p1.jpg", true, newPhoto},
        {"missing.jpg", "docs/p1.jpg", false, oldPhoto},
        {"text.jpg", "docs/p1.jpg", false, oldPhoto},
        {"good.jpg", "no-such-folder/p1.jpg", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + std::string(" -> ") + c.target);
        fs::path target = dir / c.target;
        if (fs::exists(target.parent_path())) writeFile(target, oldPhoto);
        auto cam = makeFileCamera((dir / c.source).string());
        EXPECT_TRUE(cam->available());
        int calls = 0;
        bool saved = !c.saved;
        cam->capture(target.string(), [&](bool s) {
            ++calls;
            saved = s;
        });
        EXPECT_EQ(calls, 0) << "reported from poll(), not from capture()";
        cam->poll();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(slurp(target), c.expect);
        EXPECT_EQ(log.drain()["console"].size(), c.saved ? 0u : 1u);
        size_t files = 0;
        for (auto& e : fs::directory_iterator(dir / "docs")) files += e.is_regular_file();
        EXPECT_EQ(files, 1u) << "no temporary file left behind";
    }
}

TEST_F(CameraFiles, OnlyAWebcamHasAPreview) {
    writeFile(dir / "good.jpg", smallJpeg(0, 255, 0));
    std::unique_ptr<Camera> cameras[] = {makeNoCamera(), makeFileCamera((dir / "good.jpg").string())};
    for (auto& cam : cameras) {
        EXPECT_FALSE(cam->hasPreview());
        cam->setPreview(true);
        cam->capture((dir / "docs/p.jpg").string(), [](bool) {});
        cam->poll();
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_FALSE(cam->latestFrame(rgb, w, h)) << "not even after a capture";
        EXPECT_TRUE(rgb.empty());
    }
}

TEST_F(CameraFiles, WebcamBackendRefusesWhatIsNoCaptureDevice) {
    EXPECT_EQ(makeV4l2Camera("/dev/null"), nullptr);
    EXPECT_EQ(makeV4l2Camera((dir / "video0").string()), nullptr);
    EXPECT_EQ(log.drain()["console"].size(), 2u);
}

TEST(CameraFrames, YuyvToRgbAndJpegRoundTrip) {
    // Two pixel pairs: white and black, then a pure red in BT.601 studio range.
    const uint8_t yuyv[] = {235, 128, 16, 128, 81, 90, 81, 240};
    std::vector<uint8_t> rgb;
    camera::yuyvToRgb(yuyv, 4, 1, sizeof yuyv, rgb);
    const int expect[] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0};
    ASSERT_EQ(rgb.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(rgb[i], expect[i], 2) << i;

    std::vector<uint8_t> frame(32 * 16 * 3), jpeg, back;
    for (size_t i = 0; i < frame.size(); i += 3) frame[i + 1] = 200;  // green
    std::string error;
    ASSERT_TRUE(camera::encodeJpeg(frame, 32, 16, jpeg, error)) << error;
    int w = 0, h = 0;
    ASSERT_TRUE(camera::decodeJpeg(jpeg.data(), jpeg.size(), back, w, h, error)) << error;
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_NEAR(back[3 * 40 + 1], 200, 6);
    EXPECT_NEAR(back[3 * 40], 0, 6);

    const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    EXPECT_FALSE(camera::decodeJpeg(junk, sizeof junk, back, w, h, error));
}

}  // namespace
