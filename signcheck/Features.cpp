// The thresholds are in palm lengths and in shares of a full bend, so they hold for a child's
// hand and an adult's, near the camera or far.
#include "signcheck/Features.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace signcheck {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Fingers bent more than this on average make a fist, where the thumb's place is read against
// their front.
constexpr float kFist = 0.45f;
// A finger bent less than this is held up (a camera reads a straight finger bent up to 0.3).
constexpr float kStraightish = 0.35f;

float angleBetween(Point a, Point b) {
    float la = length(a), lb = length(b);
    if (la <= 0 || lb <= 0) return 0;
    return std::acos(std::clamp(dot(a, b) / (la * lb), -1.f, 1.f));
}

// The bends at a finger's three joints added up, as a share of a finger closed into the palm
// (about 90, 100 and 70 degrees).
float fingerBend(const Landmarks& h, Finger f) {
    Point base = h[fingerPoint(f, 0)], mid = h[fingerPoint(f, 1)], end = h[fingerPoint(f, 2)], tipP = h[tip(f)];
    float sum = angleBetween(base - h[kWrist], mid - base) + angleBetween(mid - base, end - mid) +
                angleBetween(end - mid, tipP - end);
    return std::clamp(sum / (260.f * kPi / 180), 0.f, 1.f);
}

float thumbBend(const Landmarks& h) {
    float sum = angleBetween(h[2] - h[1], h[3] - h[2]) + angleBetween(h[3] - h[2], h[4] - h[3]);
    return std::clamp(sum / (140.f * kPi / 180), 0.f, 1.f);
}

// A finger bent this far is closed into the palm: a thumb at its tip holds it down.
constexpr float kHeldDown = 0.8f;
// A thumb's tip this far behind the palm (palm lengths) touches no fingertip, however near it
// shows in the picture (a fist's thumb read behind the curled fingers is no O).
constexpr float kBehindPalm = -0.1f;
// Outside the first finger by this much of a finger's width: beside it (A), not across.
constexpr float kBesideAcross = -0.5f;

// Where x lies across the fingers, in fingers (see Features::thumbAcross): across the middle
// joints (in front of which a fist's thumb lies), one finger a unit; past the ends, in the mean
// width of a finger. Where a hooked finger puts its middle joint out of line, across the
// knuckles instead.
float acrossFingers(float x, std::array<float, kFingers> joints, const std::array<float, kFingers>& knuckles) {
    auto ordered = [](const std::array<float, kFingers>& v) { return v[1] < v[2] && v[2] < v[3] && v[3] < v[4]; };
    if (!ordered(joints)) joints = knuckles;
    float width = std::max(joints[4] - joints[1], 0.05f) / 3;
    if (!ordered(joints) || x < joints[1]) return (x - joints[1]) / width;
    if (x > joints[4]) return 3 + (x - joints[4]) / width;
    int k = 1;
    while (k < 3 && x > joints[k + 1]) ++k;
    return float(k - 1) + (x - joints[k]) / std::max(joints[k + 1] - joints[k], 1e-6f);
}

// The picture's own view of the hand: x and y alone, in the picture's palm lengths.
void readPicture(const Landmarks& h, Features& r) {
    auto flat = [](Point p) { return Point{p.x, p.y, 0}; };
    Point origin = flat(h[kWrist]);
    Point up = flat(h[fingerPoint(Finger::Middle, 0)]) - origin;
    float length2 = std::max(length(up), 1e-6f);
    up = up * (1 / length2);
    Point side = flat(h[fingerPoint(Finger::Pinky, 0)]) - flat(h[fingerPoint(Finger::Index, 0)]);
    Point across = normalized(side - up * dot(side, up));
    if (length(across) == 0) across = {up.y, -up.x, 0};
    auto at = [&](int i) {
        Point d = flat(h[i]) - origin;
        return Point{dot(d, across) / length2, dot(d, up) / length2, 0};
    };
    Point thumb = at(tip(Finger::Thumb));
    float knuckleRow = 0;
    for (int f = 1; f < kFingers; ++f) {
        r.tipGap[f] = length(thumb - at(tip(Finger(f))));
        knuckleRow += at(fingerPoint(Finger(f), 0)).y / 4;
    }
    r.thumbRise = thumb.y - knuckleRow;
    r.indexPointing = normalized(flat(h[tip(Finger::Index)]) - flat(h[fingerPoint(Finger::Index, 0)]));
    // Against the knuckles' mean spacing, the whole row's width a third: steadier than one pair's.
    float base = length(at(fingerPoint(Finger::Pinky, 0)) - at(fingerPoint(Finger::Index, 0))) / 3;
    for (int f = 1; f + 1 < kFingers; ++f) {
        r.tipsApart[f] = length(at(tip(Finger(f))) - at(tip(Finger(f + 1)))) / std::max(base, 1e-6f);
    }
}

