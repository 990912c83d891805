// The id-to-screen table. The ids are the app's own names for its screens (the menu goes to
// "scr_voc_olympic", the driver reports "scr_quindle_practice"); each row says which screen, in
// which file, answers to one of them.
#include "scenes/SceneTable.h"

#include "engine/scene/Scene.h"
#include "scenes/SignSet.h"

namespace quindle {

namespace {

struct SceneEntry {
    const char* id;
    std::unique_ptr<eng::Scene> (*make)(Model& model);
};

const SceneEntry kScenes[] = {
    {"scr_main", newMainMenu},                                                             // the menu, the hub
    {"scr_players", newPlayerProfile},                                                     // the player's profile
    {"scr_quindle_list", [](Model& m) { return newSignList(m, letterSet()); }},            // letter tiles
    {"scr_quindle_content", [](Model& m) { return newSignCard(m, letterSet()); }},         // one letter card
    {"scr_quindle_list_numbers", [](Model& m) { return newSignList(m, numberSet()); }},    // number tiles
    {"scr_quindle_content_number", [](Model& m) { return newSignCard(m, numberSet()); }},  // one number card
    {"scr_quindle_practice", newPractice},                                                 // the untimed quiz
    {"scr_quindle_challenge", newChallenge},                                               // the timed game
    {"scr_voc_olympic", newRankingBoard},                                                  // the global ranking
    {"scr_progress", newProgress},                                                         // what the history shows
    {"scr_review", newReview},                                                             // the round on due signs
    {"scr_sign_check", [](Model& m) { return newSignCheck(m, letterSet()); }},         // a letter card's sign, signed
    {"scr_sign_check_number", [](Model& m) { return newSignCheck(m, numberSet()); }},  // a number card's sign, signed
    {"scr_sign_round", newSignRound},                                                  // signing letters and words
    {"scr_words", newWordReading},                                                     // reading spelled words
};

}  // namespace

void registerScenes(eng::Director& director, Model& model) {
    for (const SceneEntry& s : kScenes) director.define(s.id, [&model, make = s.make] { return make(model); });
}

}  // namespace quindle
