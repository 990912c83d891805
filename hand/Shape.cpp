// The blends: how much each joint of the skin is filleted, in millimetres.
#include "hand/Shape.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hand/Geometry.h"

namespace hand {
namespace {

// Capsule order: the palm's masses, the thumb's metacarpal, the forearm (measured apart, it is
// elliptical), then per chain its phalanges: the thumb's two, then three for each finger.
constexpr int kPalmMasses = Skeleton::kPalmMasses;
constexpr int kThumbMeta = kPalmMasses, kForearm = kPalmMasses + 1, kThumbPhalanx = kPalmMasses + 2;
constexpr int firstPhalanx(int chain) {
    return chain == kThumb ? kThumbPhalanx : kThumbPhalanx + 2 + 3 * (chain - kIndex);
}
constexpr int phalanxCount(int chain) { return chain == kThumb ? 2 : 3; }

constexpr float kPalmBlend = 9;      // the palm's masses into one body
constexpr float kThenarBlend = 11;   // the ball of the thumb
constexpr float kWristBlend = 16;    // palm into forearm
constexpr float kKnuckleBlend = 5;   // a finger's base into the palm
constexpr float kJointBlend = 1.5f;  // a finger's bones into each other
// The forearm: from just inside the wrist toward the elbow, its section's half widths across
// (thumb side to little finger) and through (palm to back) at the wrist, widening along it.
constexpr float kForearmStart = -6, kForearmLength = 95;
constexpr float kWristHalfWidth = 24, kWristHalfDepth = 18.5f, kForearmWidening = 0.06f;

constexpr float kFar = 1e9f;

}  // namespace

HandShape::HandShape(const Skeleton& s) {
    for (int i = 0; i < kPalmMasses; ++i) caps_[i] = s.palm[size_t(i)];
    caps_[kThumbMeta] = s.bones[kThumb][0];
    forearmAxis_ = normalize(s.forearmAxis);
    forearmX_ = s.forearmFrame.cx;
    forearmZ_ = normalize(cross(forearmX_, forearmAxis_ * -1.0f));
    const float widest = kWristHalfWidth + kForearmWidening * kForearmLength;
    caps_[kForearm] = {forearmAxis_ * kForearmStart, forearmAxis_ * kForearmLength, widest, widest};
    for (int c = 0; c < kChains; ++c)
        for (int k = 0; k < phalanxCount(c); ++k)
            caps_[firstPhalanx(c) + k] = s.bones[size_t(c)][size_t(c == kThumb ? k + 1 : k)];
    for (int i = 0; i < kCapsules; ++i) {
        const Capsule& c = caps_[i];
        Vec3 ab = c.b - c.a;
        float ll = dot(ab, ab);
        prep_[i] = {c.a, ab, ll > 0 ? 1 / ll : 0, c.ra, c.rb - c.ra};
        float r = std::max(c.ra, c.rb);
        lo_[i] = {std::min(c.a.x, c.b.x) - r, std::min(c.a.y, c.b.y) - r, std::min(c.a.z, c.b.z) - r};
        hi_[i] = {std::max(c.a.x, c.b.x) + r, std::max(c.a.y, c.b.y) + r, std::max(c.a.z, c.b.z) + r};
    }
    for (int i = 0; i < kLanes; ++i) {
        const Prepared q = i < kCapsules ? prep_[i] : Prepared{{kFar, kFar, kFar}, {}, 0, 0, 0};
        ax_[i] = q.a.x, ay_[i] = q.a.y, az_[i] = q.a.z;
        bx_[i] = q.ab.x, by_[i] = q.ab.y, bz_[i] = q.ab.z;
        inv_[i] = q.invLength2, ra_[i] = q.ra, dr_[i] = q.dr;
    }
}

void HandShape::capsuleDistances(Vec3 p, float* out) const {
#if defined(__SSE2__)
    // Four capsules at a time. maxps(v, 0) and minps(u, 1) are clamp01's std::max and std::min
    // to the bit (NaN and signed zeros included), and the square root is rounded alike.
    const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
    for (int i = 0; i < kLanes; i += 4) {
        const __m128 bx = _mm_load_ps(bx_ + i), by = _mm_load_ps(by_ + i), bz = _mm_load_ps(bz_ + i);
        const __m128 apx = _mm_sub_ps(px, _mm_load_ps(ax_ + i)), apy = _mm_sub_ps(py, _mm_load_ps(ay_ + i)),
                     apz = _mm_sub_ps(pz, _mm_load_ps(az_ + i));
        const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(apx, bx), _mm_mul_ps(apy, by)), _mm_mul_ps(apz, bz));
        const __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(along, _mm_load_ps(inv_ + i)), zero), one);
        const __m128 dx = _mm_sub_ps(apx, _mm_mul_ps(bx, t)), dy = _mm_sub_ps(apy, _mm_mul_ps(by, t)),
                     dz = _mm_sub_ps(apz, _mm_mul_ps(bz, t));
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 r = _mm_add_ps(_mm_load_ps(ra_ + i), _mm_mul_ps(_mm_load_ps(dr_ + i), t));
        _mm_store_ps(out + i, _mm_sub_ps(_mm_sqrt_ps(d2), r));
    }
#else
    for (int i = 0; i < kLanes; ++i) out[i] = prep_[std::min(i, kCapsules - 1)].distance(p);
#endif
}

