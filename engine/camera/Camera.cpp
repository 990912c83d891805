// The cameras without hardware: none at all, and one whose every photo is a given JPEG file.
// Both answer a capture from the next poll(), as a real camera answers later.
#include "engine/camera/Camera.h"

#include <deque>
#include <fstream>
#include <vector>

#include "engine/camera/PhotoFile.h"
#include "engine/core/Console.h"

namespace eng {

namespace {

constexpr size_t kMaxPhotoBytes = 32u << 20;

// Holds finished captures until poll(); a callback may start the next capture.
class Replies {
public:
    void push(std::function<void(bool)> done, bool saved) { queue_.push_back({std::move(done), saved}); }
    void deliver() {
        std::deque<Reply> ready;
        ready.swap(queue_);
        for (Reply& r : ready)
            if (r.done) r.done(r.saved);
    }

private:
    struct Reply {
        std::function<void(bool)> done;
        bool saved;
    };
    std::deque<Reply> queue_;
};

class NoCamera final : public Camera {
public:
    bool available() const override { return false; }
    void capture(const std::string&, std::function<void(bool)> done) override { replies_.push(std::move(done), false); }
    void poll() override { replies_.deliver(); }

private:
    Replies replies_;
};

class FileCamera final : public Camera {
public:
    explicit FileCamera(std::string source) : source_(std::move(source)) {}
    bool available() const override { return true; }

    void capture(const std::string& jpegPath, std::function<void(bool)> done) override {
        replies_.push(std::move(done), copy(jpegPath));
    }
    void poll() override { replies_.deliver(); }

private:
    bool copy(const std::string& jpegPath) {
        std::ifstream in(source_, std::ios::binary);
        if (!in) {
            consoleLine("Camera: no photo at " + source_);
            return false;
        }
        std::vector<uint8_t> bytes;
        char buf[64 * 1024];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) {
            bytes.insert(bytes.end(), buf, buf + in.gcount());
            if (bytes.size() > kMaxPhotoBytes) {
                consoleLine("Camera: " + source_ + " is too large for a photo");
                return false;
            }
        }
        if (in.bad() || !camera::looksLikeJpeg(bytes.data(), bytes.size())) {
            consoleLine("Camera: " + source_ + " is not a JPEG photo");
            return false;
        }
        std::string error;
        if (!camera::replaceFile(jpegPath, bytes.data(), bytes.size(), error)) {
            consoleLine("Camera: " + error);
            return false;
        }
        return true;
    }

    std::string source_;
    Replies replies_;
};

}  // namespace

std::unique_ptr<Camera> makeNoCamera() { return std::make_unique<NoCamera>(); }
std::unique_ptr<Camera> makeFileCamera(const std::string& jpegFile) { return std::make_unique<FileCamera>(jpegFile); }

}  // namespace eng
