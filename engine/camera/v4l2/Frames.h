// Turning webcam frames into what the app stores and draws. Separate from the device code so it
// can be checked without a device.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng::camera {

// Packed YUYV 4:2:2 (BT.601, studio range) to packed RGB. `stride` is the bytes per source row.
void yuyvToRgb(const uint8_t* yuyv, int w, int h, size_t stride, std::vector<uint8_t>& rgb);

// Packed RGB to a JPEG file's bytes.
bool encodeJpeg(const std::vector<uint8_t>& rgb, int w, int h, std::vector<uint8_t>& jpeg, std::string& error);

// A JPEG file's bytes to packed RGB.
bool decodeJpeg(const uint8_t* jpeg, size_t size, std::vector<uint8_t>& rgb, int& w, int& h, std::string& error);

}  // namespace eng::camera
