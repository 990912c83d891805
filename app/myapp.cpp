#include "app/myapp.h"

#include "Engine.h"
#include "app/database.h"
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

void MyApp::ShowAlert(const std::string& message) {
    if (!engine) return;
    eng::AlertOptions o;
    o.title = "Quindle";
    o.message = message;
    o.button = "Okay";
    o.titleIcon = "theme/icon_14.png";
    o.buttonIcon = "theme/icon_15.png";
    o.font = fontBold;
    o.widthFraction = 0.65f;
    o.scale = float(globals().GUIScale);
    engine->gui().alert(o);
}

void MyApp::play(const std::string& key) {
    auto it = sounds.find(key);
    if (engine && it != sounds.end()) engine->audio().play(it->second);
}

nlohmann::json appStateJson() {
    const Globals& g = globals();
    const MyApp& m = myapp();
    nlohmann::json my = {{"playerinfo", m.playerinfo},
                         {"gamelevel", m.gamelevel},
                         {"ranking_data", m.ranking_data},
                         {"player_rank_position", m.player_rank_position},
                         {"fontBold", m.fontBold},
                         {"appID", m.appID},
                         {"interstitialUnitID", m.interstitialUnitID}};
    if (m.image_no) my["image_no"] = *m.image_no;
    return {
        {"globals", {{"_W", g._W}, {"_H", g._H}, {"lang", g.lang}, {"isTablet", g.isTablet}, {"GUIScale", g.GUIScale}}},
        {"myapp", my}};
}

}  // namespace quindle
