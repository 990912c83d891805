// Finding and following a hand: the crop regions, and the networks on frames made from the
// app's own sign pictures.
#include <gtest/gtest.h>

#include <cmath>

#include "signcheck/HandTracker.h"
#include "signcheck/Reference.h"
#include "signcheck/Regions.h"
#include "tests/signcheck/Alignment.h"
#include "tests/signcheck/Pictures.h"

namespace signcheck {
namespace {

constexpr float kPi = 3.14159265f;

// A flat open hand in picture pixels, pointing up, then turned by `turn` about `centre`.
Landmarks openHand(float turn, Point centre) {
    Landmarks p;
    // A palm as long as the fingers, the middle finger over the wrist, the thumb out to the side.
    p[0] = {0, 80, 0};
    for (int j = 0; j < 4; ++j) p[1 + j] = {20.f + 12 * j, 65.f - 15 * j, 0};
    for (int f = 1; f < 5; ++f)
        for (int j = 0; j < 4; ++j) p[1 + 4 * f + j] = {-15.f + 15 * (f - 1), -22.f * j, 0};
    float c = std::cos(turn), s = std::sin(turn);
    for (Point& q : p) q = {centre.x + c * q.x - s * q.y, centre.y + s * q.x + c * q.y, 0};
    return p;
}

TEST(Regions, TurnWithTheHandAndCoverIt) {
    for (float turn : {0.f, kPi / 2, -kPi / 3, 3.0f}) {
        Landmarks hand = openHand(turn, {300, 200, 0});
        Region r = regionFromLandmarks(hand);
        float diff = std::remainder(r.rotation - turn, 2 * kPi);
        EXPECT_NEAR(diff, 0, 0.05) << turn;
        // Every point lies inside the crop.
        float c = std::cos(r.rotation), s = std::sin(r.rotation);
        for (const Point& q : hand) {
            float u = c * (q.x - r.cx) + s * (q.y - r.cy), v = -s * (q.x - r.cx) + c * (q.y - r.cy);
            EXPECT_LT(std::max(std::abs(u), std::abs(v)), r.size / 2) << turn;
        }
        // And the crop maps back onto the picture: its centre is the region's centre.
        float x, y;
        cropToImage(r, 224, 112, 112, x, y);
        EXPECT_NEAR(x, r.cx, 1e-3);
        EXPECT_NEAR(y, r.cy, 1e-3);
    }
    // From a palm: the crop reaches past the palm toward the fingers.
    Region p = regionFromPalm({100, 200, 0}, {100, 150, 0}, 60, 60, 100, 180);
    EXPECT_NEAR(p.rotation, 0, 1e-4);
    EXPECT_LT(p.cy, 180);
    EXPECT_NEAR(p.size, 60 * 2.6, 1e-3);
}

class Tracker : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        tracker = HandTracker::open(std::string(QUINDLE_ASSETS_DIR) + "/handmodel", error).release();
        ASSERT_NE(tracker, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete tracker;
        tracker = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(tracker, nullptr);
        tracker->reset();
        tracker->setGuide(std::nullopt);
    }
    static HandTracker* tracker;
};
HandTracker* Tracker::tracker = nullptr;

// The box the sign picture covers in a 640 x 480 frame of the default scene.
bool insideSign(const Point& p, const test::Scene& s = {}) {
    float side = s.handShare * 480, cx = s.cx * 640, cy = s.cy * 480;
    return std::abs(p.x - cx) < side / 2 && std::abs(p.y - cy) < side / 2;
}

TEST_F(Tracker, FindsThePalmThenFollowsTheHand) {
    auto f = test::signFrame("5", 640, 480);
    ASSERT_FALSE(f.rgb.empty());
    auto first = tracker->track(f.rgb.data(), f.w, f.h);
    ASSERT_TRUE(first);
    EXPECT_GT(first->palmScore, 0.5f);
    EXPECT_GT(first->presence, 0.9f);
    for (const Point& p : first->image) EXPECT_TRUE(insideSign(p)) << p.x << "," << p.y;
    // 5 is an open hand, fingers up: every fingertip above the wrist, the thumb's tip on the
    // picture's right of the pinky's (a right hand, palm to the camera).
    for (Finger fi : {Finger::Index, Finger::Middle, Finger::Ring, Finger::Pinky})
        EXPECT_LT(first->image[tip(fi)].y, first->image[kWrist].y - 60);
    EXPECT_GT(first->image[tip(Finger::Thumb)].x, first->image[tip(Finger::Pinky)].x + 40);
    // In the signer's frame the same: up is +y, the thumb toward +x.
    EXPECT_GT(first->world[tip(Finger::Middle)].y, first->world[kWrist].y + 60);
    EXPECT_GT(first->world[tip(Finger::Thumb)].x, first->world[tip(Finger::Pinky)].x + 40);
    ASSERT_TRUE(tracker->tracked());

    // The next frame, with the hand moved a little, is followed without the palm detector.
    test::Scene moved;
    moved.cx = 0.53f;
    auto g = test::signFrame("5", 640, 480, moved);
    auto second = tracker->track(g.rgb.data(), g.w, g.h);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->palmScore, 0.f);
    EXPECT_NEAR(second->image[kWrist].x - first->image[kWrist].x, 0.03f * 640, 8);
}

