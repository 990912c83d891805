// The hand's 21 points (hand/Points.h) under the names the sign check reads them by: each finger
// by name, its four points base to tip.
#pragma once
#include <cmath>

#include "hand/Points.h"

namespace signcheck {

using Point = hand::Vec3;
using hand::kLandmarks;
using hand::kWrist;
using hand::Landmarks;

inline Point normalized(Point a) {
    float l = length(a);
    return l > 0 ? a * (1 / l) : Point{};
}

enum class Finger { Thumb, Index, Middle, Ring, Pinky };
constexpr int kFingers = 5;
// The four points of a finger, base to tip (for the thumb: its root by the wrist, then its
// two knuckles and the tip).
constexpr int fingerPoint(Finger f, int joint) { return hand::landmarkIndex(int(f), joint); }
constexpr int tip(Finger f) { return fingerPoint(f, 3); }

// Every coordinate a number (a network's output is not trusted to be).
inline bool finite(const Landmarks& hand) {
    for (const Point& p : hand)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

// Mirrors a hand across its own x (a left hand becomes a right hand).
inline Landmarks mirrored(Landmarks hand) {
    for (Point& p : hand) p.x = -p.x;
    return hand;
}

}  // namespace signcheck
