// The movements as the landmarks trace them: J down then hooking toward the viewer's right, Z
// drawn as the signer sees it (so mirrored for the viewer), 10 twisting to and fro; and the
// left hand as the right hand's mirror image throughout.
#include <gtest/gtest.h>

#include <algorithm>

#include "hand/Landmarks.h"

namespace {

using namespace hand;

std::vector<Vec3> track(const char* sign, size_t landmark, int frames = 60) {
    std::vector<Vec3> out;
    for (const Landmarks& l : motionPath(*signs().find(sign), frames)) out.push_back(l[landmark]);
    return out;
}

TEST(Motion, StillSignsHaveOneFrame) {
    const Pose& b = *signs().find("b");
    EXPECT_EQ(loopSeconds(b.motion), 0.0f);
    auto path = motionPath(b, 30);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_LT(length(path[0][8] - landmarks(b)[8]), 1e-4f);
    EXPECT_TRUE(motionTrail(b).points.empty());
}

TEST(Motion, JGoesDownThenHooksTowardTheViewersRight) {
    auto tip = track("j", 20);
    ASSERT_EQ(tip.size(), 60u);
    EXPECT_LT(length(tip[0] - landmarks(*signs().find("j"))[20]), 1e-3f) << "the loop starts at the still pose";
    auto lowest = std::min_element(tip.begin(), tip.end(), [](Vec3 a, Vec3 b) { return a.y < b.y; });
    EXPECT_LT(lowest->y, tip[0].y - 30);
    // Down first: while it falls its first 20 mm, the tip barely moves sideways.
    for (const Vec3& p : tip) {
        if (p.y < tip[0].y - 20) break;
        EXPECT_LT(std::fabs(p.x - tip[0].x), 5.0f);
    }
    auto right = std::max_element(tip.begin(), tip.end(), [](Vec3 a, Vec3 b) { return a.x < b.x; });
    EXPECT_GT(right->x, tip[0].x + 10) << "the hook goes toward the signer's left";
    // And the wrist turns: the palm, facing the viewer, ends facing the viewer's right.
    Mat3 turn = motionAt(*signs().find("j"), 1).r;
    EXPECT_GT((turn * Vec3{0, 0, 1}).x, 0.7f);
}

TEST(Motion, ZIsDrawnAsTheSignerSeesIt) {
    auto tip = track("z", 8, 90);
    float top = tip[0].y;
    // Across to the viewer's left at the top, down the diagonal to the right, across again.
    float leftTop = tip[0].x, rightBottom = -1e9f, leftBottom = 1e9f;
    for (const Vec3& p : tip) {
        if (p.y > top - 5) leftTop = std::min(leftTop, p.x);
        if (p.y < top - 35) rightBottom = std::max(rightBottom, p.x), leftBottom = std::min(leftBottom, p.x);
    }
    EXPECT_LT(leftTop, tip[0].x - 35);
    EXPECT_GT(rightBottom, leftTop + 35);
    EXPECT_LT(leftBottom, rightBottom - 35);
}

TEST(Motion, TenTwistsBothWaysAboutTheWrist) {
    // The knuckles turn about the forearm's axis to either side of where they rest.
    const Pose& ten = *signs().find("10");
    const Vec3 axis = normalize(skeleton(ten).forearmAxis);
    auto across = [&](Vec3 p) { return normalize(p - axis * dot(p, axis)); };
    auto knuckles = track("10", 9), wrist = track("10", 0);
    const Vec3 rest = across(knuckles[0]);
    float lo = 0, hi = 0;
    for (const Vec3& p : knuckles) {
        Vec3 now = across(p);
        float turned = degrees(std::atan2(dot(cross(rest, now), axis), dot(rest, now)));
        lo = std::min(lo, turned), hi = std::max(hi, turned);
    }
    EXPECT_GT(hi, 10);
    EXPECT_LT(lo, -10);
    EXPECT_LT(hi - lo, 50) << "a small twist";
    for (const Vec3& w : wrist) EXPECT_LT(length(w), 1e-3f);
    EXPECT_TRUE(motionTrail(ten).bothWays);
}

TEST(Motion, LeftHandIsTheMirrorImage) {
    for (const char* sign : {"j", "z", "10", "f"}) {
        const Pose& p = *signs().find(sign);
        auto right = motionPath(p, 12), left = motionPath(p, 12, true);
        ASSERT_EQ(right.size(), left.size());
        for (size_t f = 0; f < right.size(); ++f)
            for (size_t k = 0; k < 21; ++k) {
                EXPECT_NEAR(left[f][k].x, -right[f][k].x, 1e-4f) << sign;
                EXPECT_NEAR(left[f][k].y, right[f][k].y, 1e-4f) << sign;
                EXPECT_NEAR(left[f][k].z, right[f][k].z, 1e-4f) << sign;
            }
    }
}

}  // namespace
