// Where each sign picture puts the hand and where its tile's label goes: the picture's square,
// the same for every sign at one scale, with the hand moved a little away from the label's
// corner. Shared by the pictures' generator and the test that checks the tiles as the app
// lays them out, so both see the hand in the same place.
#pragma once
#include <string>

#include "hand/Renderer.h"

namespace signlayout {

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// The label's corner, and whether it stands out beside the picture, over the tile's rim, where
// over the picture it would cover a finger in every corner.
struct Placement {
    Corner corner = Corner::TopLeft;
    bool beside = false;
};
// "top-left" ... "bottom-right", then " beside" for a label beside the picture; parsePlacement
// reads it back (false for anything else).
std::string placementName(const Placement& p);
bool parsePlacement(const std::string& name, Placement& out);

// Millimetres of the signer's space across every picture.
constexpr float kSpan = 210;

// The picture's square for `pose` with its label placed so; `error` says why the hand does not
// fit, if it does not.
hand::Framing pictureFraming(const hand::Pose& pose, const Placement& placement, std::string& error);

// The label's box as the sign list draws it, as shares of the picture's side from its top left:
// the sign's name in bold at 30 units over a picture of 50 (a letter) or 60 (a number), its dark
// rim included, set just inside the picture's corner, or beside the picture at the tile's edge.
// Only the part over the picture.
struct LabelBox {
    float x0, y0, x1, y1;
};
LabelBox labelBox(const std::string& sign, const Placement& placement);

}  // namespace signlayout
