// Frames are decoded on the main thread when asked for, one at a time: a video is read forward
// and reopened when it loops, so a long recording never sits in memory whole.
#include "engine/camera/PlaybackCamera.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>

#include "engine/camera/Jpeg.h"
#include "engine/camera/PhotoFile.h"
#include "engine/camera/playback/VideoReader.h"
#include "engine/core/Ascii.h"
#include "engine/core/Console.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

// As a webcam gives them; larger recordings are shrunk to fit.
constexpr int kMaxW = 640, kMaxH = 480;
constexpr double kFolderRate = 30;

bool isPicture(const fs::path& p) {
    const std::string ext = asciiLower(p.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

class PlaybackCamera final : public Camera {
public:
    PlaybackCamera(std::vector<std::string> files, bool video, const Clock& clock)
        : files_(std::move(files)), video_(video), clock_(clock) {}

    // Reads the first frame, so that a camera that can't play is never offered.
    bool start(std::string& error) {
        if (!rewind(error) || !read(error)) return false;
        rate_ = video_ && reader_.rate() > 0 ? reader_.rate() : kFolderRate;
        return true;
    }

    bool available() const override { return true; }
    bool hasPreview() const override { return true; }

    void capture(const std::string& jpegPath, std::function<void(bool)> done) override {
        follow();
        std::vector<uint8_t> jpeg;
        std::string error;
        bool saved = camera::encodeJpeg(frame_.rgb, frame_.w, frame_.h, jpeg, error) &&
                     camera::replaceFile(jpegPath, jpeg.data(), jpeg.size(), error);
        if (!saved) consoleLine("Camera: " + error);
        replies_.push_back([done = std::move(done), saved] {
            if (done) done(saved);
        });
    }

    void poll() override {
        std::deque<std::function<void()>> ready;
        ready.swap(replies_);
        for (auto& r : ready) r();
    }

    void setPreview(bool on) override {
        if (on && !previewing_) startMs_ = clock_.nowMs();
        previewing_ = on;
    }

    bool latestFrame(std::vector<uint8_t>& rgb, int& w, int& h) override {
        follow();
        rgb = frame_.rgb;
        w = frame_.w;
        h = frame_.h;
        return true;
    }

private:
    // Brings the frame on show up to the clock: frame n is shown from n / rate seconds after
    // the preview was turned on.
    void follow() {
        if (!previewing_) return;
        long wanted = long(std::floor((clock_.nowMs() - startMs_) * rate_ / 1000));
        if (count_ > 0) wanted %= count_;
        if (wanted < index_) {
            std::string error;
            if (!rewind(error) || !read(error)) return complain(error);
        }
        while (index_ < wanted) {
            std::string error;
            if (read(error)) continue;
            if (!error.empty()) return complain(error);
            // The end: now the length is known, and the loop starts again.
            count_ = index_ + 1;
            wanted %= count_;
            if (!rewind(error) || !read(error)) return complain(error);
        }
    }

    bool rewind(std::string& error) {
        index_ = -1;
        next_ = 0;
        return video_ ? reader_.open(files_[0], kMaxW, kMaxH, error) : true;
    }

    // The next frame into frame_; false with an empty error at the end.
    bool read(std::string& error) {
        camera::RgbFrame f;
        if (video_) {
            if (!reader_.next(f, error)) return false;
        } else {
            if (next_ >= files_.size()) return false;
            camera::VideoReader one;
            if (!one.open(files_[next_], kMaxW, kMaxH, error) || !one.next(f, error)) {
                if (error.empty()) error = files_[next_] + " holds no picture";
                return false;
            }
            ++next_;
        }
        frame_ = std::move(f);
        ++index_;
        return true;
    }

    void complain(const std::string& error) {
        if (error != lastError_) consoleLine("Camera: " + error);
        lastError_ = error;
    }

    std::vector<std::string> files_;
    bool video_;
    const Clock& clock_;
    camera::VideoReader reader_;
    camera::RgbFrame frame_;
    double rate_ = kFolderRate;
    double startMs_ = 0;
    bool previewing_ = false;
    long index_ = -1, count_ = 0;
    size_t next_ = 0;
    std::string lastError_;
    std::deque<std::function<void()>> replies_;
};

}  // namespace

std::unique_ptr<Camera> makePlaybackCamera(const std::string& path, const Clock& clock, std::string& error) {
    std::error_code ec;
    std::vector<std::string> files;
    bool video = !fs::is_directory(path, ec);
    if (video) {
        files.push_back(path);
    } else {
        for (const auto& e : fs::directory_iterator(path, ec))
            if (e.is_regular_file(ec) && isPicture(e.path())) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            error = path + " holds no PNG, JPEG or BMP frames";
            return nullptr;
        }
    }
    auto cam = std::make_unique<PlaybackCamera>(std::move(files), video, clock);
    if (!cam->start(error)) return nullptr;
    return cam;
}

}  // namespace eng
