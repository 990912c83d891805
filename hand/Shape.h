// The hand's skin as a signed distance field over its skeleton: capsules for the bones, the
// palm's masses blended into one rounded body with the ball of the thumb and the wrist, each
// finger's base blended into the knuckles; fingers never blend with each other, so fingers held
// together keep their own outlines.
#pragma once
#include <array>
#include <cstdint>

#include "hand/Skeleton.h"

namespace hand {

// What a point of the skin belongs to: the five chains, then the palm and the forearm.
enum Part : uint8_t { kPartThumb, kPartIndex, kPartMiddle, kPartRing, kPartPinky, kPartPalm, kPartArm };

class HandShape {
public:
    // The capsules of the field, in the order of the bits of a CapsuleMask.
    static constexpr int kCapsules = Skeleton::kPalmMasses + 16;
    using CapsuleMask = uint32_t;
    static constexpr CapsuleMask kAll = (1u << kCapsules) - 1;

    explicit HandShape(const Skeleton& skeleton);

    // Signed distance in millimetres (negative inside), from the capsules in `mask` only.
    float distance(Vec3 p, CapsuleMask mask = kAll) const;
    // The gradient direction (the outward normal) by central differences.
    Vec3 normal(Vec3 p, CapsuleMask mask = kAll) const;
    // Distances to each chain's own skin (thumb: its two phalanges) without any blending.
    std::array<float, 5> chainDistances(Vec3 p, CapsuleMask mask = kAll) const;
    Part part(Vec3 p, CapsuleMask mask = kAll) const;

    // The capsules that can change the field near the skin anywhere in the box lo..hi; the field
    // from these alone has the full field's sign wherever it is within a millimetre of zero.
    CapsuleMask near(Vec3 lo, Vec3 hi) const;
    // A box around everything.
    void bounds(Vec3& lo, Vec3& hi) const;
    // Distance along the forearm from the wrist (0 at the wrist, growing toward the elbow).
    float alongForearm(Vec3 p) const { return dot(p, forearmAxis_); }

private:
    // A capsule with what its distance needs worked out once.
    struct Prepared {
        Vec3 a, ab;
        float invLength2, ra, dr;
        float distance(Vec3 p) const {
            Vec3 ap = p - a;
            float t = clamp01(dot(ap, ab) * invLength2);
            Vec3 d = ap - ab * t;
            return std::sqrt(dot(d, d)) - (ra + dr * t);
        }
    };
    // Every capsule's distance from p at once, in lanes the compiler can run side by side: the
    // same arithmetic as Prepared::distance, capsule by capsule.
    static constexpr int kLanes = (kCapsules + 7) / 8 * 8;
    void capsuleDistances(Vec3 p, float* out) const;
    float forearm(Vec3 p) const;
    float palmField(Vec3 p, CapsuleMask mask, const float* caps) const;
    std::array<float, 5> chainDistances(const float* caps, CapsuleMask mask) const;
    Capsule caps_[kCapsules];
    Prepared prep_[kCapsules];
    Vec3 lo_[kCapsules], hi_[kCapsules];  // each capsule's box
    // prep_ by component, padded with capsules far off.
    alignas(32) float ax_[kLanes], ay_[kLanes], az_[kLanes], bx_[kLanes], by_[kLanes], bz_[kLanes];
    alignas(32) float inv_[kLanes], ra_[kLanes], dr_[kLanes];
    Vec3 forearmAxis_, forearmX_, forearmZ_;
};

}  // namespace hand
