/*
 * Keeps the program's one MyApp and one Globals, each created on first request, and offers the
 * helpers that read them: the clock, alerts, sounds and a JSON snapshot of both. The clock, alerts
 * and sounds also use the engine, and each tests for it first, so they can be called before it is
 * set.
 */
#include "model/myapp.h"

#include "Engine.h"
#include "model/database.h"
#include "model/history.h"
#include "model/translations.h"
#include "ui/Gui.h"

namespace quindle {

MyApp::MyApp() = default;
MyApp::~MyApp() = default;

MyApp& myapp() {
    static MyApp m;
    return m;
}

Globals& globals() {
    static Globals g;
    return g;
}

// Launch time plus the engine's running time; without an engine it stays at the launch time.
int64_t wallNowMs() {
    const MyApp& m = myapp();
    return m.launchWallMs + (m.engine ? int64_t(m.engine->now()) : 0);
}

void MyApp::ShowAlert(const std::string& message) {
    if (!engine) return;
    eng::AlertOptions o;
    o.title = "Quindle";
    o.message = message;
    o.button = translations("Okay", globals().lang);
    o.titleIcon = "theme/icon_14.png";
    o.buttonIcon = "theme/icon_15.png";
    o.font = fontBold;
    o.widthFraction = 0.65f;
    o.scale = float(globals().guiScale);
    engine->gui().alert(o);
}

void MyApp::play(const std::string& key) {
    // find() rather than [], which would add an entry for an unknown key.
    auto it = sounds.find(key);
    if (engine && it != sounds.end()) engine->audio().play(it->second);
}

nlohmann::json appStateJson() {
    const Globals& g = globals();
    const MyApp& m = myapp();
    nlohmann::json my = {{"playerinfo", playerInfoJson(m.playerInfo)},
                         {"gamelevel", levelsJson(m.levels)},
                         {"ranking_data", rankingRowsJson(m.rankingData)},
                         {"player_rank_position", m.playerRankPosition},
                         {"fontBold", m.fontBold},
                         {"appID", m.appId},
                         {"interstitialUnitID", m.interstitialUnitId}};
    // Left out altogether, not written as null, while no image number is set.
    if (m.imageNo) my["image_no"] = *m.imageNo;
    my["left_handed"] = m.leftHanded;
    my["music_on"] = m.musicOn;
    return {{"globals",
             {{"_W", g.width}, {"_H", g.height}, {"lang", g.lang}, {"isTablet", g.isTablet}, {"GUIScale", g.guiScale}}},
            {"myapp", my}};
}

}  // namespace quindle
