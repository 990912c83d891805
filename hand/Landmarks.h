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
#include "hand/Points.h"
#include "hand/PoseTable.h"

namespace hand {

// Landmarks (hand/Points.h) here are millimetres in the signer's frame: x toward the signer's left
// (the viewer's right), y up, z toward the viewer, the wrist joint at the origin of the still
// pose; a finger's tip is its very end.

// The still pose's landmarks; a left hand's are the right hand's mirror image (x negated).
Landmarks landmarks(const Pose& pose, bool leftHanded = false);

// The landmarks at `frames` evenly spaced times over one loop of the movement, from its start;
// a still pose gives one frame.
std::vector<Landmarks> motionPath(const Pose& pose, int frames, bool leftHanded = false);

}  // namespace hand
