// The movements of J, Z and 10 as rigid motions of the whole hand over a loop, and the landmarks
// along them. The loop holds the start a moment, moves, holds the end, and starts again.
#pragma once
#include <vector>

#include "hand/Pose.h"

namespace hand {

// Seconds of one loop of the pose's movement (0 for a still pose).
float loopSeconds(Motion m);
// Where the movement is at `seconds` into the loop: 0 at its start, 1 at its end.
float movementAt(Motion m, float seconds);
// The hand's rigid motion at movement u (0..1), in the signer's frame.
Rigid motionAt(const Pose& pose, float u);

// The path a printed chart draws for the movement: points in the signer's frame, start to end,
// set a little beside the moving fingertip so the arrow does not cover the finger. `bothWays`:
// the movement goes to and fro (an arrowhead at each end). Empty for a still pose.
struct MotionTrail {
    std::vector<Vec3> points;
    bool bothWays = false;
};
MotionTrail motionTrail(const Pose& pose);

}  // namespace hand
