// What the progress and review screens draw alike: the colour of a sign's box, and texts kept
// inside the room they have.
#pragma once

#include "engine/display/Shapes.h"

namespace quindle {

// Grey for a new sign, red for a weak one, then orange, yellow and two greens up to mastered.
eng::Color boxColour(int box);

// Squeezes the text across so it is no wider than `room` (a longer translation, a narrow area).
void fitWidth(eng::Text& text, float room);

}  // namespace quindle
