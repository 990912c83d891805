#include "signcheck/Regions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace signcheck {

namespace {

constexpr float kPi = 3.14159265358979f;

float normalizedAngle(float a) { return a - 2 * kPi * std::floor((a + kPi) / (2 * kPi)); }

// The turn that makes the line from `from` to `to` point straight up in the crop.
float uprightRotation(Point from, Point to) {
    return normalizedAngle(kPi / 2 - std::atan2(-(to.y - from.y), to.x - from.x));
}

// Moves the centre by (shiftX * w, shiftY * h) in the turned frame and makes the region a
// square of the longer side times `scale`.
Region widened(float cx, float cy, float w, float h, float rotation, float scale, float shiftY) {
    float c = std::cos(rotation), s = std::sin(rotation);
    float dy = shiftY * h;
    return {cx - s * dy, cy + c * dy, std::max(w, h) * scale, rotation};
}

}  // namespace

Region regionFromPalm(Point wrist, Point middleBase, float boxW, float boxH, float boxCx, float boxCy) {
    // The palm box covers the palm; the hand with its fingers is about 2.6 times as long,
    // centred half a palm further toward the fingers.
    return widened(boxCx, boxCy, boxW, boxH, uprightRotation(wrist, middleBase), 2.6f, -0.5f);
}

Region regionFromLandmarks(const Landmarks& p) {
    // Wrist to the knuckles of index, middle and ring: the hand's long axis.
    Point knuckles = (p[5] + p[13]) * 0.5f;
    knuckles = (knuckles + p[9]) * 0.5f;
    float rotation = uprightRotation(p[0], knuckles);
    float c = std::cos(rotation), s = std::sin(rotation);
    // The box of the steadier points (wrist, thumb and the two lower joints of each finger) in
    // the turned frame; fingertips come and go as the hand signs.
    static constexpr int kSteady[] = {0, 1, 2, 3, 5, 6, 9, 10, 13, 14, 17, 18};
    float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[2] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (int i : kSteady) {
        float u = c * p[i].x + s * p[i].y, v = -s * p[i].x + c * p[i].y;
        lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
        lo[1] = std::min(lo[1], v), hi[1] = std::max(hi[1], v);
    }
    float mu = (lo[0] + hi[0]) / 2, mv = (lo[1] + hi[1]) / 2;
    float cx = c * mu - s * mv, cy = s * mu + c * mv;
    return widened(cx, cy, hi[0] - lo[0], hi[1] - lo[1], rotation, 2.0f, -0.1f);
}

void cropToImage(const Region& r, int side, float u, float v, float& x, float& y) {
    float k = r.size / side, c = std::cos(r.rotation), s = std::sin(r.rotation);
    float du = (u - side / 2.f) * k, dv = (v - side / 2.f) * k;
    x = r.cx + c * du - s * dv;
    y = r.cy + s * du + c * dv;
}

}  // namespace signcheck
