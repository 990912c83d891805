// What a handshape is made of, read from 21 landmarks in a frame of the hand's own, so that it
// does not change with the hand's size, place or a moderate turn: how far each finger bends,
// where the thumb is, which tips touch, and which way the hand points.
#pragma once
#include <array>

#include "signcheck/HandPoints.h"

namespace signcheck {

// Where the thumb's tip lies against the fingers.
enum class ThumbPlace {
    Out,      // away from the fingers, to the side (L, Y, 5)
    Beside,   // along the side of the first finger (A)
    Across,   // in front of the curled fingers (S, E)
    Under,    // pushed between two curled fingers, tip peeping out (T, N, M)
    Palm,     // folded onto the palm behind straight fingers (B, 4)
    Tip,      // touching a fingertip (F, O, 6 to 9, D)
    Between,  // standing up between the first and middle fingers, at their base (K, P)
};

struct Features {
    // Per finger (thumb first), how far it bends: 0 straight, 1 closed into the palm.
    std::array<float, kFingers> bend{};
    // Per finger, the bend at its knuckle alone: 0 straight, 1 a right angle (X hooks its first
    // finger with a straight knuckle; a fist closes at the knuckles).
    std::array<float, kFingers> knuckle{};
    // Per finger, how high its tip is above its knuckle along the palm, in palm lengths: a finger
    // curled into the palm folds its tip down below the knuckle, X's hook keeps it up.
    std::array<float, kFingers> tipHeight{};
    ThumbPlace thumb = ThumbPlace::Out;
    // For Under: the finger whose side the thumb's tip comes out beside, toward the pinky
    // (Index: between first and middle finger). For Tip: the finger it touches (the first
    // finger when it touches several, as in O).
    Finger thumbFinger = Finger::Index;
    // Each finger's tip touching the thumb's tip.
    std::array<bool, kFingers> touchesThumb{};
    // The middle finger crossed over the first (R).
    bool crossed = false;
    // How far apart neighbouring straight fingertips are, against the room between their
    // knuckles, on average (about 1 side by side as in U and B, 2 spread as in V and 4); 0 with
    // fewer than two straight fingers.
    float spread = 0;
    // A fist whose fingertips rest on the thumb instead of closing into the palm (E).
    bool tipsOnThumb = false;
    // The thumb's tip in the palm's frame (across toward the little finger, up along the palm,
    // out the way it faces; palm lengths from the wrist): how far out to the side a thumb held
    // out is (5, not 8's read as open), how high it reaches (6 brings it down to the little
    // finger's tip, low in the palm; W holds the little finger's nail higher up).
    Point thumbTip;
    // Where the fingers point, in the signer's frame (unit vector wrist to middle knuckle), and
    // where the palm faces.
    Point pointing, facing;
    // The hand's size: wrist to middle knuckle, in the landmarks' unit.
    float palmLength = 0;

    // As the picture seen from the front shows them (x and y alone, in the picture's palm
    // lengths): what a camera reads most surely of a real hand, whose depth it guesses.
    // Per finger, how far its tip is from the thumb's tip (a touch is under kTouchGap).
    std::array<float, kFingers> tipGap{};
    // Where the thumb's tip lies across the fingers, in fingers: 0 over the first finger's
    // middle joint, 1 the middle finger's, 2 the ring finger's, 3 the little finger's; below 0
    // outside the first finger (A), past 3 outside the little finger.
    float thumbAcross = 0;
    // How high the thumb's tip is above the row of knuckles, in palm lengths (a fist's thumb
    // laid across the fingers is above it, E's folded under the fingertips at it).
    float thumbRise = 0;
    // Per finger and its neighbour toward the little finger (first to ring), their tips' distance
    // against their knuckles'.
    std::array<float, kFingers> tipsApart{};
    // Which way the first finger points, from its knuckle to its tip (G sideways, Q down).
    Point indexPointing;
};

// Thumb and fingertip this close in the picture (palm lengths) touch.
constexpr float kTouchGap = 0.3f;

// `hand` in the signer's frame (x to the signer's left, y up, z toward the viewer), any unit,
// a right hand (mirror a left hand first).
Features featuresOf(const Landmarks& hand);

// A frame of the palm: origin at the wrist, `up` to the middle knuckle, `across` from the first
// finger's knuckle toward the pinky's, `out` the way the palm faces; lengths in palm lengths.
struct PalmFrame {
    Point origin, up, across, out;
    float length = 1;
    Point local(Point p) const;  // (across, up, out) of p, in palm lengths
};
PalmFrame palmFrame(const Landmarks& hand);

}  // namespace signcheck
