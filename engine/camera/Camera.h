// The device camera: whether there is one, a photo capture saved as a JPEG file, and, on a camera
// that has one, a live preview of what it sees. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

    // Whether the camera can show what it sees before the photo is taken (a webcam can; a phone's
    // camera shows its own screen, and the cameras without hardware have nothing to show).
    virtual bool hasPreview() const { return false; }
    // Keeps the camera streaming so that latestFrame() follows what it sees; off at first.
    // Captures work either way. Nothing on a camera without a preview.
    virtual void setPreview(bool on) {}
    // The newest frame seen, while previewing or from the last capture, as packed 8-bit RGB rows.
    // False until there is one, and always on a camera without a preview.
    virtual bool latestFrame(std::vector<uint8_t>& rgb, int& w, int& h) { return false; }
};

std::unique_ptr<Camera> makeNoCamera();
// A camera whose every capture is a copy of `jpegFile`, delivered on the next poll().
std::unique_ptr<Camera> makeFileCamera(const std::string& jpegFile);
// A USB webcam through Video4Linux2, for the desktop; captures run on the camera's own thread.
// `devicePath` empty: the first of /dev/video0 to /dev/video9 that captures MJPEG or YUYV video.
// nullptr when there is no such device.
std::unique_ptr<Camera> makeV4l2Camera(const std::string& devicePath = "");

}  // namespace eng
