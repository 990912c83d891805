// Writing a captured photo: the old file is replaced only once the new one is whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace eng::camera {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`. On failure the
// old file is untouched and `error` says why.
bool replaceFile(const std::string& path, const uint8_t* bytes, size_t size, std::string& error);

// The bytes begin like a JPEG file (start-of-image marker followed by another marker).
bool looksLikeJpeg(const uint8_t* bytes, size_t size);

}  // namespace eng::camera