// A fist's thumb, by where its tip shows across the fingers (a camera reads that far more surely
// of a real fist than how deep the thumb lies): tucked under the ring finger with the ring
// fingertip on it (M), under the middle finger (N), under the first finger with the first
// fingertip folded onto it (T), or laid across the front of the fingers (S).
void placeInFist(Features& r) {
    float u = r.thumbAcross;
    float index = r.tipGap[int(Finger::Index)], middle = r.tipGap[int(Finger::Middle)];
    r.thumb = ThumbPlace::Under;
    if (u >= 1.8f && r.tipGap[int(Finger::Ring)] < 0.47f) {
        r.thumbFinger = Finger::Ring;
    } else if (u >= 1.4f || (u >= 0.9f && index > 0.36f && middle > 0.28f) || (u >= 1.25f && r.thumbRise < -0.25f)) {
        // Past the middle finger, or pushed in deep and low below the knuckles.
        r.thumbFinger = Finger::Middle;
    } else if (u < 0.3f || (u < 0.8f && middle - index > 0.1f) || (u < 0.9f && middle < 0.2f)) {
        r.thumbFinger = Finger::Index;
    } else {
        r.thumb = ThumbPlace::Across;
        r.thumbFinger = Finger::Index;
    }
}

}  // namespace

Point PalmFrame::local(Point p) const {
    Point d = p - origin;
    return Point{dot(d, across), dot(d, up), dot(d, out)} * (1 / length);
}

PalmFrame palmFrame(const Landmarks& h) {
    PalmFrame f;
    f.origin = h[kWrist];
    Point up = h[fingerPoint(Finger::Middle, 0)] - h[kWrist];
    f.length = std::max(length(up), 1e-6f);
    f.up = normalized(up);
    Point side = h[fingerPoint(Finger::Pinky, 0)] - h[fingerPoint(Finger::Index, 0)];
    f.across = normalized(side - f.up * dot(side, f.up));
    f.out = cross(f.up, f.across);
    return f;
}

