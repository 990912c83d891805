// Start-up: runs once per launch, fills the globals and `myapp`, and opens the main menu.
#pragma once

namespace eng {
class Engine;
}

namespace quindle {

void start(eng::Engine& engine);

}  // namespace quindle