TEST_F(Tracker, AnEmptyRoomHasNoHandAndStopsTracking) {
    auto f = test::signFrame("5", 640, 480);
    ASSERT_TRUE(tracker->track(f.rgb.data(), f.w, f.h));
    test::Scene none;
    none.handShare = 0;
    auto empty = test::signFrame("5", 640, 480, none);
    EXPECT_FALSE(tracker->track(empty.rgb.data(), empty.w, empty.h));
    EXPECT_FALSE(tracker->tracked());
}

TEST_F(Tracker, TheGuideFindsWhatThePalmDetectorMisses) {
    // The drawn C, D and I are among the pictures the palm detector passes over.
    for (const char* item : {"c", "d", "i"}) {
        tracker->reset();
        tracker->setGuide(Region{0.5f * 640, 0.55f * 480, 0.45f * 480, 0});
        auto f = test::signFrame(item, 640, 480);
        auto hand = tracker->track(f.rgb.data(), f.w, f.h);
        ASSERT_TRUE(hand) << item;
        EXPECT_EQ(hand->palmScore, 0.f) << item;
        EXPECT_GT(hand->presence, 0.5f) << item;
        for (const Point& p : hand->image) EXPECT_TRUE(insideSign(p)) << item;
    }
}

TEST_F(Tracker, AStillHandIsReadTheSameFrameAfterFrame) {
    // The crop stays put while the hand does: the same picture gives the same points (a crop
    // shifting by a pixel or two each frame made the drawn I's little finger wander by 30 px).
    tracker->setGuide(Region{0.5f * 640, 0.55f * 480, 0.45f * 480 * 1.1f, 0});
    auto f = test::signFrame("i", 640, 480);
    std::optional<Hand> last;
    for (int i = 0; i < 6; ++i) {
        auto hand = tracker->track(f.rgb.data(), f.w, f.h);
        ASSERT_TRUE(hand) << i;
        if (i >= 3)
            for (int k = 0; k < kLandmarks; ++k) {
                EXPECT_EQ(hand->image[k].x, last->image[k].x) << i << " " << k;
                EXPECT_EQ(hand->image[k].y, last->image[k].y) << i << " " << k;
            }
        last = hand;
    }
}

TEST_F(Tracker, AHandLargerOrSmallerThanTheGuideIsReadWholeFromItsFirstFrame) {
    // Learners hold the hand nearer or further than the guide asks; a crop of the guide's size
    // cuts a near hand's fingers off (and the network then reads the part it sees as a hand).
    for (float share : {0.3f, 0.7f, 0.85f})
        for (const char* item : {"b", "5", "l", "u"}) {
            tracker->reset();
            tracker->setGuide(Region{0.5f * 640, 0.55f * 480, 0.45f * 480, 0});
            test::Scene scene;
            scene.handShare = share;
            auto f = test::signFrame(item, 640, 480, scene);
            auto hand = tracker->track(f.rgb.data(), f.w, f.h);
            ASSERT_TRUE(hand) << item << " at " << share;
            auto errors = test::alignedErrors2d(signerFrame(hand->image), *referenceLandmarks(item));
            float mean = 0;
            for (float e : errors) mean += e / kLandmarks;
            EXPECT_LT(mean, test::kMeanToleranceMm) << item << " at " << share;
        }
}

TEST_F(Tracker, PicturesGiveTheLibrarysLandmarksWithinTheTolerance) {
    // Signs the network reads well: flat hands, open ones, fists, one to three fingers up, rings.
    for (const char* item : {"b", "4", "5", "c", "o", "e", "l", "k", "u", "v", "3", "w", "9", "10"}) {
        tracker->reset();
        tracker->setGuide(Region{0.5f * 640, 0.55f * 480, 0.45f * 480 * 1.1f, 0});
        auto f = test::signFrame(item, 640, 480);
        auto hand = tracker->track(f.rgb.data(), f.w, f.h);
        ASSERT_TRUE(hand) << item;
        auto errors = test::alignedErrors2d(signerFrame(hand->image), *referenceLandmarks(item));
        float mean = 0;
        for (int i = 0; i < kLandmarks; ++i) {
            mean += errors[i] / kLandmarks;
            EXPECT_LT(errors[i], test::kPointToleranceMm) << item << " landmark " << i;
        }
        EXPECT_LT(mean, test::kMeanToleranceMm) << item;
    }
    // The alignment itself: a copy moved, turned in the picture and scaled is off by nothing.
    Landmarks ref = *referenceLandmarks("5"), copy;
    for (int i = 0; i < kLandmarks; ++i) copy[i] = Point{ref[i].y, -ref[i].x, 3 * ref[i].z} * 0.5f + Point{40, 9, 0};
    for (float e : test::alignedErrors2d(copy, ref)) EXPECT_LT(e, 1e-3f);
    for (int i = 0; i < kLandmarks; ++i) copy[i] = Point{ref[i].z, ref[i].y, -ref[i].x} * 2.f + Point{1, 2, 3};
    for (float e : test::alignedErrors3d(copy, ref)) EXPECT_LT(e, 1e-2f);
}

TEST(TrackerFiles, AMissingModelIsAClearError) {
    std::string error;
    EXPECT_EQ(HandTracker::open("/nonexistent/handmodel", error), nullptr);
    EXPECT_NE(error.find("hand_landmark.onnx"), std::string::npos) << error;
}

}  // namespace
}  // namespace signcheck
