// The 21 points of a hand, one type for the hand model's landmarks and the points a tracker finds
// in a camera frame: wrist 0; thumb 1-4; index 5-8; middle 9-12; ring 13-16; pinky 17-20, each
// finger from its base joint to its tip.
#pragma once
#include <array>
#include <cassert>

#include "hand/Vec.h"

namespace hand {

constexpr int kLandmarks = 21;
using Landmarks = std::array<Vec3, kLandmarks>;
constexpr int kWrist = 0;

// The landmark of a finger's joint: finger 0 (the thumb) to 4 (the little finger), joint 0 (its
// base; for the thumb its root by the wrist) to 3 (its tip).
constexpr int landmarkIndex(int finger, int joint) {
    assert(finger >= 0 && finger < 5 && joint >= 0 && joint < 4 && "landmarkIndex: no such joint");
    return 1 + 4 * finger + joint;
}

}  // namespace hand
