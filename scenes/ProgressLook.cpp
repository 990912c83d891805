/*
 * Looks box colours up in a fixed table and narrows texts through xScale alone.
 */
#include "scenes/ProgressLook.h"

#include <algorithm>

namespace quindle {

eng::Color boxColour(int box) {
    static const eng::Color kColours[] = {
        eng::Color::rgb(176, 170, 160),  // new
        eng::Color::rgb(232, 72, 56),    // weak: answered wrong last
        eng::Color::rgb(246, 150, 40),   // learning
        eng::Color::rgb(246, 210, 60),   // getting there
        eng::Color::rgb(150, 212, 70),   // good
        eng::Color::rgb(60, 170, 70),    // mastered
    };
    // Boxes out of range take the nearest end: 7 draws as 5.
    return kColours[std::clamp(box, 0, 5)];
}

void fitWidth(eng::Text& text, float room) {
    // Width 120 in room 96 sets xScale to 0.8; a text that fits keeps its old scale.
    if (text.width() > room && text.width() > 0) text.xScale = room / text.width();
}

}  // namespace quindle
