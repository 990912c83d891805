// Order of the corrections: the hand's direction first (nothing else reads right while the
// hand points the wrong way), then the thumb, then each finger by how far it is off.
#include "signcheck/SignJudge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace signcheck {

namespace {

// Bends that differ by less than this share of a full bend look alike.
constexpr float kBendSlack = 0.25f;
// A finger the sign curves toward the thumb may be closed this much further than the sign's.
constexpr float kCurlSlack = 0.35f;
// A turn of up to this many degrees from the sign's direction is the learner's own way of
// holding it.
constexpr float kTurnSlackDeg = 40;

// A thumb read on the tip of a finger the sign closes holds it down once that finger is bent this
// far (the first finger as I closes it; the middle finger closed into the palm, not curved round
// to the thumb as in D; the ring and little finger the thumb holds in U, V and W, which a camera
// reads only half closed).
constexpr std::array<float, kFingers> kHeldDownBend = {1, 0.6f, 0.8f, 0.45f, 0.45f};
// Closed, in a hand held sideways or down: a camera reads the curled fingers of a hand seen from
// its side only half closed.
constexpr float kClosedSideways = 0.3f;
// K and P hold the middle finger angled away from the first: their tips this far apart against
// their knuckles (H's lie side by side).
constexpr float kAngledApart = 1.6f;
// A palm facing the camera this much (the z of its unit normal) is asked of the learner's
// facing it too; one facing away by more than kFacesAway shows the back of the hand.
constexpr float kFacesCamera = 0.5f;
constexpr float kFacesAway = 0.4f;
// A hand held sideways points no more up or down than this (the y of its unit direction: about
// 50 degrees); one held down no more up than this (about 35 degrees above level).
constexpr float kSidewaysMostY = 0.75f;
constexpr float kDownMostY = 0.55f;
// A first finger pointing down at least this much (about 35 degrees below level): Q, not G.
constexpr float kIndexDownY = 0.55f;
// A thumb the sign holds far out to the side (5, L, Y, 3, 10: a palm length across) this close
// to it across the palm (an 8 read with its fingers open keeps its thumb near the first finger).
constexpr float kThumbOutSlack = 0.4f;
// Fingers curved alike (C, O, D): their mean bend this close to the sign's (an open 5 is not a
// C just because each finger is within the slack of one).
constexpr float kCurveSlack = 0.12f;

// A hooked finger's tip is lower than this above its knuckle (palm lengths; a straight first
// finger's is about 0.9).
constexpr float kHookTipBelow = 0.7f;

// A straight first or middle finger's tip is higher than this above its knuckle (palm lengths);
// a curved or hooked one's lower.
constexpr float kStraightTipAbove = 0.7f;

// A curled finger's tip lies at least this far below its knuckle (palm lengths; X's hooked tip
// stays above it).
constexpr float kTipDown = 0.1f;

// Neighbouring straight fingertips further apart than this, against their knuckles, are spread
// (V, 4); closer, together (U, B). A learner's fingers are told to move only when clearly off, on
// the far side of a band around it (a child's small hand reads its tips' gap less surely).
constexpr float kApart = 1.45f;
constexpr float kApartBand = 0.04f;

// Apart or together is asked for only where the sign holds two neighbouring fingers quite
// straight (not K's half-bent middle finger, whose spread a camera cannot read), and no fingertip
// on the thumb (6 to 9 are told from the others by the finger the thumb touches; a camera reads
// the spread of a single straight pair poorly).
bool spreadMatters(const Features& target) {
    if (target.crossed || target.thumb == ThumbPlace::Tip) return false;
    for (int f = 1; f + 1 < kFingers; ++f)
        if (target.bend[f] < 0.12f && target.bend[f + 1] < 0.12f) return true;
    return false;
}

// One finger straight, the other three closed (1, I, and J and Z where they start).
bool oneFingerStands(const Features& target) {
    int straight = 0, closed = 0;
    for (int f = 1; f < kFingers; ++f) straight += target.bend[f]<0.3f, closed += target.bend[f]> 0.85f;
    return straight == 1 && closed == 3;
}

enum class Direction { Up, Sideways, Down };

Direction directionOf(Point pointing) {
    if (pointing.y > 0.6f) return Direction::Up;
    if (pointing.y < -0.6f) return Direction::Down;
    return Direction::Sideways;
}

// The hand's direction, judged as loosely as the sign allows. A sign held up may lean its own
// way; one held sideways (G, H) may point across the body, out to the side or at the camera, as
// real signers do, but not up or down; one held down (P, Q) may point forward and down, only not
// up, and Q's first finger itself points down (a G pointed a little low is still a G).
std::optional<Correction> directionCorrection(const Features& learner, const Features& target) {
    using K = Correction::Kind;
    switch (directionOf(target.pointing)) {
        case Direction::Up: {
            float turn = std::acos(std::clamp(dot(learner.pointing, target.pointing), -1.f, 1.f)) * 180 / 3.14159265f;
            if (turn > kTurnSlackDeg) return Correction{K::PointUp};
            return std::nullopt;
        }
        case Direction::Sideways:
            if (std::abs(learner.pointing.y) > kSidewaysMostY || learner.indexPointing.y < -kIndexDownY)
                return Correction{K::PointSideways};
            return std::nullopt;
        case Direction::Down:
            if (learner.pointing.y > kDownMostY) return Correction{K::PointDown};
            if (target.bend[int(Finger::Middle)] > 0.6f && learner.indexPointing.y > -kIndexDownY)
                return Correction{K::PointDown};
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string fingerKey(Finger f) {
    static const char* kKeys[kFingers] = {"finger_thumb", "finger_first", "finger_middle", "finger_ring",
                                          "finger_pinky"};
    return kKeys[int(f)];
}

std::string messageKey(const Correction& c) {
    using K = Correction::Kind;
    switch (c.kind) {
        case K::PointUp: return "fix_point_up";
        case K::PointSideways: return "fix_point_sideways";
        case K::PointDown: return "fix_point_down";
        case K::ThumbOut: return "fix_thumb_out";
        case K::ThumbBeside: return "fix_thumb_beside";
        case K::ThumbAcross: return "fix_thumb_across";
        case K::ThumbUnder: return "fix_thumb_under";
        case K::ThumbPalm: return "fix_thumb_palm";
        case K::ThumbTouch: return "fix_thumb_touch";
        case K::Straighten: return "fix_straighten";
        case K::Bend: return "fix_bend";
        case K::Cross: return "fix_cross";
        case K::Uncross: return "fix_uncross";
        case K::ThumbBetween: return "fix_thumb_between";
        case K::Spread: return "fix_spread";
        case K::Together: return "fix_together";
        case K::TipsOnThumb: return "fix_tips_on_thumb";
        case K::TipsInPalm: return "fix_tips_in_palm";
        case K::DrawJ: return "fix_draw_j";
        case K::DrawZ: return "fix_draw_z";
        case K::Shake: return "fix_shake";
        case K::HoldStill: return "fix_hold_still";
        case K::FacePalm: return "fix_face_palm";
        case K::MoveBack: return "fix_move_back";
        case K::MoveCloser: return "fix_move_closer";
        case K::WholeHand: return "fix_whole_hand";
    }
    return "";
}

std::string englishText(const Correction& c) {
    using K = Correction::Kind;
    static const char* kFingerNames[kFingers] = {"thumb", "first finger", "middle finger", "ring finger",
                                                 "little finger"};
    std::string finger = kFingerNames[int(c.finger)];
    switch (c.kind) {
        case K::PointUp: return "Turn your hand so your fingers point up.";
        case K::PointSideways: return "Turn your hand so your fingers point to the side.";
        case K::PointDown: return "Turn your hand so your fingers point down.";
        case K::ThumbOut: return "Hold your thumb out, away from your fingers.";
        case K::ThumbBeside: return "Keep your thumb up beside your first finger.";
        case K::ThumbAcross: return "Lay your thumb across the front of your fingers.";
        case K::ThumbUnder: return "Tuck your thumb under your " + finger + ".";
        case K::ThumbPalm: return "Fold your thumb onto your palm.";
        case K::ThumbTouch: return "Touch your thumb to the tip of your " + finger + ".";
        case K::ThumbBetween: return "Put your thumb up between your first and middle fingers.";
        case K::Straighten: return "Straighten your " + finger + ".";
        case K::Bend: return "Bend your " + finger + ".";
        case K::Cross: return "Cross your middle finger over your first finger.";
        case K::Uncross: return "Uncross your fingers.";
        case K::Spread: return "Spread your fingers apart.";
        case K::Together: return "Hold your fingers close together.";
        case K::TipsOnThumb: return "Rest your fingertips on your thumb.";
        case K::TipsInPalm: return "Close your fingers into your palm.";
        case K::DrawJ: return "Draw a J in the air with your little finger.";
        case K::DrawZ: return "Draw a Z in the air with your first finger.";
        case K::Shake: return "Twist your hand quickly from side to side.";
        case K::HoldStill: return "Hold your hand still.";
        case K::FacePalm: return "Turn your palm toward the camera.";
        case K::MoveBack: return "Move your hand back.";
        case K::MoveCloser: return "Bring your hand closer.";
        case K::WholeHand: return "Hold your whole hand in the box.";
    }
    return "";
}

Verdict judge(const Features& learner, const Features& target) {
    using K = Correction::Kind;
    Verdict v;
    auto& out = v.corrections;

    if (auto turn = directionCorrection(learner, target)) out.push_back(*turn);
    // The back of the hand toward the camera (or the other hand held up): nothing else reads
    // right, the thumb and fingers being on the wrong sides.
    if (target.facing.z > kFacesCamera && learner.facing.z < -kFacesAway) {
        out.push_back({K::FacePalm});
        v.right = false;
        return v;
    }

    bool thumbRight = learner.thumb == target.thumb;
    if (thumbRight && (target.thumb == ThumbPlace::Under || target.thumb == ThumbPlace::Tip))
        thumbRight = learner.thumbFinger == target.thumbFinger;
    // A thumb laid across fingers the sign closes (S, U), or holding the closed little finger down
    // (W, and 6 which is the same handshape), rests near their tips: a camera often reads it as
    // touching one, which is right as long as that finger is closed far enough (not D's loop).
    int touched = int(learner.thumbFinger);
    if ((target.thumb == ThumbPlace::Across || target.thumb == ThumbPlace::Palm) && learner.thumb == ThumbPlace::Tip &&
        target.bend[touched] >= 0.85f && learner.bend[touched] >= kHeldDownBend[touched])
        thumbRight = true;
    // Held along a straight first finger (G, Q), the thumb may lie beside it, reach out along it
    // or rise beside it; K and P's thumb between the fingers presses against the middle finger,
    // and where one finger stands from a fist (1, I) the thumb may rest beside the curled
    // fingers rather than across them.
    bool indexStraight = target.bend[int(Finger::Index)] < 0.3f;
    if (target.thumb == ThumbPlace::Beside && indexStraight && learner.thumb != ThumbPlace::Tip &&
        learner.thumb != ThumbPlace::Palm)
        thumbRight = true;
    // A hand held sideways over its curled fingers (H): the thumb over them shows beside the
    // first finger's base.
    if (target.thumb == ThumbPlace::Across && directionOf(target.pointing) == Direction::Sideways &&
        learner.thumb == ThumbPlace::Between)
        thumbRight = true;
    if (target.thumb == ThumbPlace::Between && learner.thumb == ThumbPlace::Tip &&
        learner.thumbFinger == Finger::Middle)
        thumbRight = true;
    if (target.thumb == ThumbPlace::Across && learner.thumb == ThumbPlace::Beside && oneFingerStands(target))
        thumbRight = true;
    // Crossed (R) or side by side (U), the two fingers show the thumb between their bases.
    if (target.thumb == ThumbPlace::Across && learner.thumb == ThumbPlace::Between &&
        (target.crossed || (indexStraight && target.bend[int(Finger::Middle)] < 0.3f && target.spread <= kApart)))
        thumbRight = true;
    if (target.thumb == ThumbPlace::Out && target.thumbTip.x < -0.6f &&
        learner.thumbTip.x > target.thumbTip.x + kThumbOutSlack)
        thumbRight = false;
    if (!thumbRight) {
        switch (target.thumb) {
            case ThumbPlace::Out: out.push_back({K::ThumbOut, Finger::Thumb}); break;
            case ThumbPlace::Beside: out.push_back({K::ThumbBeside, Finger::Thumb}); break;
            case ThumbPlace::Across: out.push_back({K::ThumbAcross, Finger::Thumb}); break;
            case ThumbPlace::Under: out.push_back({K::ThumbUnder, target.thumbFinger}); break;
            case ThumbPlace::Palm: out.push_back({K::ThumbPalm, Finger::Thumb}); break;
            case ThumbPlace::Tip: out.push_back({K::ThumbTouch, target.thumbFinger}); break;
            case ThumbPlace::Between: out.push_back({K::ThumbBetween, Finger::Thumb}); break;
        }
    }
    std::vector<std::pair<float, Correction>> fingers;
    for (int f = 1; f < kFingers; ++f) {
        float d = learner.bend[f] - target.bend[f];
        // X's hook bends the finger with its knuckle straight: not a finger closed at the knuckle.
        bool hook = target.bend[f] >= 0.4f && target.bend[f] < 0.85f && target.knuckle[f] <= 0.3f;
        if (hook && learner.knuckle[f] > 0.4f) {
            fingers.push_back({learner.knuckle[f] - target.knuckle[f], {K::Straighten, Finger(f)}});
            continue;
        }
        // A real hook reads less bent than a drawn one: bent at all, its tip well below where a
        // straight finger's would be, is a hook.
        if (hook && learner.bend[f] >= 0.3f && learner.tipHeight[f] < kHookTipBelow) continue;
        // A finger the sign closes is closed enough once clearly bent along the finger, the
        // first and middle finger at the knuckle too (X's hook is not a fist; a camera reads the
        // knuckles of the ring and little finger folded behind the others poorly) or with its tip
        // folded down below the knuckle (X's hook keeps it up), and a straight one straight
        // enough until it clearly bends: a camera's landmarks of a real hand (and of the app's
        // pictures) never quite reach a full fist or a ruler-straight finger.
        bool knuckleClosed = f > 2 || learner.knuckle[f] >= 0.4f;
        bool tipFoldedDown = learner.bend[f] >= 0.45f && learner.tipHeight[f] <= -kTipDown;
        bool sideOn = directionOf(target.pointing) != Direction::Up && learner.bend[f] >= kClosedSideways;
        if (target.bend[f] >= 0.85f && ((learner.bend[f] >= 0.6f && knuckleClosed) || tipFoldedDown || sideOn))
            continue;
        // A closed finger the thumb holds down at its tip (W's little finger, 6's).
        bool heldDown = (target.thumb == ThumbPlace::Across || target.thumb == ThumbPlace::Palm) &&
                        learner.thumb == ThumbPlace::Tip && int(learner.thumbFinger) == f &&
                        learner.bend[f] >= kHeldDownBend[f];
        if (target.bend[f] >= 0.85f && heldDown) continue;
        // E's fingers hooked over the thumb: hooked is all they need be (tipsOnThumb says so).
        if (target.tipsOnThumb && learner.tipsOnThumb) continue;
        // The first and middle finger's tips say surely what their bends may not: a straight
        // finger's reaches well up (not X's hook read nearly straight), a curved one's stays low
        // (not 5's fingers read a little bent as C's).
        bool upright = directionOf(target.pointing) == Direction::Up;  // Q's finger leaves its palm's line
        if (upright && f <= int(Finger::Middle) && target.bend[f] <= 0.15f &&
            learner.tipHeight[f] < kStraightTipAbove) {
            fingers.push_back({kStraightTipAbove - learner.tipHeight[f], {K::Straighten, Finger(f)}});
            continue;
        }
        if (f <= int(Finger::Middle) && target.bend[f] >= 0.3f && target.bend[f] < 0.85f &&
            learner.tipHeight[f] > kStraightTipAbove) {
            fingers.push_back({learner.tipHeight[f] - kStraightTipAbove, {K::Bend, Finger(f)}});
            continue;
        }
        if (target.bend[f] <= 0.15f && learner.bend[f] <= 0.35f) continue;
        // A finger curved round toward the thumb (D's, O's) may close further than drawn.
        float slack = target.bend[f] >= 0.3f && target.bend[f] < 0.85f && d > 0 ? kCurlSlack : kBendSlack;
        if (std::abs(d) > slack) fingers.push_back({std::abs(d), {d > 0 ? K::Straighten : K::Bend, Finger(f)}});
    }
    // Fingers curved alike (C and O's four, D's three round to the thumb) are judged together too:
    // each may be within the slack while they are clearly more open or more closed as a whole (an
    // open 5 is no C, 1's fingers closed into the palm are no D's loop).
    std::vector<int> curved;
    for (int f = 1; f < kFingers; ++f)
        if (target.bend[f] >= 0.2f && target.bend[f] <= 0.7f) curved.push_back(f);
    if (curved.size() >= 3 && fingers.empty()) {
        float mean = 0;
        int most = curved[0];
        for (int f : curved) {
            mean += (learner.bend[f] - target.bend[f]) / float(curved.size());
            if (std::abs(learner.bend[f] - target.bend[f]) > std::abs(learner.bend[most] - target.bend[most])) most = f;
        }
        // Curved round to the thumb (D's loop) a real hand closes them further than drawn; the
        // thumb's touch tells D from 1's fingers closed into the palm.
        bool toThumb = target.thumb == ThumbPlace::Tip && learner.thumb == ThumbPlace::Tip;
        if (mean > (toThumb ? kCurlSlack : kCurveSlack) || mean < -kCurveSlack)
            fingers.push_back({std::abs(mean), {mean > 0 ? K::Straighten : K::Bend, Finger(most)}});
    }
    std::stable_sort(fingers.begin(), fingers.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& f : fingers) out.push_back(f.second);

    if (target.thumb == ThumbPlace::Between && target.tipsApart[int(Finger::Index)] > kAngledApart &&
        learner.tipsApart[int(Finger::Index)] <= kAngledApart)
        out.push_back({K::Spread, Finger::Index});
    if (learner.crossed != target.crossed) out.push_back({target.crossed ? K::Cross : K::Uncross, Finger::Middle});
    // Apart or together once the rest is right.
    bool targetApart = target.spread > kApart;
    bool learnerApart = learner.spread > (targetApart ? kApart - kApartBand : kApart + kApartBand);
    // A hand held sideways or down stacks its fingers toward the camera: the picture cannot
    // tell how far apart they are.
    bool upright = directionOf(target.pointing) == Direction::Up;
    if (out.empty() && upright && spreadMatters(target) && targetApart != learnerApart)
        out.push_back({targetApart ? K::Spread : K::Together, Finger::Index});
    if (learner.tipsOnThumb != target.tipsOnThumb)
        out.push_back({target.tipsOnThumb ? K::TipsOnThumb : K::TipsInPalm, Finger::Index});
    v.right = out.empty();
    return v;
}

bool HoldTimer::update(bool right, double nowMs) {
    if (accepted_) return false;
    if (!right) {
        since_ = -1;
        return false;
    }
    if (since_ < 0) since_ = nowMs;
    if (nowMs - since_ < kHoldMs) return false;
    accepted_ = true;
    return true;
}

void HoldTimer::reset() {
    since_ = -1;
    accepted_ = false;
}

double HoldTimer::progress(double nowMs) const {
    if (accepted_) return 1;
    if (since_ < 0) return 0;
    return std::clamp((nowMs - since_) / kHoldMs, 0.0, 1.0);
}

}  // namespace signcheck
