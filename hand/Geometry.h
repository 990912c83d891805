// Distances between segments and from points to capsules: what contacts, collisions and the
// hand's surface are measured with.
#pragma once
#include "hand/Skeleton.h"

namespace hand {

struct SegmentPair {
    float s, t;  // parameters along the first and second segment, 0..1
    Vec3 p, q;   // the closest points
    float distance;
};

// The closest points of segments p0..p1 and q0..q1 (either may be a single point).
inline SegmentPair closestOnSegments(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
    Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    float s = 0, t = 0;
    const float eps = 1e-9f;
    if (a <= eps && e <= eps) {
        s = t = 0;
    } else if (a <= eps) {
        t = clamp01(f / e);
    } else {
        float c = dot(d1, r);
        if (e <= eps) {
            s = clamp01(-c / a);
        } else {
            float b = dot(d1, d2), denom = a * e - b * b;
            s = denom > eps ? clamp01((b * f - c * e) / denom) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = clamp01(-c / a);
            } else if (t > 1) {
                t = 1;
                s = clamp01((b - c) / a);
            }
        }
    }
    SegmentPair out;
    out.s = s;
    out.t = t;
    out.p = p0 + d1 * s;
    out.q = q0 + d2 * t;
    out.distance = length(out.p - out.q);
    return out;
}

// Signed distance from p to a tapered capsule's surface, and the parameter of the nearest axis
// point. The taper is slight, so measuring the radius at the nearest axis point is close enough.
inline float capsuleDistance(const Capsule& c, Vec3 p, float* along = nullptr) {
    Vec3 ab = c.b - c.a, ap = p - c.a;
    float ll = dot(ab, ab);
    float t = ll > 0 ? clamp01(dot(ap, ab) / ll) : 0;
    if (along) *along = t;
    return length(ap - ab * t) - (c.ra + (c.rb - c.ra) * t);
}

// Polynomial smooth minimum: the union of two surfaces with a fillet of width k.
inline float smoothMin(float a, float b, float k) {
    // Apart by more than k the fillet is nil; returning early also keeps a far-off operand (an
    // unused capsule's huge distance) from swamping the other in float arithmetic.
    float diff = b - a;
    if (diff >= k) return a;
    if (diff <= -k) return b;
    float h = 0.5f + 0.5f * diff / k;
    return b - diff * h - k * h * (1 - h);
}

}  // namespace hand
