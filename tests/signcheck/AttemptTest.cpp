// An attempt at a sign as the screen makes one from camera results: a hand in a bad place is
// told where to go before anything about its shape, and a left-handed learner's hand is judged
// exactly as its mirror image is for a right-handed one.
#include <gtest/gtest.h>

#include <algorithm>

#include "signcheck/Attempt.h"
#include "signcheck/Reference.h"

namespace signcheck {
namespace {

constexpr int kW = 640, kH = 480;

// The hand library's sign as a camera would give it: its points in pixels of a kW x kH frame,
// the palm `palm` pixels long, the wrist at (x, y); the metric points in millimetres.
Hand seen(const std::string& sign, float palm, float x, float y) {
    Landmarks ref = *referenceLandmarks(sign);
    float k = palm / length(ref[fingerPoint(Finger::Middle, 0)] - ref[kWrist]);
    Hand h;
    h.presence = 1;
    h.frameW = kW, h.frameH = kH;
    h.world = ref;
    for (int i = 0; i < kLandmarks; ++i)
        h.image[i] = {x + k * (ref[i].x - ref[kWrist].x), y - k * (ref[i].y - ref[kWrist].y), -k * ref[i].z};
    return h;
}

TEST(Attempt, AHandInABadPlaceIsToldWhereToGoAndNothingElse) {
    using K = Correction::Kind;
    struct Case {
        const char* what;
        float palm, x, y;
        std::vector<K> told;  // empty: judged as it is, and right; else one of these
    };
    for (const Case& c : {Case{"in the guide", 90, 320, 380, {}},
                          // A fist this near fills the frame; an open hand's fingers leave it.
                          {"held close to the camera", 250, 320, 478, {K::MoveBack, K::WholeHand}},
                          {"fingers past the top edge", 120, 320, 110, {K::WholeHand}},
                          {"half out to the right", 90, 620, 380, {K::WholeHand}},
                          {"far away, small", 24, 320, 300, {K::MoveCloser}}}) {
        for (const char* sign : {"b", "a", "v"}) {
            Attempt attempt(sign);
            Attempt::State s;
            for (double ms = 0; ms <= 1000; ms += 100) s = attempt.update(ms, seen(sign, c.palm, c.x, c.y));
            if (c.told.empty()) {
                EXPECT_TRUE(s.accepted) << sign << " " << c.what;
                continue;
            }
            EXPECT_FALSE(s.accepted) << sign << " " << c.what;
            ASSERT_EQ(s.corrections.size(), 1u) << sign << " " << c.what;
            EXPECT_NE(std::find(c.told.begin(), c.told.end(), s.corrections[0].kind), c.told.end())
                << sign << " " << c.what << ": " << englishText(s.corrections[0]);
        }
    }
    // The app's own B held close: told to move back, not to fix a finger.
    Attempt b("b");
    Attempt::State s;
    for (double ms = 0; ms <= 1000; ms += 100) s = b.update(ms, seen("b", 230, 320, 470));
    ASSERT_FALSE(s.corrections.empty());
    EXPECT_EQ(s.corrections[0].kind, K::WholeHand);
}

TEST(Attempt, ALeftHandIsJudgedAsItsMirrorImageIsForARightHand) {
    for (const std::string& sign : referenceSigns()) {
        for (const std::string& shown : {sign, std::string("s"), std::string("v")}) {
            Hand right = seen(shown, 90, 320, 380);
            Hand left = right;
            left.world = mirrored(right.world);
            for (Point& p : left.image) p.x = float(kW) - p.x;  // the picture mirrored
            Attempt asRight(sign, false), asLeft(sign, true);
            for (double ms = 0; ms <= 900; ms += 100) {
                Attempt::State r = asRight.update(ms, right), l = asLeft.update(ms, left);
                EXPECT_EQ(r.right, l.right) << sign << " shown " << shown << " at " << ms;
                EXPECT_EQ(r.accepted, l.accepted) << sign << " shown " << shown;
                EXPECT_EQ(r.corrections, l.corrections) << sign << " shown " << shown;
            }
        }
    }
}

}  // namespace
}  // namespace signcheck
