// A sign's pose: how the arm is held, the joint angles, what touches what, and any movement.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "hand/Skeleton.h"

namespace hand {

// A place on the hand that can touch another: a bone, a fingertip's round end, or the palm.
struct Site {
    enum class Kind { Bone, Tip, Palm } kind = Kind::Palm;
    int chain = 0;  // kThumb..kPinky for Bone and Tip
    int bone = 0;   // 0..2 from the base, for Bone
};
std::string siteName(const Site& s);

// Two sites whose surfaces touch.
struct Contact {
    Site a, b;
};
std::string contactName(const Contact& c);

// The signed gap between two sites' surfaces in millimetres (negative: they overlap).
float surfaceGap(const Skeleton& s, const Site& a, const Site& b);
// The point midway across the gap, where the two surfaces meet.
Vec3 contactPoint(const Skeleton& s, const Site& a, const Site& b);

enum class Motion { None, J, Z, Shake };

struct Pose {
    std::string sign;
    Hold hold;
    JointAngles angles{};   // solved: the contacts touch and nothing passes through anything
    JointAngles written{};  // as the table gives them, before solving
    std::vector<Contact> contacts;
    std::array<bool, kChains> extended{};  // the chains the row calls straight
    std::array<bool, kChains> curled{};    // the fingers the row closes into the palm
    Motion motion = Motion::None;
};

inline Skeleton skeleton(const Pose& p) { return forwardKinematics(p.hold, p.angles); }

// Pose a at t = 0 to pose b at t = 1: joint angles and wrist blend linearly, the forearm's
// orientation along the shortest turn. The result keeps a's name, contacts and marks below
// t = 0.5 and b's from there; its motion is none.
Pose interpolate(const Pose& a, const Pose& b, float t);

}  // namespace hand
