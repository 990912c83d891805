// Every screen of the app by the id other screens and the driver go to. Start here: the table in
// scene_table.cpp says which file holds the screen behind each id.
#pragma once
#include <memory>

namespace eng {
class Director;
class Scene;
}  // namespace eng

namespace quindle {

struct SignSet;

std::unique_ptr<eng::Scene> newMainMenu();                     // main_menu.cpp
std::unique_ptr<eng::Scene> newPlayerProfile();                // player_profile.cpp
std::unique_ptr<eng::Scene> newSignList(const SignSet& set);   // sign_list.cpp
std::unique_ptr<eng::Scene> newSignCard(const SignSet& set);   // sign_card.cpp
std::unique_ptr<eng::Scene> newPractice();                     // practice.cpp
std::unique_ptr<eng::Scene> newChallenge();                    // challenge.cpp
std::unique_ptr<eng::Scene> newRankingBoard();                 // ranking_board.cpp
std::unique_ptr<eng::Scene> newProgress();                     // progress.cpp
std::unique_ptr<eng::Scene> newReview();                       // review.cpp
std::unique_ptr<eng::Scene> newSignCheck(const SignSet& set);  // sign_check.cpp
std::unique_ptr<eng::Scene> newSignRound();                    // sign_check.cpp
std::unique_ptr<eng::Scene> newWordReading();                  // word_reading.cpp

// Defines every id of the table in the director.
void registerScenes(eng::Director& director);

}  // namespace quindle
