// Every screen of the app by the id other screens and the driver go to. Start here: the table in
// scene_table.cpp says which file holds the screen behind each id.
#pragma once
#include <memory>

namespace eng {
class Director;
class Scene;
}  // namespace eng

namespace quindle {

struct Model;
struct SignSet;

std::unique_ptr<eng::Scene> newMainMenu(Model& model);                       // main_menu.cpp
std::unique_ptr<eng::Scene> newPlayerProfile(Model& model);                  // player_profile.cpp
std::unique_ptr<eng::Scene> newSignList(Model& model, const SignSet& set);   // sign_list.cpp
std::unique_ptr<eng::Scene> newSignCard(Model& model, const SignSet& set);   // sign_card.cpp
std::unique_ptr<eng::Scene> newPractice(Model& model);                       // practice.cpp
std::unique_ptr<eng::Scene> newChallenge(Model& model);                      // challenge.cpp
std::unique_ptr<eng::Scene> newRankingBoard(Model& model);                   // ranking_board.cpp
std::unique_ptr<eng::Scene> newProgress(Model& model);                       // progress.cpp
std::unique_ptr<eng::Scene> newReview(Model& model);                         // review.cpp
std::unique_ptr<eng::Scene> newSignCheck(Model& model, const SignSet& set);  // sign_check.cpp
std::unique_ptr<eng::Scene> newSignRound(Model& model);                      // sign_check.cpp
std::unique_ptr<eng::Scene> newWordReading(Model& model);                    // word_reading.cpp

// Defines every id of the table in the director, each screen handed `model`.
void registerScenes(eng::Director& director, Model& model);

}  // namespace quindle
