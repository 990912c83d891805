// The number card: one sign shown large, stepped through 1 to 10 with the arrows, wrapping at both ends.
#include "scene/Scene.h"
#include "scenes/scenes.h"
#include "scenes/sign_browser.h"

namespace quindle {

std::unique_ptr<eng::Scene> new_scr_quindle_content_number() { return newSignCard(numberSet()); }

}  // namespace quindle
