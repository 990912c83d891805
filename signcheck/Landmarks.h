// The 21 points of a hand, as the hand library and the hand tracker both give them: wrist 0;
// thumb 1-4; index 5-8; middle 9-12; ring 13-16; pinky 17-20, each finger base to tip.
#pragma once
#include <array>
#include <cmath>

namespace signcheck {

struct Point {
    float x = 0, y = 0, z = 0;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point operator*(Point a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float dot(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point cross(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Point a) { return std::sqrt(dot(a, a)); }
inline Point normalized(Point a) {
    float l = length(a);
    return l > 0 ? a * (1 / l) : Point{};
}

constexpr int kLandmarks = 21;
using Landmarks = std::array<Point, kLandmarks>;

enum class Finger { Thumb, Index, Middle, Ring, Pinky };
constexpr int kFingers = 5;
constexpr int kWrist = 0;
// The four points of a finger, base to tip (for the thumb: its root by the wrist, then its
// two knuckles and the tip).
constexpr int fingerPoint(Finger f, int joint) { return 1 + 4 * int(f) + joint; }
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
