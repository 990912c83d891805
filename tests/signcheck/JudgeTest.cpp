// Judging handshapes against the signs of the hand library (the landmarks the card's hand is
// drawn from): the features each sign reads as, every sign held a little differently accepted as
// itself and as no other, the correction each look-alike gets, and the hold before acceptance.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "signcheck/Attempt.h"
#include "signcheck/Reference.h"
#include "signcheck/SignJudge.h"

namespace signcheck {
namespace {

constexpr float kDeg = 3.14159265f / 180;

Landmarks sign(const std::string& s) {
    std::optional<Landmarks> h = referenceLandmarks(s);
    EXPECT_TRUE(h) << s;
    return h.value_or(Landmarks{});
}

Features target(const std::string& s) { return reference(s).value_or(Features{}); }

// Turned about the vertical (yaw) and in the picture (roll), scaled, moved, with noise in mm.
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

std::string describe(const Verdict& v) {
    return v.corrections.empty() ? "right" : messageKey(v.corrections[0]) + " " + fingerKey(v.corrections[0].finger);
}

TEST(Reference, EverySignOfTheHandLibraryHasOne) {
    std::vector<std::string> signs = referenceSigns();
    EXPECT_EQ(signs.size(), 36u);
    for (const std::string& s : signs) EXPECT_TRUE(reference(s)) << s;
    EXPECT_FALSE(reference("qq"));
    EXPECT_FALSE(referenceLandmarks(""));
}

TEST(Features, ReadTheThumbAndFingersOfTheSigns) {
    struct Case {
        const char* sign;
        ThumbPlace place;
        Finger finger;
    };
    for (Case c : {Case{"a", ThumbPlace::Beside, Finger::Index},
                   {"s", ThumbPlace::Across, Finger::Index},
                   {"e", ThumbPlace::Across, Finger::Index},
                   {"t", ThumbPlace::Under, Finger::Index},
                   {"n", ThumbPlace::Under, Finger::Middle},
                   {"m", ThumbPlace::Under, Finger::Ring},
                   {"b", ThumbPlace::Palm, Finger::Index},
                   {"4", ThumbPlace::Palm, Finger::Index},
                   {"5", ThumbPlace::Out, Finger::Index},
                   {"l", ThumbPlace::Out, Finger::Index},
                   {"10", ThumbPlace::Out, Finger::Index},
                   {"k", ThumbPlace::Between, Finger::Index},
                   {"d", ThumbPlace::Tip, Finger::Middle},
                   {"f", ThumbPlace::Tip, Finger::Index},
                   {"6", ThumbPlace::Tip, Finger::Pinky},
                   {"7", ThumbPlace::Tip, Finger::Ring},
                   {"8", ThumbPlace::Tip, Finger::Middle}}) {
        Features f = target(c.sign);
        EXPECT_EQ(int(f.thumb), int(c.place)) << c.sign;
        if (c.place == ThumbPlace::Under || c.place == ThumbPlace::Tip) {
            EXPECT_EQ(int(f.thumbFinger), int(c.finger)) << c.sign;
        }
    }
    Features fist = target("s"), open = target("5");
    for (int f = 1; f < kFingers; ++f) {
        EXPECT_GT(fist.bend[f], 0.8f) << f;
        EXPECT_LT(open.bend[f], 0.1f) << f;
    }
    EXPECT_TRUE(target("r").crossed);
    EXPECT_FALSE(target("u").crossed);
    EXPECT_TRUE(target("e").tipsOnThumb);
    EXPECT_FALSE(target("s").tipsOnThumb);
    EXPECT_GT(target("v").spread, 1.6f);
    EXPECT_LT(target("u").spread, 1.3f);
    EXPECT_NEAR(target("5").pointing.y, 1, 0.05);
    EXPECT_NEAR(target("g").pointing.x, 1, 0.05);
    EXPECT_LT(target("q").pointing.y, -0.9f);
}

// Signs the judge cannot tell apart from one still hand: the same handshape (F and 9, V and 2,
// W and 6),
// or the same shape told apart by its movement (I and J, 1 and Z: see MovementTest).
const std::set<std::pair<std::string, std::string>> kSameShape = {{"f", "9"}, {"9", "f"}, {"v", "2"}, {"2", "v"},
                                                                  {"w", "6"}, {"6", "w"}, {"i", "j"}, {"j", "i"},
                                                                  {"1", "z"}, {"z", "1"}};

TEST(Judge, EverySignHeldALittleDifferentlyIsItselfAndNoOther) {
    std::vector<std::string> signs = referenceSigns();
    uint32_t seed = 1;
    for (const std::string& name : signs) {
        for (float yaw : {-20.f, 0.f, 20.f})
            for (float roll : {-15.f, 15.f}) {
                float scale = 0.7f + 0.1f * float(seed % 6);  // a child's hand to an adult's
                Landmarks seen = turned(sign(name), yaw, roll, scale, {40, -12, 300}, 1.0f, seed++);
                Verdict v = judge(featuresOf(seen), target(name));
                EXPECT_TRUE(v.right) << name << " yaw " << yaw << " roll " << roll << ": " << describe(v);
            }
        for (const std::string& other : signs)
            if (other != name && !kSameShape.count({other, name})) {
                Landmarks seen = turned(sign(other), 10, -8, 0.9f, {-20, 5, 250}, 1.0f, seed++);
                EXPECT_FALSE(judge(featuresOf(seen), target(name)).right) << other << " passed for " << name;
            }
    }
}

TEST(Judge, ALookAlikeIsToldWhatToChangeFirst) {
    using K = Correction::Kind;
    struct Case {
        const char* offered;
        const char* target;
        Correction first;
    };
    for (Case c : {
             Case{"s", "t", {K::ThumbUnder, Finger::Index}},
             Case{"t", "s", {K::ThumbAcross, Finger::Thumb}},
             Case{"s", "a", {K::ThumbBeside, Finger::Thumb}},
             Case{"a", "s", {K::ThumbAcross, Finger::Thumb}},
             Case{"t", "n", {K::ThumbUnder, Finger::Middle}},
             Case{"n", "m", {K::ThumbUnder, Finger::Ring}},
             Case{"m", "n", {K::ThumbUnder, Finger::Middle}},
             Case{"s", "e", {K::TipsOnThumb, Finger::Index}},
             Case{"e", "s", {K::TipsInPalm, Finger::Index}},
             Case{"a", "10", {K::ThumbOut, Finger::Thumb}},
             Case{"v", "k", {K::ThumbBetween, Finger::Thumb}},
             Case{"k", "v", {K::ThumbAcross, Finger::Thumb}},
             Case{"u", "v", {K::Spread, Finger::Index}},
             Case{"v", "u", {K::Together, Finger::Index}},
             Case{"b", "4", {K::Spread, Finger::Index}},
             Case{"4", "b", {K::Together, Finger::Index}},
             Case{"u", "r", {K::Cross, Finger::Middle}},
             Case{"r", "u", {K::Uncross, Finger::Middle}},
             Case{"k", "p", {K::PointDown}},
             Case{"p", "k", {K::PointUp}},
             Case{"g", "q", {K::PointDown}},
             Case{"q", "g", {K::PointSideways}},
             Case{"u", "h", {K::PointSideways}},
             Case{"h", "u", {K::PointUp}},
             Case{"g", "h", {K::ThumbAcross, Finger::Thumb}},
             Case{"1", "d", {K::ThumbTouch, Finger::Middle}},
             Case{"d", "1", {K::ThumbAcross, Finger::Thumb}},
             Case{"w", "6", {K::ThumbTouch, Finger::Pinky}},
             Case{"8", "7", {K::ThumbTouch, Finger::Ring}},
             Case{"f", "8", {K::ThumbTouch, Finger::Middle}},
             Case{"o", "c", {K::ThumbOut, Finger::Thumb}},
             Case{"l", "5", {K::Straighten, Finger::Middle}},
             Case{"5", "l", {K::Bend, Finger::Middle}},
             Case{"x", "1", {K::Straighten, Finger::Index}},
             Case{"i", "y", {K::ThumbOut, Finger::Thumb}},
         }) {
        Landmarks offered = turned(sign(c.offered), -10, 6, 1.1f, {5, 5, 200}, 1.0f, 7);
        Verdict v = judge(featuresOf(offered), target(c.target));
        ASSERT_FALSE(v.corrections.empty()) << c.offered << " for " << c.target;
        EXPECT_EQ(v.corrections[0], c.first) << c.offered << " for " << c.target << ": got " << describe(v);
    }
}

// What a camera's landmarks make of the app's own pictures (bench_signcheck_accuracy prints the
// readings): a sign's features as the network reads its look-alike are refused, with the
// correction that tells them apart, while its own reading of the sign passes.
TEST(Judge, ALookAlikeAsACameraReadsItIsRefused) {
    using K = Correction::Kind;
    struct Case {
        const char* target;
        const char* what;
        std::function<void(Features&)> change;
        std::optional<Correction> first;  // nothing: still right
    };
    for (const Case& c : std::vector<Case>{
             {"b", "thumb a little less folded", [](Features& f) { f.bend[0] = 0.72f; }, std::nullopt},
             // 8 read with open fingers as 5: its thumb stays near the first finger.
             {"5", "thumb tip near the first finger", [](Features& f) { f.thumbTip.x = -0.42f; },
              Correction{K::ThumbOut, Finger::Thumb}},
             {"5", "thumb tip a little less far out", [](Features& f) { f.thumbTip.x = -0.78f; }, std::nullopt},
             // 6 and W are one handshape: the thumb may hold the little finger as high as it likes.
             {"6", "thumb tip higher, as in W", [](Features& f) { f.thumbTip.y += 0.24f; }, std::nullopt},
             // 5 read as C: every finger within the slack of C's, the hand as a whole too open.
             {"c", "all fingers more open",
              [](Features& f) {
                  for (int i = 1; i < kFingers; ++i) f.bend[i] -= 0.2f;
              },
              Correction{K::Bend, Finger::Index}},
             {"c", "one finger more open", [](Features& f) { f.bend[2] -= 0.2f; }, std::nullopt},
             // M read as X: X hooks its first finger with the knuckle straight.
             {"x", "first finger closed at the knuckle", [](Features& f) { f.knuckle[1] = 0.5f; },
              Correction{K::Straighten, Finger::Index}},
             // A closed ring or little finger whose knuckle reads straight (the 2 picture) is closed;
             // a middle finger is not (S would pass for X).
             {"2", "little finger's knuckle read straight", [](Features& f) { f.bend[4] = 0.7f, f.knuckle[4] = 0.28f; },
              std::nullopt},
             // The I picture: a thumb across read touching the tip of a first finger closed enough.
             {"i", "thumb read on the closed first finger's tip",
              [](Features& f) { f.thumb = ThumbPlace::Tip, f.thumbFinger = Finger::Index, f.bend[1] = 0.6f; },
              std::nullopt},
             {"i", "thumb read on the tip of a first finger half open",
              [](Features& f) { f.thumb = ThumbPlace::Tip, f.thumbFinger = Finger::Index, f.bend[1] = 0.5f; },
              Correction{K::ThumbAcross, Finger::Thumb}},
             {"x", "middle finger's knuckle read straight, its tip at the knuckle",
              [](Features& f) { f.bend[2] = 0.74f, f.knuckle[2] = 0.3f, f.tipHeight[2] = 0; },
              Correction{K::Bend, Finger::Middle}},
             // The full network's readings. The I and J pictures: the first finger read half open
             // and straight at the knuckle, its tip folded down below the knuckle: closed.
             {"i", "first finger read half open, tip below the knuckle",
              [](Features& f) { f.bend[1] = 0.51f, f.knuckle[1] = 0.3f, f.tipHeight[1] = -0.14f; }, std::nullopt},
             // X offered for S: the hooked first finger keeps its tip up.
             {"s", "first finger half open, tip above the knuckle",
              [](Features& f) { f.bend[1] = 0.5f, f.knuckle[1] = 0.25f, f.tipHeight[1] = 0.15f; },
              Correction{K::Bend, Finger::Index}},
             // The W picture: the thumb holding the closed little finger read touching its tip, as
             // high as W holds it; 6's thumb meets the little finger lower down.
             {"w", "thumb read on the closed little finger's tip",
              [](Features& f) { f.thumb = ThumbPlace::Tip, f.thumbFinger = Finger::Pinky, f.bend[4] = 0.66f; },
              std::nullopt},
             // ... and a real W's little finger, held by the thumb, reads half closed.
             {"w", "thumb on the tip of a little finger read half closed, low as in 6",
              [](Features& f) {
                  f.thumb = ThumbPlace::Tip, f.thumbFinger = Finger::Pinky, f.bend[4] = 0.5f, f.thumbTip.y -= 0.24f;
              },
              std::nullopt},
             // A sideways hand's curled fingers read half closed (H, G, P, Q); one held up must close.
             {"h", "ring and little finger read half closed", [](Features& f) { f.bend[3] = f.bend[4] = 0.4f; },
              std::nullopt},
             {"u", "ring and little finger read half closed", [](Features& f) { f.bend[3] = f.bend[4] = 0.4f; },
              Correction{K::Bend, Finger::Ring}},
             // A straight first finger's tip reaches well up (X's hook read nearly straight does
             // not); a curved one's stays low (5's fingers read a little bent are no C).
             {"1", "first finger read nearly straight, its tip low",
              [](Features& f) { f.bend[1] = 0.3f, f.tipHeight[1] = 0.5f; }, Correction{K::Straighten, Finger::Index}},
             {"c", "fingers read a little open, their tips high",
              [](Features& f) {
                  for (int i = 1; i < kFingers; ++i) f.bend[i] -= 0.15f, f.tipHeight[i] = 0.85f;
              },
              Correction{K::Bend, Finger::Index}},
             // Apart or together is told only when clearly off.
             {"u", "fingertips a little apart", [](Features& f) { f.spread = 1.44f; }, std::nullopt},
             {"u", "fingertips apart", [](Features& f) { f.spread = 1.6f; }, Correction{K::Together, Finger::Index}},
             // Held sideways, the fingers stack toward the camera: their spread is not judged.
             {"h", "fingertips read apart", [](Features& f) { f.spread = 1.8f; }, std::nullopt},
             {"v", "fingertips a little closer", [](Features& f) { f.spread = 1.43f; }, std::nullopt},
             {"v", "fingertips side by side", [](Features& f) { f.spread = 1.1f; },
              Correction{K::Spread, Finger::Index}},
             // G and H held sideways the other way, or pointing at the camera; not up, not down.
             {"g", "pointing out to the other side",
              [](Features& f) {
                  f.pointing = {-0.9f, 0.4f, 0};
              },
              std::nullopt},
             {"g", "pointing down",
              [](Features& f) {
                  f.pointing = {0.3f, -0.9f, 0}, f.indexPointing = {0.3f, -0.9f, 0};
              },
              Correction{K::PointSideways}},
             {"h", "pointing up",
              [](Features& f) {
                  f.pointing = {0.2f, 0.95f, 0};
              },
              Correction{K::PointSideways}},
             // P points forward and down, its first finger often level; Q's first finger itself points down.
             {"p", "pointing level, middle finger down",
              [](Features& f) {
                  f.pointing = {-0.9f, 0.4f, 0};
              },
              std::nullopt},
             {"q", "first finger level",
              [](Features& f) {
                  f.pointing = {-0.98f, -0.2f, 0}, f.indexPointing = {-1, 0, 0};
              },
              Correction{K::PointDown}},
             {"q", "first finger down, the hand level",
              [](Features& f) {
                  f.pointing = {-0.98f, -0.2f, 0}, f.indexPointing = {-0.5f, -0.86f, 0};
              },
              std::nullopt},
             // A real D's loop reads more closed than drawn, its middle fingertip still on the
             // thumb's; 1 read as D has its fingers closed into the palm, the thumb holding them
             // down: no touch, and opened as a whole they are no loop either.
             {"d", "middle, ring and little finger closed further, the thumb on the middle finger",
              [](Features& f) {
                  for (int i = 2; i < kFingers; ++i) f.bend[i] += 0.22f;
              },
              std::nullopt},
             {"d", "middle, ring and little finger closed further, the thumb across them",
              [](Features& f) {
                  for (int i = 2; i < kFingers; ++i) f.bend[i] += 0.22f;
                  f.thumb = ThumbPlace::Across;
              },
              Correction{K::ThumbTouch, Finger::Middle}},
             {"d", "middle, ring and little finger opened",
              [](Features& f) {
                  for (int i = 2; i < kFingers; ++i) f.bend[i] -= 0.2f;
              },
              Correction{K::Bend, Finger::Middle}},
             {"d", "one of them closed further", [](Features& f) { f.bend[3] += 0.22f; }, std::nullopt},
         }) {
        Features seen = target(c.target);
        c.change(seen);
        Verdict v = judge(seen, target(c.target));
        if (!c.first) {
            EXPECT_TRUE(v.right) << c.target << ", " << c.what << ": " << describe(v);
        } else {
            EXPECT_FALSE(v.right) << c.target << ", " << c.what;
            if (!v.right)
                EXPECT_EQ(v.corrections[0], *c.first) << c.target << ", " << c.what << ": got " << describe(v);
        }
    }
}

// A thumb tip touching a fingertip does so in front of the palm: O's fingers and thumb read
// curling behind it (as the A picture's metric points put them) are no ring.
TEST(Features, AThumbTouchingATipBehindThePalmIsNoRing) {
    Landmarks o = sign("o");
    EXPECT_EQ(int(featuresOf(o).thumb), int(ThumbPlace::Tip));
    PalmFrame pf = palmFrame(o);
    for (Point& p : o) p = p - pf.out * (2 * dot(p - pf.origin, pf.out));
    Features behind = featuresOf(o);
    EXPECT_TRUE(behind.touchesThumb[int(Finger::Index)]);
    EXPECT_NE(int(behind.thumb), int(ThumbPlace::Tip));
    EXPECT_FALSE(judge(behind, target("o")).right);
}

// R as a camera reads it: the first and middle finger side by side (as in U) lean together until
// their tips meet, neither passing the other.
TEST(Features, FingersLeaningTogetherTipToTipAreCrossed) {
    Landmarks leaning = sign("u");
    PalmFrame pf = palmFrame(leaning);
    float gap = pf.local(leaning[tip(Finger::Middle)]).x - pf.local(leaning[tip(Finger::Index)]).x;
    for (Finger f : {Finger::Index, Finger::Middle}) {
        Point base = pf.local(leaning[fingerPoint(f, 0)]), end = pf.local(leaning[tip(f)]);
        float lean = (f == Finger::Index ? 1 : -1) * (gap - 0.03f) / 2 / (end.y - base.y);
        for (int j = 1; j < 4; ++j) {
            Point& p = leaning[fingerPoint(f, j)];
            p = p + pf.across * (lean * (pf.local(p).y - base.y) * pf.length);
        }
    }
    Features seen = featuresOf(leaning);
    EXPECT_TRUE(seen.crossed);
    EXPECT_TRUE(judge(seen, target("r")).right) << describe(judge(seen, target("r")));
    EXPECT_FALSE(judge(seen, target("v")).right);
    EXPECT_FALSE(judge(seen, target("u")).right);
}

// U and V as a camera reads them: the ring and little finger the thumb holds down only partly
// closed (the hand's mean bend that of an open hand); the thumb still lies across them, not on
// the palm as in B.
TEST(Features, AThumbOverABentRingAndLittleFingerLiesAcrossThem) {
    for (const char* name : {"u", "v"}) {
        Landmarks seen = sign(name);
        // Each joint of the two fingers opened by 40 %.
        Point wrist = seen[kWrist];
        for (Finger f : {Finger::Ring, Finger::Pinky}) {
            Point before = seen[fingerPoint(f, 0)] - wrist;
            for (int j = 1; j < 4; ++j) {
                Point seg = seen[fingerPoint(f, j)] - seen[fingerPoint(f, j - 1)];
                Point opened = normalized(normalized(seg) * 0.6f + normalized(before) * 0.4f) * length(seg);
                Point shift = seen[fingerPoint(f, j - 1)] + opened - seen[fingerPoint(f, j)];
                for (int k = j; k < 4; ++k) seen[fingerPoint(f, k)] = seen[fingerPoint(f, k)] + shift;
                before = opened;
            }
        }
        Features f = featuresOf(seen);
        float mean = 0;
        for (int i = 1; i < kFingers; ++i) mean += f.bend[i] / 4;
        EXPECT_LT(mean, 0.45f) << name;
        EXPECT_GT(f.bend[3], 0.6f) << name;
        EXPECT_EQ(int(f.thumb), int(ThumbPlace::Across)) << name;
        EXPECT_TRUE(judge(f, target(name)).right) << name << ": " << describe(judge(f, target(name)));
    }
}

// A tracked hand's thumb is placed where its picture shows it: the network's metric points guess
// at depth, and a real fist's thumb is read in much the same place by them whatever the sign.
TEST(Features, ATrackedHandsThumbIsPlacedAsItsPictureShowsIt) {
    auto tracked = [](const Landmarks& world, const Landmarks& picture) {
        Hand h;
        h.world = world;
        // The picture's points: pixels, y down, depth smaller toward the camera.
        for (int i = 0; i < kLandmarks; ++i)
            h.image[i] = {320 + 2 * picture[i].x, 240 - 2 * picture[i].y, -2 * picture[i].z};
        return featuresOf(h);
    };
    for (const char* shown : {"s", "t", "a", "m", "n", "e"}) {
        Features seen = tracked(sign("s"), sign(shown)), drawn = target(shown);
        EXPECT_EQ(int(seen.thumb), int(drawn.thumb)) << shown;
        EXPECT_EQ(int(seen.thumbFinger), int(drawn.thumbFinger)) << shown;
        EXPECT_EQ(seen.tipsOnThumb, drawn.tipsOnThumb) << shown;
    }
    EXPECT_TRUE(judge(tracked(sign("s"), sign("s")), target("s")).right);
    EXPECT_FALSE(judge(tracked(sign("s"), sign("t")), target("s")).right);
}

TEST(Judge, CorrectionsReadAsAChildWouldSayThem) {
    using K = Correction::Kind;
    Verdict v = judge(target("s"), target("t"));
    ASSERT_FALSE(v.corrections.empty());
    EXPECT_EQ(englishText(v.corrections[0]), "Tuck your thumb under your first finger.");
    EXPECT_EQ(englishText({K::Straighten, Finger::Pinky}), "Straighten your little finger.");
    EXPECT_EQ(englishText({K::ThumbTouch, Finger::Ring}), "Touch your thumb to the tip of your ring finger.");
    // Every kind has a key and a sentence.
    for (int k = 0; k <= int(Correction::kLastKind); ++k) {
        Correction c{K(k), Finger::Middle};
        EXPECT_FALSE(messageKey(c).empty()) << k;
        EXPECT_EQ(englishText(c).back(), '.') << k;
    }
}

TEST(Judge, ALeftHandMirroredIsTheRightHandsSign) {
    Landmarks left = mirrored(turned(sign("t"), 10, -5, 1, {}, 1, 3));
    EXPECT_FALSE(judge(featuresOf(left), target("t")).right);
    EXPECT_TRUE(judge(featuresOf(mirrored(left)), target("t")).right);
}

TEST(HoldTimer, AcceptsOnceAfterAnUnbrokenHold) {
    HoldTimer h;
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
