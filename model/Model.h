// What the screens show and change, in one place: what start-up found of the device (the content
// area, the language), the player's records, the board's list, the open database and history, the
// player's settings. The app runs on one (`appModel()`) and hands it to each screen; a test may
// build a screen with a model of its own. Main thread only.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "model/LevelRecord.h"
#include "model/PlayerInfo.h"
#include "model/RankingList.h"

namespace eng {
class Engine;
}

namespace quindle {

class Database;  // the open player database (model/Database.h)
class History;   // its answer history (model/History.h)

struct Model {
    int width = 320, height = 512;  // the content area, content units
    std::string lang = "en";        // the interface language, second key of every text lookup
    bool isTablet = false;
    double guiScale = 1;  // scale of the message box
    std::string theme = "quindle";
    std::string bannerUnitId;

    // "music", "drop1", "good", "bad" (and "tick", the clock's tick in the challenge).
    std::map<std::string, eng::SoundId> sounds;
    PlayerInfo playerInfo;
    LevelList levels;
    RankingRows rankingData;  // the board's list, "ranking_data.json" until the server answers
    std::string playerRankPosition;
    std::string fontBold;
    std::string appId, interstitialUnitId;
    std::unique_ptr<Database> db;      // opened by the main menu each time it is built
    std::unique_ptr<History> history;  // opened with db, on a connection of its own
    // The wall time at launch, ms since 1970: what the answers' dates count from. Start-up takes
    // the system's when nothing (the --date option) set it before.
    int64_t launchWallMs = -1;
    std::optional<int> imageNo;  // the sign browser's card, from 1
    bool leftHanded = false;     // every hand shown as a left hand makes the sign (a player setting)
    // The player's last choice on the menu's music toggle (a player setting); the run's first menu
    // starts with it, later menus of the run with the music on.
    bool musicOn = true;
    bool musicChoiceApplied = false;
    // What the run has found of the documents folder: the player told that progress can't be kept
    // there (once a run), the level list in memory newer than levels.json (its save failed), the
    // player database checked for damage.
    bool toldProgressNotKept = false;
    bool levelsUnsaved = false;
    bool databaseChecked = false;
    std::string serverUrl;  // the ranking server's base address, ending in "/"
    eng::Engine* engine = nullptr;

    // The modal message box: title "Quindle", the message, one "Okay" button. Returns at once.
    void ShowAlert(const std::string& message);
    // Plays a sound of `sounds` by key on a free channel.
    void play(const std::string& key);
    // The wall time now, ms since 1970: the launch's plus the app's own clock (virtual under the
    // driver, so a run with --date is the same run every time).
    int64_t wallNowMs() const;

    Model();
    ~Model();
};

// The model the app runs on, set up by start-up. The player-file functions that are not handed a
// model reach it here; screens are handed theirs and never call it.
Model& appModel();

// The app's model's wall time now (Model::wallNowMs).
int64_t wallNowMs();

// What the driver's `state` reports of the app: {"globals": ..., "myapp": ...}, the names the
// driver's readers know them by.
nlohmann::json appStateJson(const Model& model);

}  // namespace quindle
