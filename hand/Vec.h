// Small 3D vector and rotation types for the hand model: millimetres and radians inside, degrees
// only where a person reads or writes them (the pose table).
#pragma once
#include <algorithm>
#include <cmath>
#include <numbers>

namespace hand {

constexpr float kPi = std::numbers::pi_v<float>;
inline float radians(float deg) { return deg * kPi / 180.0f; }
inline float degrees(float rad) { return rad * 180.0f / kPi; }
inline float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
inline float smoothstep(float a, float b, float x) {
    float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, Vec3 a) { return a * s; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(Vec3 a) { return a * (1.0f / std::max(1e-12f, length(a))); }
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// A rotation as a 3 x 3 matrix with the images of the x, y and z axes as its columns.
struct Mat3 {
    Vec3 cx{1, 0, 0}, cy{0, 1, 0}, cz{0, 0, 1};
    Vec3 operator*(Vec3 v) const { return cx * v.x + cy * v.y + cz * v.z; }
    Mat3 operator*(const Mat3& o) const { return {*this * o.cx, *this * o.cy, *this * o.cz}; }
    Mat3 transposed() const { return {{cx.x, cy.x, cz.x}, {cx.y, cy.y, cz.y}, {cx.z, cy.z, cz.z}}; }
};

// Rotation by an angle (radians) about a unit axis.
inline Mat3 rotation(Vec3 axis, float angle) {
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    Vec3 a = axis;
    return {{t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y},
            {t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x},
            {t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c}};
}

// A rigid motion: rotate, then translate.
struct Rigid {
    Mat3 r;
    Vec3 t;
    Vec3 operator*(Vec3 p) const { return r * p + t; }
    Rigid operator*(const Rigid& o) const { return {r * o.r, r * o.t + t}; }
};

// Unit quaternion, for blending orientations.
struct Quat {
    float w = 1, x = 0, y = 0, z = 0;
};
Quat toQuat(const Mat3& m);
Mat3 toMat3(Quat q);
Quat slerp(Quat a, Quat b, float t);

}  // namespace hand
