// J and Z drawn in the air, 10's shake and the still signs, judged over time on the hand
// library's own movements: moved, scaled, slowed or hurried, turned a little and noisy, they are
// the sign; the still shapes, the other movement, half a movement or one drawn backwards are not.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "hand/Landmarks.h"
#include "signcheck/Attempt.h"
#include "signcheck/Movement.h"
#include "signcheck/Reference.h"
#include "signcheck/SignJudge.h"

namespace signcheck {
namespace {

struct Drawing {
    float scale = 1, roll = 0, pace = 1, noise = 0.5f;
    Point shift{};
    // The part of the loop shown (0..1 of its length), and backwards.
    float from = 0, to = 1;
    bool backwards = false;
};

// The sign's loop as a camera at 30 frames a second would see it (the still start, the movement,
// the still end), after `lead` seconds of its still starting shape.
std::vector<Track::Frame> drawnFrames(const std::string& sign, const Drawing& d, float lead = 0.5f, uint32_t seed = 1) {
    const hand::Pose& pose = *hand::signs().find(sign);
    float loop = std::max(hand::loopSeconds(pose.motion), 1.0f);
    int n = std::max(1, int(loop * d.pace * 30));
    std::vector<hand::Landmarks> path = hand::motionPath(pose, n);
    if (path.size() == 1) path.assign(size_t(n), path[0]);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0, d.noise);
    float c = std::cos(d.roll * 3.14159265f / 180), s = std::sin(d.roll * 3.14159265f / 180);
    std::vector<Track::Frame> t;
    double ms = 0;
    auto add = [&](const hand::Landmarks& h) {
        Landmarks l;
        for (int i = 0; i < kLandmarks; ++i) {
            Point p{c * h[i].x - s * h[i].y, s * h[i].x + c * h[i].y, h[i].z};
            l[i] = p * d.scale + d.shift + Point{noise(rng), noise(rng), noise(rng)};
        }
        t.push_back({ms, l});
        ms += 1000.0 / 30;
    };
    for (int i = 0; i < int(lead * 30); ++i) add(path.front());
    int first = int(d.from * float(n)), last = int(d.to * float(n));
    for (int i = first; i < last; ++i) add(path[size_t(d.backwards ? first + last - 1 - i : i)]);
    return t;
}

Track drawn(const std::string& sign, const Drawing& d, float lead = 0.5f, uint32_t seed = 1) {
    Track t;
    for (const Track::Frame& f : drawnFrames(sign, d, lead, seed)) t.add(f.ms, f.hand);
    return t;
}

TEST(Movement, TheLibrarysOwnMovementsPassHoweverTheyAreDrawn) {
    struct Case {
        const char* sign;
        Drawing d;
    };
    for (Case c : {Case{"j", {}},
                   {"j", {.scale = 0.5f, .pace = 2.2f, .shift = {300, -80, 40}}},
                   {"j", {.scale = 2.0f, .roll = 12, .pace = 0.7f, .noise = 1.5f}},
                   {"z", {}},
                   {"z", {.scale = 0.6f, .roll = -15, .pace = 1.8f, .noise = 1.0f, .shift = {-90, 20, 0}}},
                   {"z", {.scale = 1.7f, .pace = 0.6f}},
                   {"10", {}},
                   {"10", {.scale = 0.7f, .roll = 10, .pace = 1.6f, .noise = 1.0f}},
                   {"a", {}},
                   {"i", {.scale = 2, .noise = 1.5f}}}) {
        MovementVerdict v = judgeMovement(drawn(c.sign, c.d), c.sign);
        EXPECT_TRUE(v.right) << c.sign << " scale " << c.d.scale << " pace " << c.d.pace << ": distance " << v.distance;
    }
}

TEST(Movement, StillShapesOtherMovementsAndHalfMovementsAreRefused) {
    using K = Correction::Kind;
    struct Case {
        const char* offered;
        const char* target;
        Drawing d;
        K correction;
    };
    for (Case c : {Case{"i", "j", {}, K::DrawJ},
                   {"1", "z", {}, K::DrawZ},
                   {"a", "10", {}, K::Shake},
                   {"z", "j", {}, K::DrawJ},
                   {"j", "z", {}, K::DrawZ},
                   {"z", "z", {.to = 0.55f}, K::DrawZ},  // the first two strokes only
                   {"z", "z", {.backwards = true}, K::DrawZ},
                   {"j", "j", {.to = 0.45f}, K::DrawJ},  // straight down, no hook
                   {"j", "j", {.backwards = true}, K::DrawJ},
                   {"j", "i", {.to = 0.6f}, K::HoldStill},
                   {"z", "1", {.to = 0.6f}, K::HoldStill},
                   {"10", "a", {.to = 0.6f}, K::HoldStill}}) {
        MovementVerdict v = judgeMovement(drawn(c.offered, c.d), c.target);
        EXPECT_FALSE(v.right) << c.offered << " for " << c.target << ": distance " << v.distance;
        ASSERT_TRUE(v.correction) << c.offered << " for " << c.target;
        EXPECT_EQ(v.correction->kind, c.correction) << c.offered << " for " << c.target;
    }
    // A Z seen in a mirror (a left hand not mirrored back) is not the Z.
    Track t = drawn("z", {});
    Track mirror;
    for (const Track::Frame& f : t.frames()) mirror.add(f.ms, mirrored(f.hand));
    EXPECT_FALSE(judgeMovement(mirror, "z").right);
}

TEST(Movement, TheMatchedStretchStartsWhereTheTipSetsOff) {
    // A second of the still I, then the J: the J's starting shape is the frame it starts from.
    Track t = drawn("j", {}, 1.0f);
    MovementVerdict v = judgeMovement(t, "j");
    ASSERT_TRUE(v.right);
    EXPECT_GE(v.start, 30);       // not in the still lead
    EXPECT_LE(v.start, 30 + 18);  // the loop's own still start is 0.3 s, then it eases off
    EXPECT_EQ(movingTip("j"), 20);
    EXPECT_EQ(movingTip("z"), 8);
    EXPECT_EQ(movingTip("b"), -1);
    EXPECT_FALSE(judgeMovement(t, "not a sign").right);
}

TEST(Movement, TheTrackKeepsTheLastSecondsInOrder) {
    Track t;
    Landmarks h{};
    for (int i = 0; i <= 200; ++i) t.add(i * 33.0, h);
    EXPECT_LE(t.frames().back().ms - t.frames().front().ms, Track::kKeepMs);
    EXPECT_GT(t.frames().size(), 100u);
    t.add(10, h);  // time went back: a new track
    EXPECT_EQ(t.frames().size(), 1u);
    // What is not a number is left out, and never holds the old frames in.
    Landmarks broken = h;
    broken[7].y = std::nanf("");
    t.add(20, broken);
    t.add(std::nan(""), h);
    EXPECT_EQ(t.frames().size(), 1u);
    EXPECT_FALSE(judgeMovement(Track{}, "j").right);
    EXPECT_TRUE(judgeMovement(Track{}, "b").right);
}

// The tracker's view of a hand in the signer's frame (millimetres): its picture points at two
// pixels a millimetre, its metric points as they are.
Hand seenHand(const Landmarks& mm) {
    Hand h;
    h.world = mm;
    for (int i = 0; i < kLandmarks; ++i) h.image[i] = {320 + 2 * mm[i].x, 240 - 2 * mm[i].y, -2 * mm[i].z};
    h.presence = 1;
    return h;
}

struct Outcome {
    int accepted = 0;              // updates that accepted the sign
    double firstMs = -1;           // when it was first accepted
    std::vector<Correction> last;  // the last update's corrections
};

Outcome attempt(Attempt& a, const std::vector<Track::Frame>& frames, double offsetMs = 0, bool leftHand = false) {
    Outcome o;
    for (const Track::Frame& f : frames) {
        Attempt::State s = a.update(f.ms + offsetMs, seenHand(leftHand ? mirrored(f.hand) : f.hand));
        if (s.justAccepted) ++o.accepted, o.firstMs = o.firstMs < 0 ? f.ms : o.firstMs;
        o.last = s.corrections;
    }
    return o;
}

TEST(Attempt, AStillSignIsAcceptedOnceAfterItsHold) {
    Attempt a("b");
    Outcome o = attempt(a, drawnFrames("b", {.noise = 1}, 1.5f));
    EXPECT_EQ(o.accepted, 1);
    EXPECT_GE(o.firstMs, HoldTimer::kHoldMs);
    EXPECT_TRUE(a.accepted());
    // No hand: nothing to correct, and the acceptance stays until the next sign.
    EXPECT_TRUE(a.update(2000, std::nullopt).corrections.empty());
    EXPECT_TRUE(a.accepted());
    a.reset();
    EXPECT_FALSE(a.accepted());
    Hand broken = seenHand(*referenceLandmarks("b"));
    broken.world[3].x = std::nanf("");
    EXPECT_TRUE(a.update(2100, broken).corrections.empty());
    EXPECT_FALSE(a.accepted());
    // A wrong shape is told what to change, and never accepted.
    Attempt s("s");
    Outcome wrong = attempt(s, drawnFrames("a", {}, 1.5f));
    EXPECT_EQ(wrong.accepted, 0);
    ASSERT_FALSE(wrong.last.empty());
    EXPECT_EQ(wrong.last[0].kind, Correction::Kind::ThumbAcross);
}

TEST(Attempt, AMovingSignIsAcceptedWhenMadeFromItsShape) {
    using K = Correction::Kind;
    for (bool left : {false, true}) {
        Attempt a("j", left);
        // The still I: told to draw the J, not accepted.
        Outcome still = attempt(a, drawnFrames("i", {}, 2.0f), 0, left);
        EXPECT_EQ(still.accepted, 0) << left;
        ASSERT_EQ(still.last.size(), 1u) << left;
        EXPECT_EQ(still.last[0].kind, K::DrawJ) << left;
        // Then the J: accepted once, as soon as it is drawn.
        Outcome j = attempt(a, drawnFrames("j", {.pace = 1.4f}, 0.3f), 3000, left);
        EXPECT_EQ(j.accepted, 1) << left;
        EXPECT_TRUE(a.accepted()) << left;
    }
    // The Z's movement made with the Z hand is not a J; the J's hand drawing a Z is not a Z.
    Attempt j("j"), z("z");
    EXPECT_EQ(attempt(j, drawnFrames("z", {})).accepted, 0);
    EXPECT_EQ(attempt(z, drawnFrames("z", {})).accepted, 1);
    // 10 is accepted once it shakes, A's still fist for 10 is not.
    Attempt ten("10"), still("10");
    EXPECT_EQ(attempt(ten, drawnFrames("10", {.noise = 1})).accepted, 1);
    EXPECT_EQ(attempt(still, drawnFrames("a", {}, 2)).accepted, 0);
    // And the I asked for: the J drawn from the I is not held still, so it waits for stillness.
    Attempt i("i");
    Outcome moving = attempt(i, drawnFrames("j", {.to = 0.6f}, 0));
    EXPECT_EQ(moving.accepted, 0);
    ASSERT_FALSE(moving.last.empty());
    EXPECT_EQ(moving.last.back().kind, K::HoldStill);
}

// The thumb read straight out from the palm, as the network reads it in some frames.
Landmarks thumbOut(Landmarks l) {
    Point out = l[2] - l[1];
    l[3] = l[2] + out;
    l[4] = l[2] + out * 1.8f;
    return l;
}

TEST(Attempt, AMovingSignsShapeIsJudgedOverTheMomentBeforeItSetsOff) {
    // A reading of the thumb can flicker while the hand holds still: the J counts when the I's
    // shape shows in a good part of the frames before it sets off, even if not in the frames
    // where it sets off, and not when the thumb is out throughout.
    ASSERT_FALSE(judge(featuresOf(seenHand(thumbOut(*referenceLandmarks("i")))), *reference("i")).right);
    struct Case {
        double fromMs, toMs;  // the thumb read out in these frames (the J sets off at 1.55-1.85 s)
        bool accepted;
    };
    for (Case c : {Case{0, 0, true}, Case{1500, 1950, true}, Case{0, 1e9, false}}) {
        std::vector<Track::Frame> frames = drawnFrames("j", {.pace = 1.4f}, 1.0f);
        for (Track::Frame& f : frames)
            if (f.ms >= c.fromMs && f.ms < c.toMs) f.hand = thumbOut(f.hand);
        Attempt a("j");
        EXPECT_EQ(attempt(a, frames).accepted, c.accepted ? 1 : 0) << c.fromMs << " to " << c.toMs;
    }
}

}  // namespace
}  // namespace signcheck
