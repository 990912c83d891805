// The letter list: a tile for each of a to z; a tile speaks its letter and opens its card.
#include "scene/Scene.h"
#include "scenes/scenes.h"
#include "scenes/sign_browser.h"

namespace quindle {

std::unique_ptr<eng::Scene> new_scr_quindle_list() { return newSignList(letterSet()); }

}  // namespace quindle
