// A recorded camera: a folder of frames (PNG, JPEG or BMP, in name order, 30 a second) or a
// short video, played as the live picture on the app's clock from the moment the preview is
// turned on, looping. Lets the driver and the tests run everything that watches the camera.
// A capture saves the frame on show as the photo.
#pragma once
#include <memory>
#include <string>

#include "engine/camera/Camera.h"
#include "engine/core/Clock.h"

namespace eng {

// nullptr, with `error` set, when `path` holds no frame that decodes.
std::unique_ptr<Camera> makePlaybackCamera(const std::string& path, const Clock& clock, std::string& error);

}  // namespace eng
