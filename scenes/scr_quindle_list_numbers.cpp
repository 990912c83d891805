// The number list: a tile for each of 1 to 10; a tile speaks its number and opens its card.
#include "scene/Scene.h"
#include "scenes/scenes.h"
#include "scenes/sign_browser.h"

namespace quindle {

std::unique_ptr<eng::Scene> new_scr_quindle_list_numbers() { return newSignList(numberSet()); }

}  // namespace quindle
