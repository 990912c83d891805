// The landmarks of the signs: 21 points per hand, as a webcam hand tracker reports them, from
// the model's true joint positions. Everything a caller needs: the table, a pose's landmarks,
// a moving sign's path over its loop, and blending between two poses.
//
//     #include "hand/Landmarks.h"
//     const hand::Pose* f = hand::signs().find("f");
//     hand::Landmarks points = hand::landmarks(*f);                  // still
//     auto path = hand::motionPath(*hand::signs().find("j"), 30);    // 30 frames over J's loop
//     hand::Pose between = hand::interpolate(*f, *hand::signs().find("g"), 0.5f);
#pragma once
#include <array>
#include <vector>

#include "hand/Motion.h"
#include "hand/PoseTable.h"

namespace hand {

// Wrist 0; thumb 1-4; index 5-8; middle 9-12; ring 13-16; pinky 17-20, each from its base joint
// to its tip (the tip: the very end of the finger). Millimetres in the signer's frame: x toward
// the signer's left (the viewer's right), y up, z toward the viewer, the wrist joint at the
// origin of the still pose.
using Landmarks = std::array<Vec3, 21>;

// The still pose's landmarks; a left hand's are the right hand's mirror image (x negated).
Landmarks landmarks(const Pose& pose, bool leftHanded = false);

// The landmarks at `frames` evenly spaced times over one loop of the movement, from its start;
// a still pose gives one frame.
std::vector<Landmarks> motionPath(const Pose& pose, int frames, bool leftHanded = false);

}  // namespace hand
