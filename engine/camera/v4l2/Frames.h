// Turning webcam frames into what the app stores and draws. Separate from the device code so it
// can be checked without a device; the JPEG side is camera/Jpeg.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng::camera {

// Packed YUYV 4:2:2 (BT.601, studio range) to packed RGB. `stride` is the bytes per source row.
void yuyvToRgb(const uint8_t* yuyv, int w, int h, size_t stride, std::vector<uint8_t>& rgb);

}  // namespace eng::camera
