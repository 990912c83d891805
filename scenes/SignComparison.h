// The right sign beside the one the learner chose, each with what marks it out: what review and
// practice show after a wrong answer.
#pragma once
#include <string>

namespace eng {
class Group;
}

namespace quindle {

// How long the two hands stand side by side before the round goes on.
constexpr double kComparisonMs = 2200;

// Draws a dark panel across an area `width` wide, centred at height `centreY`, with the two hands
// on light grounds, a tick on the right one and a cross on the chosen one, each labelled and with
// its tell in `lang` below (on two lines when one would squeeze the letters). Objects named
// "compare_panel", "compare_right", "compare_chosen", "compare_right_tell", "compare_chosen_tell"
// (a tell's second line adds "_2").
void drawSignComparison(eng::Group& layer, float width, float centreY, const std::string& font,
                        const std::string& right, const std::string& chosen, const std::string& lang);

}  // namespace quindle
