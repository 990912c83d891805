// The hand's skeleton: a wrist joint, a palm, four fingers of three joints (the knuckle with two
// degrees of freedom, the middle and end joints with one) and a thumb of three (the base joint
// with three, the knuckle and end joints with one), every one within its limits.
//
// Frames, in millimetres: the signer's frame has x toward the signer's left (the viewer's
// right), y up and z toward the viewer. A right hand in its palm frame, with the wrist joint at
// the origin, has its fingers along +y, its palm facing +z and its thumb on the +x side, so with
// nothing turned the palm faces the viewer and the thumb is on the viewer's right.
#pragma once
#include <array>
#include <string>

#include "hand/Points.h"
#include "hand/Vec.h"

namespace hand {

// The five chains in landmark order.
enum Chain { kThumb = 0, kIndex, kMiddle, kRing, kPinky, kChains };

// Degrees of freedom of the joints, in radians in a JointAngles.
enum Dof {
    kThumbCmcFlex,  // across the palm toward the little finger
    kThumbCmcAbd,   // away from the palm, toward the viewer when the palm faces the viewer
    kThumbCmcRoll,  // about the thumb's own axis, turning its pad toward the fingers
    kThumbMcp,      // knuckle flexion
    kThumbIp,       // end joint flexion
    kFingerDofs,    // first finger dof; each finger has four, in this order:
};
enum FingerDof { kMcpFlex, kMcpAbd, kPip, kDip, kPerFinger };
constexpr int kDofs = kFingerDofs + 4 * kPerFinger;

// The dof index of a finger's joint (finger: kIndex to kPinky).
constexpr int fingerDof(int finger, int which) { return kFingerDofs + (finger - kIndex) * kPerFinger + which; }

using JointAngles = std::array<float, kDofs>;

struct Limits {
    float lo, hi;  // radians
};
// The range of every degree of freedom. Finger abduction is positive toward the thumb.
const Limits& limits(int dof);
const char* dofName(int dof);

// How the forearm is held and the wrist bent.
struct Hold {
    Mat3 forearm;         // forearm frame -> signer's frame; the forearm leaves the wrist along its -y
    float wristFlex = 0;  // radians; positive bends the palm forward (toward its own side)
    float wristDev = 0;   // radians; positive bends toward the thumb
};
// A hold from degrees: the forearm turned about the vertical (positive turns the palm toward the
// viewer's right), then tilted about the horizontal (positive tips the fingertips toward the
// viewer), then rolled in the picture plane (positive counter-clockwise as seen); then the wrist.
Hold holdFromDegrees(float turn, float tilt, float roll, float wristFlex, float wristDev);
Mat3 palmRotation(const Hold& hold);

// A tapered capsule: the surface at distance ra..rb around the segment a..b.
struct Capsule {
    Vec3 a, b;
    float ra = 0, rb = 0;
};

// A bone's frame: along the bone toward the tip, the pad side (palmar; the nail is on the other
// side) and the side axis; for the fingers, the joints bend about `side`.
struct BoneFrame {
    Vec3 along, pad, side;
};

// Everything the forward kinematics gives for one pose, in the signer's frame.
struct Skeleton {
    // The 21 landmarks: wrist 0; thumb 1-4; index 5-8; middle 9-12; ring 13-16; pinky 17-20,
    // each from its base joint to its tip.
    std::array<Vec3, 21> landmarks;
    // Per chain, the three bones from the base: the thumb's metacarpal, proximal and distal
    // phalanges; a finger's proximal, middle and distal phalanges. The distal capsule ends at the
    // centre of the fingertip's round end.
    std::array<std::array<Capsule, 3>, kChains> bones;
    std::array<std::array<BoneFrame, 3>, kChains> frames;
    // The palm's own masses: the four metacarpals, the heel under the little finger, the carpal
    // block at the wrist and the pad under the knuckles.
    static constexpr int kPalmMasses = 7;
    std::array<Capsule, kPalmMasses> palm;
    Mat3 palmFrame;     // palm frame -> signer's frame
    Mat3 forearmFrame;  // the forearm leaves the wrist along -y of this frame
    Vec3 forearmAxis;   // from the wrist toward the elbow
};

Skeleton forwardKinematics(const Hold& hold, const JointAngles& q);

// The landmark of a chain's base joint and of its tip.
constexpr int baseLandmark(int chain) { return landmarkIndex(chain, 0); }
constexpr int tipLandmark(int chain) { return landmarkIndex(chain, 3); }

// The fingertip's round end: centre and radius (chain kThumb..kPinky).
inline Vec3 tipCentre(const Skeleton& s, int chain) { return s.bones[chain][2].b; }
inline float tipRadius(const Skeleton& s, int chain) { return s.bones[chain][2].rb; }

}  // namespace hand
