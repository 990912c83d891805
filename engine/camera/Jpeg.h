// JPEG files to and from packed 8-bit RGB rows, for the webcam's frames and photos. The codec is
// SDL_image's (camera/sdl/SdlJpeg.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng::camera {

// Readies the codec. Once, on the main thread, before a frame is coded on any other thread: the
// library's set-up is not thread-safe.
void prepareJpeg();

// Packed RGB to a JPEG file's bytes.
bool encodeJpeg(const std::vector<uint8_t>& rgb, int w, int h, std::vector<uint8_t>& jpeg, std::string& error);

// A JPEG file's bytes to packed RGB.
bool decodeJpeg(const uint8_t* jpeg, size_t size, std::vector<uint8_t>& rgb, int& w, int& h, std::string& error);

}  // namespace eng::camera
