// Where to look for the hand: the square crop the landmark network reads, from a palm
// detection or from the last frame's landmarks. The crop is turned so that the hand points up
// in it, which is how the network was trained.
#pragma once
#include "signcheck/HandTracker.h"

namespace signcheck {

// From the wrist's centre and the middle finger's base, and the palm box (pixels).
Region regionFromPalm(Point wrist, Point middleBase, float boxW, float boxH, float boxCx, float boxCy);
// From the last frame's landmarks in pixels.
Region regionFromLandmarks(const Landmarks& image);

// The picture point of crop point (u, v), for a crop `side` pixels wide.
void cropToImage(const Region& r, int side, float u, float v, float& x, float& y);

}  // namespace signcheck
