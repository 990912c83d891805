// The start sequence, in the order the screens rely on: the language is known before anything
// is shown, the seeds are in place before the menu opens the database.
#include "app/Start.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "engine/core/Console.h"
#include "engine/ui/Gui.h"
#include "model/Database.h"
#include "model/Model.h"
#include "model/Utility.h"
#include "net/RankingRequests.h"
#include "scenes/SceneTable.h"

#ifndef QUINDLE_ANDROID_APP_ID
#define QUINDLE_ANDROID_APP_ID ""
#define QUINDLE_ANDROID_BANNER_ID ""
#define QUINDLE_ANDROID_INTERSTITIAL_ID ""
#define QUINDLE_IOS_APP_ID ""
#define QUINDLE_IOS_BANNER_ID ""
#define QUINDLE_IOS_INTERSTITIAL_ID ""
#endif

namespace quindle {

std::string chooseLanguage(const eng::SystemInfo& s) {
    std::string lang;
    if (s.platform == "desktop" && s.languageChosen) {
        // A language named on the desktop's command line wins over its locale.
        lang = s.language;
    } else if (s.platform == "android" || s.platform == "desktop") {
        if (s.localeLanguage == "zh") {
            // The desktop's locale may carry a script or a codeset ("zh_Hant_TW", "zh_TW.UTF-8"):
            // its language and region are what the rule looks at.
            std::string id = s.platform == "desktop" ? s.localeLanguage + "_" + s.localeCountry : s.localeId;
            lang = (id == "zh_TW" || id == "zh_HK" || id == "zh-HK") ? "zh-Hant" : "zh-Hans";
        } else {
            lang = s.localeLanguage;
        }
    } else {
        lang = s.language;
    }
    if (s.simulator) lang = "en";
    if (lang == "zh-Hant-HK") lang = "zh-Hant";
    else if (lang == "zh-Hans-HK")
        lang = "zh-Hans";
    if (lang.empty()) lang = "en";
    return lang;
}

bool isTabletScreen(const eng::ContentArea& a) {
    long fullW = std::lround((a.screenRight() - a.screenLeft()) * a.scale);
    long fullH = std::lround((a.screenBottom() - a.screenTop()) * a.scale);
    return fullW >= 1024 || fullH >= 1024;
}

namespace {

// The menu needs its music (streamed, so opening it costs next to nothing) and its buttons' drop;
// the effects of the later screens are decoded once the menu's first frame is out, and no later
// screen can be reached before that frame.
void loadSounds(eng::Engine& engine) {
    Model& app = appModel();
    eng::Audio& audio = engine.audio();
    app.sounds["music"] = audio.loadMusic("music/Happy_Crossroads_full_mix_mp3.mp3");
    app.sounds["drop1"] = audio.load("music/drop1.mp3");
    auto frames = std::make_shared<int>(0);
    auto task = std::make_shared<eng::TaskId>(0);
    *task = engine.scheduler().onFrame([&engine, frames, task](double) {
        if (++*frames < 2) return;  // the first frame's update runs before it is drawn
        eng::Audio& audio = engine.audio();
        Model& app = appModel();
        app.sounds["good"] = audio.load("music/claphand.mp3");
        app.sounds["bad"] = audio.load("music/lose.mp3");
        app.sounds["tick"] = audio.load("music/tick.mp3");
        engine.scheduler().cancel(*task);
    });
}

void startAds(eng::Engine& engine) {
    Model& app = appModel();
    eng::Ads& ads = engine.ads();
    // A children's app: every request is child-directed at the most restrictive rating.
    ads.setAudience(eng::AdAudience{true, true, "G"});
    // Test mode off: the identifiers themselves decide (the build's defaults are test units).
    ads.start(app.appId, false, [&ads](const eng::AdEvent& e) {
        if (e.phase == "init") {
            ads.load(eng::AdType::Banner, appModel().bannerUnitId);
            ads.load(eng::AdType::Interstitial, appModel().interstitialUnitId);
        } else if (e.phase == "loaded" && e.type == eng::AdType::Banner) {
            ads.show(eng::AdType::Banner);
        }
        // Anything else (an interstitial loaded, an ad that failed) needs nothing now: the menu
        // shows the interstitial, and a failed banner is not asked for again this launch.
    });
}

}  // namespace

void start(eng::Engine& engine) {
    Model& app = appModel();
    const eng::SystemInfo& sys = engine.system();

    // 1. The status bar: the desktop window has none to hide.
    // 2. The model, utility, the ad service and SQLite.
    app.engine = &engine;
    if (app.launchWallMs < 0)
        app.launchWallMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count() -
            int64_t(engine.now());
    setFolders(sys.resourceDir, sys.documentsDir);
    net::setClient(&engine.http());
    Database::initialize();
    // 3. The particle package keeps its debug output off by default.
    // 4. The GUI kit and its theme.
    engine.gui().theme = app.theme;
    // 5. Tablet rule.
    app.isTablet = isTabletScreen(engine.area());
    app.guiScale = app.isTablet ? 0.7 : 1;
    // 6. Content area and the first language.
    app.width = engine.area().width;
    app.height = engine.area().height;
    app.lang = "en";
    // 7. Sounds: the music the menu starts with, the effects once its first frame is out.
    eng::Audio& audio = engine.audio();
    loadSounds(engine);
    // 8. Empty records until the menu loads them.
    app.playerInfo = PlayerInfo();
    app.musicChoiceApplied = false;  // the first menu of this run starts as the player left the music
    app.toldProgressNotKept = app.levelsUnsaved = app.databaseChecked = false;
    app.levels.clear();
    app.rankingData.clear();
    app.playerRankPosition = "";
    // 9. Per-platform settings.
    if (sys.platform == "android") {
        app.fontBold = "Droid Sans Bold";
        app.appId = QUINDLE_ANDROID_APP_ID;
        app.bannerUnitId = QUINDLE_ANDROID_BANNER_ID;
        app.interstitialUnitId = QUINDLE_ANDROID_INTERSTITIAL_ID;
    } else {
        app.fontBold = "HelveticaNeue";
        app.appId = QUINDLE_IOS_APP_ID;
        app.bannerUnitId = QUINDLE_IOS_BANNER_ID;
        app.interstitialUnitId = QUINDLE_IOS_INTERSTITIAL_ID;
    }
    engine.gui().font = app.fontBold;
    // 10. Mix with other apps' sound.
    audio.setAmbient();
    // 11. Language.
    app.lang = chooseLanguage(sys);
    // 12. Advertising.
    startAds(engine);
    // 13. The files the menu opens first.
    setup_FILE("voc.sqlite");
    setup_FILE("ranking_data.json");
    // 14. The main menu, at once.
    registerScenes(engine.director(), app);
    engine.director().gotoScene("scr_main", eng::Effect::None, 0);
}

}  // namespace quindle
