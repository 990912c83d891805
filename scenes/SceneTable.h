// Every screen of the app by the id other screens and the driver go to. Start here: the table in
// SceneTable.cpp says which file holds the screen behind each id.
#pragma once
#include <memory>

namespace eng {
class Director;
class Scene;
}  // namespace eng

namespace quindle {

struct Model;
struct SignSet;

std::unique_ptr<eng::Scene> newMainMenu(Model& model);                       // MainMenu.cpp
std::unique_ptr<eng::Scene> newPlayerProfile(Model& model);                  // PlayerProfile.cpp
std::unique_ptr<eng::Scene> newSignList(Model& model, const SignSet& set);   // SignList.cpp
std::unique_ptr<eng::Scene> newSignCard(Model& model, const SignSet& set);   // SignCard.cpp
std::unique_ptr<eng::Scene> newPractice(Model& model);                       // Practice.cpp
std::unique_ptr<eng::Scene> newChallenge(Model& model);                      // Challenge.cpp
std::unique_ptr<eng::Scene> newRankingBoard(Model& model);                   // RankingBoard.cpp
std::unique_ptr<eng::Scene> newProgress(Model& model);                       // Progress.cpp
std::unique_ptr<eng::Scene> newReview(Model& model);                         // Review.cpp
std::unique_ptr<eng::Scene> newSignCheck(Model& model, const SignSet& set);  // SignCheck.cpp
std::unique_ptr<eng::Scene> newSignRound(Model& model);                      // SignCheck.cpp
std::unique_ptr<eng::Scene> newWordReading(Model& model);                    // WordReading.cpp

// Defines every id of the table in the director, each screen handed `model`.
void registerScenes(eng::Director& director, Model& model);

}  // namespace quindle
