// How far a hand tracker's landmarks are from the hand library's, once the size, place and turn
// are taken out: the least-squares similarity (scale, rotation, shift) that lays the seen points
// onto the reference, and the distance of each point left over, in the reference's unit.
#pragma once
#include <array>
#include <cmath>

#include "signcheck/HandPoints.h"

namespace signcheck::test {

// The landmark network on a sign picture gives the hand library's landmarks within this, in
// the picture plane after the alignment, in millimetres of the library's hand (its palm, wrist
// to middle knuckle, is about 90 mm): on average over the 21 points, and at any one point.
constexpr float kMeanToleranceMm = 10, kPointToleranceMm = 25;

// In the picture plane (x and y only; z is ignored).
inline std::array<float, kLandmarks> alignedErrors2d(const Landmarks& seen, const Landmarks& ref) {
    Point ms, mr;
    for (int i = 0; i < kLandmarks; ++i) ms = ms + seen[i] * (1.f / kLandmarks), mr = mr + ref[i] * (1.f / kLandmarks);
    // As complex numbers: ref = a * seen + b, with a = sum(conj(s) r) / sum(|s|^2).
    float re = 0, im = 0, ss = 0;
    for (int i = 0; i < kLandmarks; ++i) {
        Point s = seen[i] - ms, r = ref[i] - mr;
        re += s.x * r.x + s.y * r.y, im += s.x * r.y - s.y * r.x, ss += s.x * s.x + s.y * s.y;
    }
    float ar = ss > 0 ? re / ss : 0, ai = ss > 0 ? im / ss : 0;
    std::array<float, kLandmarks> out{};
    for (int i = 0; i < kLandmarks; ++i) {
        Point s = seen[i] - ms, r = ref[i] - mr;
        out[i] = std::hypot(ar * s.x - ai * s.y - r.x, ai * s.x + ar * s.y - r.y);
    }
    return out;
}

// In space: Horn's quaternion fit of the rotation, then the scale.
inline std::array<float, kLandmarks> alignedErrors3d(const Landmarks& seen, const Landmarks& ref) {
    Point ms, mr;
    for (int i = 0; i < kLandmarks; ++i) ms = ms + seen[i] * (1.f / kLandmarks), mr = mr + ref[i] * (1.f / kLandmarks);
    double S[3][3] = {};
    double ss = 0;
    for (int i = 0; i < kLandmarks; ++i) {
        Point s = seen[i] - ms, r = ref[i] - mr;
        float a[3] = {s.x, s.y, s.z}, b[3] = {r.x, r.y, r.z};
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) S[j][k] += double(a[j]) * b[k];
        ss += dot(s, s);
    }
    double N[4][4] = {{S[0][0] + S[1][1] + S[2][2], S[1][2] - S[2][1], S[2][0] - S[0][2], S[0][1] - S[1][0]},
                      {S[1][2] - S[2][1], S[0][0] - S[1][1] - S[2][2], S[0][1] + S[1][0], S[2][0] + S[0][2]},
                      {S[2][0] - S[0][2], S[0][1] + S[1][0], -S[0][0] + S[1][1] - S[2][2], S[1][2] + S[2][1]},
                      {S[0][1] - S[1][0], S[2][0] + S[0][2], S[1][2] + S[2][1], -S[0][0] - S[1][1] + S[2][2]}};
    // The eigenvector of the largest eigenvalue, by power iteration on N shifted to be positive.
    double shift = 0;
    for (auto& row : N)
        for (double v : row) shift += std::abs(v);
    double q[4] = {1, 0, 0, 0};
    for (int it = 0; it < 200; ++it) {
        double n[4] = {};
        for (int j = 0; j < 4; ++j) {
            n[j] = shift * q[j];
            for (int k = 0; k < 4; ++k) n[j] += N[j][k] * q[k];
        }
        double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] + n[3] * n[3]);
        for (int j = 0; j < 4; ++j) q[j] = n[j] / l;
    }
    double w = q[0], x = q[1], y = q[2], z = q[3];
    double R[3][3] = {{w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y)},
                      {2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x)},
                      {2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z}};
    double fit = 0;
    std::array<Point, kLandmarks> turned;
    for (int i = 0; i < kLandmarks; ++i) {
        Point s = seen[i] - ms;
        turned[i] = {float(R[0][0] * s.x + R[0][1] * s.y + R[0][2] * s.z),
                     float(R[1][0] * s.x + R[1][1] * s.y + R[1][2] * s.z),
                     float(R[2][0] * s.x + R[2][1] * s.y + R[2][2] * s.z)};
        fit += dot(turned[i], ref[i] - mr);
    }
    float scale = ss > 0 ? float(fit / ss) : 0;
    std::array<float, kLandmarks> out{};
    for (int i = 0; i < kLandmarks; ++i) out[i] = length(turned[i] * scale - (ref[i] - mr));
    return out;
}

}  // namespace signcheck::test
