// A USB webcam through Video4Linux2, for the desktop. Captures run on the camera's own thread and
// are reported from poll() on the main thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/Camera.h"

namespace eng {

class V4l2Camera : public Camera {
public:
    // Keeps the camera streaming so that latestFrame() follows what it sees (for a live preview);
    // off at first. Captures work either way.
    virtual void setPreview(bool on) = 0;
    // The newest frame seen, while previewing or from the last capture, as packed 8-bit RGB rows.
    // False until there is one. Main thread.
    virtual bool latestFrame(std::vector<uint8_t>& rgb, int& w, int& h) = 0;
};

// `devicePath` empty: the first of /dev/video0 to /dev/video9 that captures MJPEG or YUYV video.
// nullptr when there is no such device.
std::unique_ptr<V4l2Camera> makeV4l2Camera(const std::string& devicePath = "");

}  // namespace eng
