#include "scenes/scenes.h"

#include "scene/Scene.h"

namespace quindle {

void registerScenes(eng::Director& d) {
    d.define("scr_main", new_scr_main);
    d.define("scr_players", new_scr_players);
    d.define("scr_quindle_list", new_scr_quindle_list);
    d.define("scr_quindle_content", new_scr_quindle_content);
    d.define("scr_quindle_list_numbers", new_scr_quindle_list_numbers);
    d.define("scr_quindle_content_number", new_scr_quindle_content_number);
    d.define("scr_quindle_practice", new_scr_quindle_practice);
    d.define("scr_quindle_challenge", new_scr_quindle_challenge);
    d.define("scr_voc_olympic", new_scr_voc_olympic);
}

}  // namespace quindle
