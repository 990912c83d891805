// Judging handshapes: features read from posed hands, the corrections a look-alike gets, and
// the hold before a sign is accepted. The hands come from a small poser of our own (a palm, four
// fingers bending toward the palm, a thumb reaching for a named point) in the signer's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "signcheck/SignJudge.h"

namespace signcheck {
namespace {

constexpr float kDeg = 3.14159265f / 180;

struct Pose {
    std::array<float, 4> fingerBend;  // degrees at each joint, index to pinky (same at all three)
    Point thumbTip;                   // mm, palm facing the viewer, fingers up
    bool crossed = false;
};

// Right hand, palm toward the viewer (+z), fingers up (+y), thumb toward +x.
Landmarks posed(const Pose& p) {
    Landmarks h;
    h[0] = {0, 0, 0};
    const float baseX[4] = {24, 8, -8, -23}, baseY[4] = {78, 82, 78, 70}, bones[3] = {42, 27, 22};
    for (int f = 0; f < 4; ++f) {
        int i = fingerPoint(Finger(f + 1), 0);
        h[i] = {baseX[f], baseY[f], 0};
        Point at = h[i];
        float theta = 0;
        for (int j = 0; j < 3; ++j) {
            theta += p.fingerBend[f] * kDeg;
            at = at + Point{0, std::cos(theta) * bones[j], std::sin(theta) * bones[j]};
            h[i + 1 + j] = at;
        }
    }
    if (p.crossed)  // the middle finger over the first, its tip past the first finger's side
        for (int j = 1; j <= 3; ++j)
            h[fingerPoint(Finger::Middle, j)] = h[fingerPoint(Finger::Middle, j)] + Point{8.f * j, 0, 5};
    // The thumb: from its root near the wrist, through two knuckles bowed outward, to its tip.
    Point root{22, 18, 4}, tipP = p.thumbTip;
    h[1] = root;
    for (int j = 1; j <= 3; ++j) {
        float t = j / 3.f;
        Point along = root + (tipP - root) * t;
        float bow = std::sin(t * 3.14159265f) * 10;
        h[1 + j] = along + Point{bow, 0, bow * 0.5f};
    }
    h[4] = tipP;
    return h;
}

Landmarks turned(Landmarks h, float yawDeg, float rollDeg, float scale, Point shift, float noise, uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0, noise);
    float cy = std::cos(yawDeg * kDeg), sy = std::sin(yawDeg * kDeg);
    float cr = std::cos(rollDeg * kDeg), sr = std::sin(rollDeg * kDeg);
    for (Point& q : h) {
        Point a{cy * q.x + sy * q.z, q.y, -sy * q.x + cy * q.z};
        Point b{cr * a.x - sr * a.y, sr * a.x + cr * a.y, a.z};
        q = b * scale + shift + Point{n(rng), n(rng), n(rng)};
    }
    return h;
}

const float kStraight = 0, kFist = 92;
// Fingertips of a fist sit about here; the thumb's places around them.
const std::map<std::string, Pose> kSigns = {
    {"a", {{kFist, kFist, kFist, kFist}, {36, 70, 14}}},
    {"s", {{kFist, kFist, kFist, kFist}, {4, 62, 58}}},
    {"t", {{kFist, kFist, kFist, kFist}, {16, 76, 34}}},
    {"n", {{kFist, kFist, kFist, kFist}, {0, 76, 34}}},
    {"m", {{kFist, kFist, kFist, kFist}, {-16, 72, 34}}},
    {"b", {{kStraight, kStraight, kStraight, kStraight}, {-2, 45, 16}}},
    {"5", {{kStraight, kStraight, kStraight, kStraight}, {80, 62, 8}}},
    {"l", {{kStraight, kFist, kFist, kFist}, {82, 50, 8}}},
    {"u", {{kStraight, kStraight, kFist, kFist}, {0, 62, 56}}},
    {"r", {{kStraight, kStraight, kFist, kFist}, {0, 62, 56}, true}},
    {"v", {{8, 8, kFist, kFist}, {0, 62, 56}}},
    {"d", {{kStraight, 70, 70, 70}, {0, 0, 0}}},  // thumb on the middle fingertip: filled below
};

Landmarks sign(const std::string& s) {
    Pose p = kSigns.at(s);
    if (s == "d") {
        Landmarks h = posed(p);
        p.thumbTip = h[tip(Finger::Middle)] + Point{0, 0, 4};
    }
    return posed(p);
}

TEST(Features, ReadTheShapesOfPosedHands) {
    Features fist = featuresOf(sign("s")), open = featuresOf(sign("5"));
    for (int f = 1; f < kFingers; ++f) {
        EXPECT_GT(fist.bend[f], 0.8f) << f;
        EXPECT_LT(open.bend[f], 0.1f) << f;
    }
    struct Case {
        const char* sign;
        ThumbPlace place;
        Finger finger;
    };
    for (Case c : {Case{"a", ThumbPlace::Beside, Finger::Index},
                   {"s", ThumbPlace::Across, Finger::Index},
                   {"t", ThumbPlace::Under, Finger::Index},
                   {"n", ThumbPlace::Under, Finger::Middle},
                   {"m", ThumbPlace::Under, Finger::Ring},
                   {"b", ThumbPlace::Palm, Finger::Index},
                   {"5", ThumbPlace::Out, Finger::Index},
                   {"l", ThumbPlace::Out, Finger::Index},
                   {"d", ThumbPlace::Tip, Finger::Middle}}) {
        Features f = featuresOf(sign(c.sign));
        EXPECT_EQ(int(f.thumb), int(c.place)) << c.sign;
        if (c.place == ThumbPlace::Under || c.place == ThumbPlace::Tip) {
            EXPECT_EQ(int(f.thumbFinger), int(c.finger)) << c.sign;
        }
    }
    EXPECT_TRUE(featuresOf(sign("r")).crossed);
    EXPECT_FALSE(featuresOf(sign("u")).crossed);
    EXPECT_NEAR(featuresOf(sign("5")).pointing.y, 1, 0.05);
}

TEST(Judge, EachSignMovedTurnedAndNoisyIsItselfAndNotItsLookAlikes) {
    const std::map<std::string, std::vector<std::string>> lookAlikes = {
        {"a", {"s", "t", "n", "m"}},
        {"s", {"a", "t", "n", "m"}},
        {"t", {"a", "s", "n", "m"}},
        {"n", {"t", "m", "s"}},
        {"m", {"n", "t", "s"}},
        {"b", {"5"}},
        {"5", {"b"}},
        {"u", {"r", "l"}},
        {"r", {"u"}},
        {"l", {"d", "u"}},
        {"d", {"l"}},
    };
    uint32_t seed = 1;
    for (const auto& [name, others] : lookAlikes) {
        Features target = featuresOf(sign(name));
        for (float yaw : {-20.f, 0.f, 20.f})
            for (float roll : {-15.f, 15.f}) {
                Landmarks seen =
                    turned(sign(name), yaw, roll, 0.8f + 0.05f * float(seed % 6), {40, -12, 300}, 1.5f, seed);
                ++seed;
                Verdict v = judge(featuresOf(seen), target);
                EXPECT_TRUE(v.right) << name << " yaw " << yaw << " roll " << roll << ": "
                                     << (v.corrections.empty() ? "" : messageKey(v.corrections[0]));
            }
        for (const std::string& other : others)
            EXPECT_FALSE(judge(featuresOf(sign(other)), target).right) << other << " passed for " << name;
    }
}

TEST(Judge, ALookAlikeIsToldWhatToChange) {
    using K = Correction::Kind;
    struct Case {
        const char* offered;
        const char* target;
        Correction first;
    };
    for (Case c : {
             Case{"s", "t", {K::ThumbUnder, Finger::Index}},   // tuck the thumb under the first finger
             Case{"t", "s", {K::ThumbAcross, Finger::Thumb}},  // lay it across the front
             Case{"s", "a", {K::ThumbBeside, Finger::Thumb}},
             Case{"t", "n", {K::ThumbUnder, Finger::Middle}},
             Case{"n", "m", {K::ThumbUnder, Finger::Ring}},
             Case{"b", "5", {K::ThumbOut, Finger::Thumb}},
             Case{"u", "r", {K::Cross, Finger::Middle}},
             Case{"r", "u", {K::Uncross, Finger::Middle}},
             Case{"l", "5", {K::Straighten, Finger::Middle}},
             Case{"5", "l", {K::Bend, Finger::Middle}},
         }) {
        Verdict v = judge(featuresOf(sign(c.offered)), featuresOf(sign(c.target)));
        ASSERT_FALSE(v.corrections.empty()) << c.offered << " for " << c.target;
        EXPECT_EQ(v.corrections[0], c.first)
            << c.offered << " for " << c.target << ": got " << messageKey(v.corrections[0]) << " "
            << fingerKey(v.corrections[0].finger);
    }
    // A hand pointing down for a sign that points up is told to turn first.
    Landmarks down = turned(sign("5"), 0, 180, 1, {}, 0, 1);
    Verdict v = judge(featuresOf(down), featuresOf(sign("5")));
    ASSERT_FALSE(v.corrections.empty());
    EXPECT_EQ(v.corrections[0].kind, K::PointUp);
}

TEST(Judge, ALeftHandMirroredIsTheRightHandsSign) {
    Landmarks left = mirrored(turned(sign("t"), 10, -5, 1, {}, 1, 3));
    EXPECT_FALSE(judge(featuresOf(left), featuresOf(sign("t"))).right);
    EXPECT_TRUE(judge(featuresOf(mirrored(left)), featuresOf(sign("t"))).right);
}

TEST(Hold, AcceptsOnceAfterAnUnbrokenHold) {
    Hold h;
    struct Step {
        double at;
        bool right, accepted;
    };
    for (Step s : {Step{0, true, false},
                   {400, true, false},
                   {500, false, false},
                   {600, true, false},
                   {1100, true, false},
                   {1200, true, true},
                   {1300, true, false}}) {
        EXPECT_EQ(h.update(s.right, s.at), s.accepted) << s.at;
    }
    EXPECT_TRUE(h.accepted());
    EXPECT_EQ(h.progress(5000), 1);
    h.reset();
    EXPECT_FALSE(h.accepted());
    EXPECT_EQ(h.progress(5000), 0);
}

}  // namespace
}  // namespace signcheck
