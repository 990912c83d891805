// The thresholds are in palm lengths and in shares of a full bend, so they hold for a child's
// hand and an adult's, near the camera or far.
#include "Features.h"

#include <algorithm>
#include <cmath>

namespace signcheck {

namespace {

constexpr float kPi = 3.14159265f;
// A thumb tip this close to a fingertip touches it.
constexpr float kTouch = 0.25f;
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

// The distance from p to the segment a-b.
float segmentDistance(Point p, Point a, Point b) {
    Point ab = b - a;
    float t = std::clamp(dot(p - a, ab) / std::max(dot(ab, ab), 1e-12f), 0.f, 1.f);
    return length(p - (a + ab * t));
}

float thumbBend(const Landmarks& h) {
    float sum = angleBetween(h[2] - h[1], h[3] - h[2]) + angleBetween(h[3] - h[2], h[4] - h[3]);
    return std::clamp(sum / (140.f * kPi / 180), 0.f, 1.f);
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
    for (int f = 1; f < kFingers; ++f) r.touchesThumb[f] = length(thumbTip - h[tip(Finger(f))]) < kTouch * pf.length;

    Point t = pf.local(thumbTip);
    Point indexBase = pf.local(h[fingerPoint(Finger::Index, 0)]);
    // The middle joints: the front of a fist, and what a tucked thumb hides behind.
    std::array<Point, kFingers> mid{};
    for (int f = 1; f < kFingers; ++f) mid[f] = pf.local(h[fingerPoint(Finger(f), 1)]);
    float indexSide = std::min(indexBase.x, mid[1].x);

    // Every finger closed at least this far: a fist, where a thumb among the curled fingertips
    // is tucked or laid across, not touching a tip.
    bool fist = std::all_of(r.bend.begin() + 1, r.bend.end(), [](float b) { return b >= 0.6f; });
    auto firstTouched = std::find(r.touchesThumb.begin() + 1, r.touchesThumb.end(), true);
    r.thumbTip = t;
    // Touching a fingertip happens in front of the palm (a thumb read behind it is not a ring).
    if (!fist && firstTouched != r.touchesThumb.end() && t.z > 0.1f) {
        r.thumb = ThumbPlace::Tip;
        r.thumbFinger = Finger(firstTouched - r.touchesThumb.begin());
    } else if (t.x < indexSide - 0.3f || length(thumbTip - h[fingerPoint(Finger::Index, 0)]) > 1.0f * pf.length) {
        r.thumb = ThumbPlace::Out;
    } else if (r.bend[1] < 0.3f && t.y > 1.05f && t.x > indexSide + 0.05f &&
               t.x < pf.local(h[fingerPoint(Finger::Middle, 0)]).x + 0.1f) {
        r.thumb = ThumbPlace::Between;
    } else if (fingersBend < kFist && (r.bend[3] < 0.5f || r.bend[4] < 0.5f)) {
        // On the palm behind straight fingers (B, 4); a thumb held over a bent ring and little
        // finger lies across them (U, V, H), however straight the other two.
        r.thumb = t.x > indexSide + 0.05f ? ThumbPlace::Palm : ThumbPlace::Out;
    } else if (t.x < indexSide + 0.02f && !r.touchesThumb[int(Finger::Index)]) {
        // Beside the first finger, not over its tip (N's thumb read at the fist's edge).
        r.thumb = ThumbPlace::Beside;
    } else {
        // In front of the fingers' middle joints, or pushed in among them.
        float front = mid[1].z;
        for (int f = 2; f < kFingers; ++f) front = std::max(front, mid[f].z);
        if (t.z > front + 0.08f) {
            r.thumb = ThumbPlace::Across;
        } else {
            r.thumb = ThumbPlace::Under;
            // The tip comes out just past the finger whose neighbour's middle joint it presses
            // against (T: the middle finger's, so between first and middle finger).
            int f = 1;
            float nearest = 1e9f;
            for (int g = 2; g < kFingers; ++g) {
                float d = length(thumbTip - h[fingerPoint(Finger(g), 1)]);
                if (d < nearest) nearest = d, f = g - 1;
            }
            r.thumbFinger = Finger(f);
        }
    }
    if (fist) {
        float onThumb = 0;
        for (int f = 1; f < kFingers - 1; ++f)
            onThumb += segmentDistance(h[tip(Finger(f))], h[fingerPoint(Finger::Thumb, 2)], thumbTip) / 3;
        r.tipsOnThumb = onThumb < 0.19f * pf.length;
    }
    float spreadSum = 0;
    int pairs = 0;
    for (int f = 1; f + 1 < kFingers; ++f) {
        if (r.bend[f] > 0.3f || r.bend[f + 1] > 0.3f) continue;
        auto inPalm = [&](Finger g) {
            Point d = h[tip(g)] - h[fingerPoint(g, 0)];
            return normalized(d - pf.out * dot(d, pf.out));
        };
        float a = std::acos(std::clamp(dot(inPalm(Finger(f)), inPalm(Finger(f + 1))), -1.f, 1.f)) * 180 / kPi;
        spreadSum += a;
        ++pairs;
    }
    r.spread = pairs ? spreadSum / float(pairs) : 0;

    // Crossed: the two straight fingers lean into each other, their tips meeting or passing (in
    // less than a third of the room between their middle joints; U's side by side keep it all).
    float tipGap = pf.local(h[tip(Finger::Middle)]).x - pf.local(h[tip(Finger::Index)]).x;
    float jointGap = mid[2].x - mid[1].x;
    r.crossed = r.bend[1] < kStraightish && r.bend[2] < kStraightish && tipGap < jointGap / 3;
    return r;
}

}  // namespace signcheck
