#include "engine/camera/v4l2/Frames.h"

#include <algorithm>

namespace eng::camera {

namespace {

uint8_t clamp8(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

void yuyvToRgb(const uint8_t* yuyv, int w, int h, size_t stride, std::vector<uint8_t>& rgb) {
    rgb.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = yuyv + size_t(y) * stride;
        uint8_t* dst = rgb.data() + size_t(y) * size_t(w) * 3;
        for (int x = 0; x < w; x += 2) {
            int u = src[1] - 128, v = src[3] - 128;
            for (int k = 0; k < 2 && x + k < w; ++k) {
                int c = 298 * (src[k * 2] - 16);
                *dst++ = clamp8((c + 409 * v + 128) >> 8);
                *dst++ = clamp8((c - 100 * u - 208 * v + 128) >> 8);
                *dst++ = clamp8((c + 516 * u + 128) >> 8);
            }
            src += 4;
        }
    }
}

}  // namespace eng::camera