float HandShape::forearm(Vec3 p) const {
    // An elliptical cylinder, widening a little toward the elbow: squeezing the wide axis onto the
    // narrow one keeps the gradient along the ellipse's true normal and never overstates a distance.
    float axial = dot(p, forearmAxis_);
    float grow = kForearmWidening * std::min(kForearmLength, std::max(0.0f, axial));
    float halfWidth = kWristHalfWidth + grow, halfDepth = kWristHalfDepth + grow * 0.6f;
    Vec3 q = p - forearmAxis_ * axial;
    float x = dot(q, forearmX_) * (halfDepth / halfWidth), z = dot(q, forearmZ_);
    float radial = std::sqrt(x * x + z * z) - halfDepth;
    const float mid = (kForearmStart + kForearmLength) / 2, half = (kForearmLength - kForearmStart) / 2;
    float beyond = std::fabs(axial - mid) - half;
    float outside =
        std::sqrt(std::max(radial, 0.0f) * std::max(radial, 0.0f) + std::max(beyond, 0.0f) * std::max(beyond, 0.0f));
    return outside + std::min(std::max(radial, beyond), 0.0f);
}

float HandShape::palmField(Vec3 p, CapsuleMask mask, const float* caps) const {
    float palm = kFar;
    for (CapsuleMask m = mask & ((1u << kPalmMasses) - 1); m; m &= m - 1)
        palm = smoothMin(palm, caps[__builtin_ctz(m)], kPalmBlend);
    if ((mask >> kThumbMeta) & 1u) palm = smoothMin(palm, caps[kThumbMeta], kThenarBlend);
    if ((mask >> kForearm) & 1u) palm = smoothMin(palm, forearm(p), kWristBlend);
    return palm;
}

float HandShape::distance(Vec3 p, CapsuleMask mask) const {
    alignas(32) float caps[kLanes];
    capsuleDistances(p, caps);
    const float palm = palmField(p, mask, caps);
    float skin = palm;
    for (int c = 0; c < kChains; ++c) {
        const int first = firstPhalanx(c), count = phalanxCount(c);
        if (!((mask >> first) & ((1u << count) - 1))) continue;
        auto cap = [&](int i) { return (mask >> i) & 1u ? caps[i] : kFar; };
        float base = cap(first);
        float chain = base;
        for (int k = 1; k < count; ++k) chain = smoothMin(chain, cap(first + k), kJointBlend);
        // Each finger's base blends with the palm on its own, so neighbouring fingers stay apart.
        float knuckle = smoothMin(palm, base, c == kThumb ? kJointBlend * 2 : kKnuckleBlend);
        skin = std::min(skin, std::min(knuckle, chain));
    }
    return skin;
}

Vec3 HandShape::normal(Vec3 p, CapsuleMask mask) const {
    const float e = 0.25f;
    // Four samples on a tetrahedron: as good as six for a smooth field, and cheaper.
    const Vec3 k0 = {1, -1, -1}, k1 = {-1, -1, 1}, k2 = {-1, 1, -1}, k3 = {1, 1, 1};
    Vec3 g = k0 * distance(p + k0 * e, mask) + k1 * distance(p + k1 * e, mask) + k2 * distance(p + k2 * e, mask) +
             k3 * distance(p + k3 * e, mask);
    return normalize(g);
}

std::array<float, 5> HandShape::chainDistances(Vec3 p, CapsuleMask mask) const {
    alignas(32) float caps[kLanes];
    capsuleDistances(p, caps);
    return chainDistances(caps, mask);
}

std::array<float, 5> HandShape::chainDistances(const float* caps, CapsuleMask mask) const {
    std::array<float, 5> out;
    for (int c = 0; c < kChains; ++c) {
        float d = kFar;
        for (int k = 0; k < phalanxCount(c); ++k) {
            int i = firstPhalanx(c) + k;
            if ((mask >> i) & 1u) d = std::min(d, caps[i]);
        }
        out[size_t(c)] = d;
    }
    return out;
}

Part HandShape::part(Vec3 p, CapsuleMask mask) const {
    alignas(32) float caps[kLanes];
    capsuleDistances(p, caps);
    float best = kFar;
    Part part = kPartPalm;
    for (int i = 0; i <= kThumbMeta; ++i)
        if ((mask >> i) & 1u) best = std::min(best, caps[i]);
    if ((mask >> kForearm) & 1u) {
        float d = forearm(p);
        if (d < best) {
            best = d;
            part = kPartArm;
        }
    }
    auto chains = chainDistances(caps, mask);
    for (int c = 0; c < kChains; ++c)
        if (chains[size_t(c)] < best) {
            best = chains[size_t(c)];
            part = Part(c);
        }
    return part;
}

HandShape::CapsuleMask HandShape::near(Vec3 lo, Vec3 hi) const {
    // A capsule far from the skin still matters if it is within a fillet's width of another
    // value it is blended with: the palm's masses blend among themselves before the wrist's wide
    // fillet, so their reach adds up; a phalanx is blended once, at most as wide as the wrist.
    const float palmReach = kWristBlend + kThenarBlend + 1, phalanxReach = kWristBlend + 1;
    CapsuleMask m = 0;
    for (int i = 0; i < kCapsules; ++i) {
        const float margin = i < kThumbPhalanx ? palmReach : phalanxReach;
        if (lo_[i].x - margin > hi.x || hi_[i].x + margin < lo.x || lo_[i].y - margin > hi.y ||
            hi_[i].y + margin < lo.y || lo_[i].z - margin > hi.z || hi_[i].z + margin < lo.z)
            continue;
        m |= 1u << i;
    }
    return m;
}

void HandShape::bounds(Vec3& lo, Vec3& hi) const {
    lo = lo_[0];
    hi = hi_[0];
    for (int i = 1; i < kCapsules; ++i) {
        lo = {std::min(lo.x, lo_[i].x), std::min(lo.y, lo_[i].y), std::min(lo.z, lo_[i].z)};
        hi = {std::max(hi.x, hi_[i].x), std::max(hi.y, hi_[i].y), std::max(hi.z, hi_[i].z)};
    }
}

}  // namespace hand
