// Signs a learner confuses must differ in the landmarks where the signs differ, and only there:
// the thumb's place among the fists, which fingertip meets the thumb, the crossing of R, the
// direction a hand points. Distances in millimetres; "hand" positions are in the palm's own
// frame (x toward the thumb, y along the fingers, z out of the palm), so they measure the
// handshape whatever the orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "hand/Landmarks.h"

namespace {

using namespace hand;

struct Shape {
    Landmarks signer;  // the signer's frame
    Landmarks hand;    // the palm's frame, wrist at the origin
};

Shape shapeOf(const char* sign) {
    const Pose* p = signs().find(sign);
    EXPECT_NE(p, nullptr) << sign;
    Shape s;
    Skeleton sk = skeleton(*p);
    s.signer = sk.landmarks;
    Mat3 toPalm = sk.palmFrame.transposed();
    for (size_t k = 0; k < s.hand.size(); ++k) s.hand[k] = toPalm * sk.landmarks[k];
    return s;
}

constexpr size_t kThumbTip = 4, kIndexTip = 8, kMiddleTip = 12, kRingTip = 16, kPinkyTip = 20;
constexpr size_t kIndexBase = 5, kMiddleBase = 9, kRingBase = 13, kPinkyBase = 17;

Vec3 direction(const Landmarks& l, size_t base, size_t tip) { return normalize(l[tip] - l[base]); }
float angleBetween(Vec3 a, Vec3 b) { return degrees(std::acos(std::max(-1.0f, std::min(1.0f, dot(a, b))))); }

// The thumb's tip lies across from the gap between these two knuckles (hand frame, x).
bool thumbBetween(const Shape& s, size_t baseA, size_t baseB) {
    float x = s.hand[kThumbTip].x, a = s.hand[baseA].x, b = s.hand[baseB].x;
    return x < std::max(a, b) && x > std::min(a, b);
}

// The fingertip nearest the thumb's tip.
size_t nearestToThumb(const Shape& s) {
    size_t best = 0;
    float d = 1e9f;
    for (size_t tip : {kIndexTip, kMiddleTip, kRingTip, kPinkyTip}) {
        float e = length(s.hand[tip] - s.hand[kThumbTip]);
        if (e < d) d = e, best = tip;
    }
    return best;
}

struct Pair {
    const char* a;
    const char* b;
    const char* differs;
    std::function<bool(const Shape& a, const Shape& b)> holds;
};

TEST(LookAlikes, DifferWhereTheSignsDiffer) {
    const Pair pairs[] = {
        // The fists: where the thumb is.
        {"a", "s", "A's thumb at the side of the index, S's across the front",
         [](const Shape& a, const Shape& s) { return a.hand[kThumbTip].x > s.hand[kThumbTip].x + 15; }},
        {"t", "a", "T's thumb tip between index and middle, A's beside the index",
         [](const Shape& t, const Shape& a) {
             return thumbBetween(t, kIndexBase, kMiddleBase) && a.hand[kThumbTip].x > a.hand[kIndexBase].x;
         }},
        {"n", "t", "N's thumb tip between middle and ring, T's between index and middle",
         [](const Shape& n, const Shape& t) {
             return thumbBetween(n, kMiddleBase, kRingBase) && thumbBetween(t, kIndexBase, kMiddleBase);
         }},
        {"m", "n", "M's thumb tip between ring and little finger, N's between middle and ring",
         [](const Shape& m, const Shape& n) {
             return thumbBetween(m, kRingBase, kPinkyBase) && thumbBetween(n, kMiddleBase, kRingBase);
         }},
        {"s", "t", "S's thumb lies across in front, T's tip tucked between index and middle",
         [](const Shape& s, const Shape& t) {
             return !thumbBetween(s, kIndexBase, kMiddleBase) && thumbBetween(t, kIndexBase, kMiddleBase);
         }},
        {"e", "s", "E's fingertips hooked high onto the thumb, S's closed into the palm",
         [](const Shape& e, const Shape& s) { return e.hand[kIndexTip].y > s.hand[kIndexTip].y + 10; }},
        {"e", "o", "O's fingertips meet the thumb's tip out in front, E's rest low near the palm",
         [](const Shape& e, const Shape& o) { return o.hand[kIndexTip].z > e.hand[kIndexTip].z + 15; }},
        // Two fingers up.
        {"k", "v", "K's thumb tip between index and middle at their base, V's on the ring finger",
         [](const Shape& k, const Shape& v) {
             return thumbBetween(k, kIndexBase, kMiddleBase) && k.hand[kThumbTip].y > v.hand[kThumbTip].y + 10;
         }},
        {"k", "v", "K's middle finger angled forward, V's straight up",
         [](const Shape& k, const Shape& v) { return k.hand[kMiddleTip].z > v.hand[kMiddleTip].z + 30; }},
        {"r", "u", "R's index crossed over the middle, U's beside it",
         [](const Shape& r, const Shape& u) {
             return r.hand[kIndexTip].x < r.hand[kMiddleTip].x && u.hand[kIndexTip].x > u.hand[kMiddleTip].x;
         }},
        {"v", "u", "V's fingers spread, U's together",
         [](const Shape& v, const Shape& u) {
             return length(v.hand[kIndexTip] - v.hand[kMiddleTip]) >
                    length(u.hand[kIndexTip] - u.hand[kMiddleTip]) + 15;
         }},
        {"h", "g", "H's middle finger out beside the index, G's closed",
         [](const Shape& h, const Shape& g) { return h.hand[kMiddleTip].y > g.hand[kMiddleTip].y + 60; }},
        // Orientation only: the same handshape pointing elsewhere.
        {"p", "k", "P points down, K up",
         [](const Shape& p, const Shape& k) {
             return direction(p.signer, kIndexBase, kIndexTip).y < -0.3f &&
                    direction(k.signer, kIndexBase, kIndexTip).y > 0.8f;
         }},
        {"q", "g", "Q points down, G across",
         [](const Shape& q, const Shape& g) {
             return direction(q.signer, kIndexBase, kIndexTip).y < -0.8f &&
                    std::fabs(direction(g.signer, kIndexBase, kIndexTip).y) < 0.4f;
         }},
        {"h", "u", "H points across, U up",
         [](const Shape& h, const Shape& u) {
             return std::fabs(direction(h.signer, kIndexBase, kIndexTip).y) < 0.4f &&
                    direction(u.signer, kIndexBase, kIndexTip).y > 0.8f;
         }},
        {"g", "l", "G's thumb parallel to the index, L's at a right angle",
         [](const Shape& g, const Shape& l) {
             return angleBetween(direction(g.hand, 2, kThumbTip), direction(g.hand, kIndexBase, kIndexTip)) < 30 &&
                    angleBetween(direction(l.hand, 2, kThumbTip), direction(l.hand, kIndexBase, kIndexTip)) > 55;
         }},
        // Pointing.
        {"d", "1", "D's thumb meets the middle fingertip in a loop, 1's holds the middle finger down",
         [](const Shape& d, const Shape& one) {
             return length(d.hand[kThumbTip] - d.hand[kMiddleTip]) < 18 &&
                    d.hand[kMiddleTip].z > one.hand[kMiddleTip].z + 10;
         }},
        {"x", "1", "X's index hooked, 1's straight",
         [](const Shape& x, const Shape& one) { return one.hand[kIndexTip].y > x.hand[kIndexTip].y + 40; }},
        // Three or more fingers, and the thumb meeting a fingertip.
        {"6", "w", "6's little finger bent to meet the thumb, W's closed under it",
         [](const Shape& six, const Shape& w) {
             return nearestToThumb(six) == kPinkyTip && six.hand[kPinkyTip].z > w.hand[kPinkyTip].z + 5 &&
                    length(six.hand[kPinkyTip] - six.hand[kThumbTip]) < 18;
         }},
        {"7", "6", "7's ring fingertip meets the thumb, 6's little finger",
         [](const Shape& seven, const Shape& six) {
             return nearestToThumb(seven) == kRingTip && nearestToThumb(six) == kPinkyTip;
         }},
        {"8", "7", "8's middle fingertip meets the thumb, 7's ring finger",
         [](const Shape& eight, const Shape& seven) {
             return nearestToThumb(eight) == kMiddleTip && nearestToThumb(seven) == kRingTip;
         }},
        {"9", "8", "9's index tip meets the thumb, 8's middle finger",
         [](const Shape& nine, const Shape& eight) {
             return nearestToThumb(nine) == kIndexTip && nearestToThumb(eight) == kMiddleTip;
         }},
        {"f", "d", "F closes the index onto the thumb with three fingers up, D the other way round",
         [](const Shape& f, const Shape& d) {
             return nearestToThumb(f) == kIndexTip && d.hand[kIndexTip].y > f.hand[kIndexTip].y + 40 &&
                    f.hand[kPinkyTip].y > d.hand[kPinkyTip].y + 40;
         }},
        {"f", "9", "F and 9 are one handshape",
         [](const Shape& f, const Shape& nine) {
             for (size_t k = 0; k < f.hand.size(); ++k)
                 if (length(f.hand[k] - nine.hand[k]) > 3) return false;
             return true;
         }},
        {"c", "o", "C keeps a clear gap to the thumb, O closes it",
         [](const Shape& c, const Shape& o) {
             return length(c.hand[kIndexTip] - c.hand[kThumbTip]) > length(o.hand[kIndexTip] - o.hand[kThumbTip]) + 20;
         }},
        {"4", "b", "4's fingers spread, B's together",
         [](const Shape& four, const Shape& b) {
             return length(four.hand[kIndexTip] - four.hand[kPinkyTip]) >
                    length(b.hand[kIndexTip] - b.hand[kPinkyTip]) + 25;
         }},
        {"5", "4", "5's thumb out, 4's folded in",
         [](const Shape& five, const Shape& four) { return five.hand[kThumbTip].x > four.hand[kThumbTip].x + 40; }},
        {"3", "w", "3's thumb out with two fingers, W's three fingers and the thumb in",
         [](const Shape& three, const Shape& w) {
             return three.hand[kThumbTip].x > w.hand[kThumbTip].x + 40 &&
                    w.hand[kRingTip].y > three.hand[kRingTip].y + 50;
         }},
        {"y", "i", "Y's thumb out, I's across the fist",
         [](const Shape& y, const Shape& i) { return y.hand[kThumbTip].x > i.hand[kThumbTip].x + 40; }},
        {"10", "a", "10's thumb raised clear of the fist, A's against the side of the index",
         [](const Shape& ten, const Shape& a) {
             const size_t indexMiddle = 6;
             return length(ten.hand[kThumbTip] - ten.hand[indexMiddle]) >
                        length(a.hand[kThumbTip] - a.hand[indexMiddle]) + 20 &&
                    ten.hand[kThumbTip].y > ten.hand[indexMiddle].y;
         }},
    };
    for (const Pair& p : pairs) {
        Shape a = shapeOf(p.a), b = shapeOf(p.b);
        EXPECT_TRUE(p.holds(a, b)) << p.a << " / " << p.b << ": " << p.differs;
    }
}

}  // namespace

