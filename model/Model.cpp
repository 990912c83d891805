/*
 * Holds the app's one shared model and passes its requests for time, message boxes and sounds on
 * to the engine. Without an engine the clock stands at the launch time and the other two do
 * nothing. appStateJson gathers the model's state into one JSON report.
 */
#include "model/Model.h"

#include "engine/Engine.h"
#include "engine/ui/Gui.h"
#include "model/Database.h"
#include "model/History.h"
#include "model/Translations.h"

namespace quindle {

Model::Model() = default;
// Defined here, where Database and History are complete types, as their unique_ptrs need.
// `history` is declared after `db`, so it is destroyed first.
Model::~Model() = default;

Model& appModel() {
    static Model m;
    return m;
}

int64_t Model::wallNowMs() const { return launchWallMs + (engine ? int64_t(engine->now()) : 0); }

int64_t wallNowMs() { return appModel().wallNowMs(); }

void Model::ShowAlert(const std::string& message) {
    if (!engine) return;
    eng::AlertOptions o;
    o.title = "Quindle";
    o.message = message;
    o.button = translations("Okay", lang);
    o.titleIcon = "theme/icon_14.png";
    o.buttonIcon = "theme/icon_15.png";
    o.font = fontBold;
    o.widthFraction = 0.65f;
    o.scale = float(guiScale);
    engine->gui().alert(o);
}

void Model::play(const std::string& key) {
    // Looked up with find, not [], so an unknown key stays silent and adds no entry.
    auto it = sounds.find(key);
    if (engine && it != sounds.end()) engine->audio().play(it->second);
}

nlohmann::json appStateJson(const Model& m) {
    nlohmann::json my = {{"playerinfo", playerInfoJson(m.playerInfo)},
                         {"gamelevel", levelsJson(m.levels)},
                         {"ranking_data", rankingRowsJson(m.rankingData)},
                         {"player_rank_position", m.playerRankPosition},
                         {"fontBold", m.fontBold},
                         {"appID", m.appId},
                         {"interstitialUnitID", m.interstitialUnitId}};
    // The key is left out, not null, while no card is set.
    if (m.imageNo) my["image_no"] = *m.imageNo;
    my["left_handed"] = m.leftHanded;
    my["music_on"] = m.musicOn;
    return {{"globals",
             {{"_W", m.width}, {"_H", m.height}, {"lang", m.lang}, {"isTablet", m.isTablet}, {"GUIScale", m.guiScale}}},
            {"myapp", my}};
}

}  // namespace quindle
