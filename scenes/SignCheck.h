// What the sign check needs to watch the learner, for the screens that lead to it.
#pragma once

namespace eng {
class Engine;
}

namespace quindle {

// Whether the device has a camera that shows what it sees and the hand model is there: without
// both the sign check has nothing to watch with, and nothing leads to it.
bool canCheckSigns(eng::Engine& engine);

}  // namespace quindle
