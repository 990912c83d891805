// Inverse kinematics for a pose: from the angles a pose table row writes, the nearest angles
// (within every joint's limits) at which the row's contacts touch and no two chains, nor a finger
// and the palm, pass into each other.
#pragma once
#include <string>
#include <vector>

#include "hand/Pose.h"

namespace hand {

// How far flesh may press into flesh (millimetres) before it counts as passing through.
constexpr float kPressDepth = 1.0f;
// How far apart two sites that should touch may stay (millimetres).
constexpr float kTouchTolerance = 0.5f;

struct Solution {
    JointAngles angles{};
    bool ok = false;
    std::string error;  // what could not be reached, when not ok
};

// Solves from the pose's hold, written angles and contacts; the chains it calls extended keep
// their bends as written more firmly than the others.
Solution solveContacts(const Pose& pose);

// Every two sites that may not overlap: bones of different chains, and the middle and end bones
// of each chain against the palm.
const std::vector<Contact>& collisionPairs();

struct Overlap {
    Contact sites;
    float depth;  // how far the two surfaces overlap, millimetres
};
// The pairs of collisionPairs() that overlap by more than `allowed` millimetres.
std::vector<Overlap> overlaps(const Skeleton& s, float allowed);

}  // namespace hand
