// The device camera: whether there is one, and a photo capture saved as a JPEG file.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace eng {

class Camera {
public:
    virtual ~Camera() = default;
    virtual bool available() const = 0;
    // Captures one photo into `jpegPath` (replacing it) and reports on the main thread, from
    // poll(), whether a photo was saved. A cancelled or failed capture reports false and leaves
    // any earlier file as it was.
    virtual void capture(const std::string& jpegPath, std::function<void(bool saved)> done) = 0;
    virtual void poll() {}
};

std::unique_ptr<Camera> makeNoCamera();
// A camera whose every capture is a copy of `jpegFile`, delivered on the next poll().
std::unique_ptr<Camera> makeFileCamera(const std::string& jpegFile);

}  // namespace eng