namespace {

float palmWidth(const Landmarks& l) { return length(l[kIndexBase] - l[kPinkyBase]); }

// The nearest a fingertip comes to the finger beside it, bone by bone.
float tipToFinger(const Landmarks& l, size_t tip, size_t base) {
    float best = 1e9f;
    for (size_t k = base; k < base + 3; ++k) {
        Vec3 a = l[k], ab = l[k + 1] - a;
        float t = std::clamp(dot(l[tip] - a, ab) / std::max(1e-6f, dot(ab, ab)), 0.0f, 1.0f);
        best = std::min(best, length(l[tip] - (a + ab * t)));
    }
    return best;
}

struct FrontRow {
    const char* sign;
    const char* reads;
    // Over every frame of the movement (one for a still sign), in the signer's frame, which the
    // card's unturned view shows as it is: x to the viewer's right, y up, z toward the viewer.
    std::function<bool(const std::vector<Landmarks>& frames)> holds;
};

}  // namespace

TEST(LookAlikes, ReadFromTheCardsView) {
    const FrontRow rows[] = {
        {"r", "the first finger crosses in front of the middle finger, its tip clearly on the far side",
         [](const std::vector<Landmarks>& f) {
             const Landmarks& l = f[0];
             return l[kIndexBase].x > l[kMiddleBase].x && l[kMiddleTip].x - l[kIndexTip].x > 0.2f * palmWidth(l) &&
                    l[kIndexTip].z > l[kMiddleTip].z;
         }},
        {"10", "the thumb stands clearly above the fist in every frame of the shake",
         [](const std::vector<Landmarks>& f) {
             for (const Landmarks& l : f) {
                 float top = -1e9f;
                 for (size_t k = kIndexBase; k <= kPinkyTip; ++k) top = std::max(top, l[k].y);
                 // Above the fist nothing of the hand hides it: it is in view from the front.
                 if (l[kThumbTip].y - top < 0.3f * palmWidth(l)) return false;
                 if (angleBetween(direction(l, 2, kThumbTip), {0, 1, 0}) > 25) return false;
             }
             return f.size() > 1;
         }},
        {"u", "the two fingers touch (tips at most 0.35 palm widths apart), never a narrow V",
         [](const std::vector<Landmarks>& f) {
             const Landmarks& l = f[0];
             return length(l[kIndexTip] - l[kMiddleTip]) <= 0.35f * palmWidth(l);
         }},
        {"b", "the four fingers touch (the little finger, shorter, beside the ring finger)",
         [](const std::vector<Landmarks>& f) {
             const Landmarks& l = f[0];
             const float w = palmWidth(l);
             return length(l[kIndexTip] - l[kMiddleTip]) <= 0.35f * w &&
                    length(l[kMiddleTip] - l[kRingTip]) <= 0.35f * w &&
                    tipToFinger(l, kPinkyTip, kRingBase) <= 0.35f * w;
         }},
    };
    for (const FrontRow& r : rows) {
        const Pose* p = signs().find(r.sign);
        ASSERT_NE(p, nullptr) << r.sign;
        EXPECT_TRUE(r.holds(motionPath(*p, 30))) << r.sign << ": " << r.reads;
    }
}
