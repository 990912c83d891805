// Every scene of the app, by the name other screens go to.
#pragma once
#include <memory>

namespace eng {
class Director;
class Scene;
}  // namespace eng

namespace quindle {

std::unique_ptr<eng::Scene> new_scr_main();
std::unique_ptr<eng::Scene> new_scr_players();
std::unique_ptr<eng::Scene> new_scr_quindle_list();
std::unique_ptr<eng::Scene> new_scr_quindle_content();
std::unique_ptr<eng::Scene> new_scr_quindle_list_numbers();
std::unique_ptr<eng::Scene> new_scr_quindle_content_number();
std::unique_ptr<eng::Scene> new_scr_quindle_practice();
std::unique_ptr<eng::Scene> new_scr_quindle_challenge();
std::unique_ptr<eng::Scene> new_scr_voc_olympic();

void registerScenes(eng::Director& director);

}  // namespace quindle
