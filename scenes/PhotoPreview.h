// The camera's live preview: each frame becomes a small BMP picture in the documents folder,
// which the renderer loads like any photo (it has no way to take raw pixels).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quindle {

// A 24-bit BMP of packed RGB rows, shrunk by a whole factor to at most maxWidth pixels wide.
// Empty for a frame whose size does not match its pixels.
std::string previewBmp(const std::vector<uint8_t>& rgb, int w, int h, int maxWidth);

}  // namespace quindle