Features featuresOf(const Landmarks& h) {
    Features r;
    PalmFrame pf = palmFrame(h);
    r.palmLength = pf.length;
    r.pointing = pf.up;
    r.facing = pf.out;
    r.bend[0] = thumbBend(h);
    float fingersBend = 0;
    for (int f = 1; f < kFingers; ++f) {
        r.bend[f] = fingerBend(h, Finger(f));
        Point base = h[fingerPoint(Finger(f), 0)];
        r.knuckle[f] =
            std::clamp(angleBetween(base - h[kWrist], h[fingerPoint(Finger(f), 1)] - base) / (kPi / 2), 0.f, 1.f);
        r.tipHeight[f] = pf.local(h[tip(Finger(f))]).y - pf.local(base).y;
        fingersBend += r.bend[f] / 4;
    }

    Point thumbTip = h[tip(Finger::Thumb)];
    readPicture(h, r);
    {
        // Across the fingers in the palm's own frame, so that a hand turned a little reads the same.
        std::array<float, kFingers> joints{}, knuckles{};
        for (int f = 1; f < kFingers; ++f) {
            joints[f] = pf.local(h[fingerPoint(Finger(f), 1)]).x;
            knuckles[f] = pf.local(h[fingerPoint(Finger(f), 0)]).x;
        }
        r.thumbAcross = acrossFingers(pf.local(h[tip(Finger::Thumb)]).x, joints, knuckles);
    }
    for (int f = 1; f < kFingers; ++f) r.touchesThumb[f] = r.tipGap[f] < kTouchGap;

    Point t = pf.local(thumbTip);
    Point indexBase = pf.local(h[fingerPoint(Finger::Index, 0)]);
    // The middle joints: the front of a fist, and what a tucked thumb hides behind.
    std::array<Point, kFingers> mid{};
    for (int f = 1; f < kFingers; ++f) mid[f] = pf.local(h[fingerPoint(Finger(f), 1)]);
    float indexSide = std::min(indexBase.x, mid[1].x);

    // Every finger closed at least this far: a fist, where a thumb among the curled fingertips
    // is tucked or laid across, not touching a tip.
    bool fist = std::all_of(r.bend.begin() + 1, r.bend.end(), [](float b) { return b >= 0.6f; }) &&
                !(r.knuckle[int(Finger::Index)] < 0.3f && r.tipHeight[int(Finger::Index)] > 0.15f);  // X's hook
    // A finger bent round to meet the thumb's tip (D, F, O, 6 to 9), not one closed into the palm
    // that the thumb holds down (U, V, W).
    int firstTouched = 0;
    for (int f = kFingers - 1; f >= 1; --f)
        if (r.touchesThumb[f] && r.bend[f] < kHeldDown) firstTouched = f;
    r.thumbTip = t;
    float knuckles = 0;
    for (int f = 1; f < kFingers; ++f) knuckles += r.knuckle[f] / 4;
    // E: fingers hooked at the middle joints (their knuckles less bent than a fist's) with their
    // tips resting on a folded thumb that stays low, at the knuckles (S's lies across the
    // fingers above them; O's thumb is curved, not folded).
    bool hooked = std::all_of(r.bend.begin() + 1, r.bend.end(), [](float b) { return b >= kFist; });
    r.tipsOnThumb = hooked && knuckles < 0.6f && r.bend[0] >= 0.6f && r.thumbRise < 0.15f &&
                    r.tipGap[int(Finger::Middle)] < 0.4f && r.tipGap[int(Finger::Ring)] < 0.45f;
    if (!fist && !r.tipsOnThumb && firstTouched && t.z > kBehindPalm) {
        r.thumb = ThumbPlace::Tip;
        r.thumbFinger = Finger(firstTouched);
    } else if (t.x < indexSide - 0.3f || length(thumbTip - h[fingerPoint(Finger::Index, 0)]) > 1.0f * pf.length) {
        r.thumb = ThumbPlace::Out;
    } else if (r.bend[1] < 0.3f && r.bend[2] < 0.6f && t.y > 1.05f && t.x > indexSide + 0.05f &&
               t.x < pf.local(h[fingerPoint(Finger::Middle, 0)]).x + 0.1f) {
        r.thumb = ThumbPlace::Between;
    } else if (fingersBend < kFist && (r.bend[3] < 0.5f || r.bend[4] < 0.5f)) {
        // On the palm behind straight fingers (B, 4); a thumb held over a bent ring and little
        // finger lies across them (U, V, H), however straight the other two.
        r.thumb = t.x > indexSide + 0.05f ? ThumbPlace::Palm : ThumbPlace::Out;
    } else if (r.thumbAcross < kBesideAcross) {
        r.thumb = ThumbPlace::Beside;
    } else if (!fist || r.tipsOnThumb) {
        r.thumb = ThumbPlace::Across;
    } else {
        placeInFist(r);
    }
    float apartSum = 0;
    int pairs = 0;
    for (int f = 1; f + 1 < kFingers; ++f)
        if (r.bend[f] <= kStraightish && r.bend[f + 1] <= kStraightish) apartSum += r.tipsApart[f], ++pairs;
    r.spread = pairs ? apartSum / float(pairs) : 0;

    // Crossed: the two straight fingers lean into each other, their tips meeting or passing (in
    // less than a third of the room between their middle joints; U's side by side keep it all).
    float tipGap = pf.local(h[tip(Finger::Middle)]).x - pf.local(h[tip(Finger::Index)]).x;
    float jointGap = mid[2].x - mid[1].x;
    r.crossed = r.bend[1] < kStraightish && r.bend[2] < kStraightish && tipGap < jointGap / 3;
    return r;
}

}  // namespace signcheck
