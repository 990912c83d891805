// Judging a learner's hand against a sign: the differences that matter, most important first,
// each one thing a child can change; and the short hold that turns "right" into "accepted".
#pragma once
#include <string>
#include <vector>

#include "signcheck/Features.h"

namespace signcheck {

struct Correction {
    enum class Kind {
        PointUp,        // turn the hand so the fingers point up
        PointSideways,  // ... to the side
        PointDown,      // ... down
        ThumbOut,       // hold the thumb out, away from the fingers
        ThumbBeside,    // keep the thumb beside the first finger
        ThumbAcross,    // lay the thumb across the front of the fingers
        ThumbUnder,     // tuck the thumb under `finger` (its tip between it and the next)
        ThumbPalm,      // fold the thumb onto the palm
        ThumbTouch,     // touch the thumb's tip to `finger`'s tip
        ThumbBetween,   // put the thumb up between the first and middle fingers
        Straighten,     // straighten `finger`
        Bend,           // bend `finger`
        Cross,          // cross the middle finger over the first
        Uncross,        // uncross them
        Spread,         // spread the straight fingers apart
        Together,       // hold the straight fingers together
        TipsOnThumb,    // rest the fingertips on the thumb
        TipsInPalm,     // close the fingertips into the palm
        DrawJ,          // draw a J in the air with the little finger
        DrawZ,          // draw a Z in the air with the first finger
        Shake,          // twist the hand quickly to and fro (10)
        HoldStill,      // hold the hand still (the sign does not move)
        FacePalm,       // turn the palm toward the camera (the back of the hand shows)
        MoveBack,       // the hand is too near the camera to judge
        MoveCloser,     // ... too far
        WholeHand,      // part of the hand is outside the picture
    };
    static constexpr Kind kLastKind = Kind::WholeHand;  // for going through every kind
    Kind kind;
    Finger finger = Finger::Index;
    bool operator==(const Correction&) const = default;
};

// The text key of a correction (one per kind; the finger goes into the text's {finger}).
std::string messageKey(const Correction& c);
// The text key of a finger's child-friendly name ("thumb", "first finger", ...).
std::string fingerKey(Finger f);
// The correction in English, in words a child understands ("Tuck your thumb under your first
// finger."): the source text of messageKey(c) with the finger's name filled in.
std::string englishText(const Correction& c);

struct Verdict {
    bool right = false;
    std::vector<Correction> corrections;  // empty when right
};

Verdict judge(const Features& learner, const Features& target);

// "Right" for kHoldMs without a break is accepted, once; a wrong frame starts the wait again.
class HoldTimer {
public:
    static constexpr double kHoldMs = 600;
    // True on the one update where the sign becomes accepted.
    bool update(bool right, double nowMs);
    void reset();
    bool accepted() const { return accepted_; }
    // 0 to 1: how far through the hold, for a ring on screen.
    double progress(double nowMs) const;

private:
    double since_ = -1;
    bool accepted_ = false;
};

}  // namespace signcheck
