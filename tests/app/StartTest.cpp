// Start-up: the language and tablet rules as tables, and the sequence as the app meets it: what
// is ready when the menu is first asked for, the seeds, the per-platform settings and the ads.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Start.h"
#include "model/Model.h"
#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"

namespace {

using nlohmann::json;
using quindle::appModel;

TEST(StartRules, LanguageChoice) {
    struct Case {
        const char *platform, *locale, *language;
        bool simulator;
        const char* want;
        bool chosen = false;  // the language named on the command line
    } cases[] = {
        {"android", "zh_TW", "", false, "zh-Hant"},
        {"android", "zh_HK", "", false, "zh-Hant"},
        {"android", "zh-HK", "", false, "zh-Hant"},
        {"android", "zh_CN", "", false, "zh-Hans"},
        {"android", "zh_SG", "", false, "zh-Hans"},
        {"android", "zh_MO", "", false, "zh-Hans"},
        {"android", "fr_FR", "", false, "fr"},
        {"android", "pt_BR", "", false, "pt"},
        {"ios", "en_US", "zh-Hant-HK", false, "zh-Hant"},
        {"ios", "en_US", "zh-Hans-HK", false, "zh-Hans"},
        {"ios", "en_US", "zh-Hant-TW", false, "zh-Hant-TW"},
        {"ios", "zh_TW", "fr-CA", false, "fr-CA"},
        {"ios", "zh_TW", "fr-CA", true, "en"},
        {"android", "zh_TW", "", true, "en"},
        {"desktop", "zh_TW.UTF-8", "", false, "zh-Hant"},
        {"desktop", "zh_Hant_TW", "", false, "zh-Hant"},
        {"desktop", "zh_CN", "", false, "zh-Hans"},
        {"desktop", "de_DE", "", false, "de"},
        {"desktop", "", "", false, "en"},
        // The desktop follows its locale unless --language names one.
        {"desktop", "en_US", "ja", false, "ja", true},
        {"desktop", "fr_FR", "de", false, "de", true},
        {"desktop", "en_US", "zh-Hant-HK", false, "zh-Hant", true},
        {"desktop", "de_DE", "ja", true, "en", true},
        {"ios", "", "", false, "en"},
    };
    for (const Case& c : cases) {
        eng::SystemInfo s;
        s.platform = c.platform;
        s.localeId = c.locale;
        eng::splitLocale(c.locale, s.localeLanguage, s.localeCountry);
        // querySystem strips the codeset before anything reads the identifier.
        s.localeId = s.localeId.substr(0, s.localeId.find('.'));
        s.language = c.language;
        s.languageChosen = c.chosen;
        s.simulator = c.simulator;
        EXPECT_EQ(quindle::chooseLanguage(s), c.want) << c.platform << " " << c.locale << " " << c.language;
    }
}

TEST(StartRules, TabletRule) {
    struct Case {
        const char* model;
        int w, h;
        bool tablet;
    } cases[] = {
        {"Android", 720, 1280, true},  // the height reaches 1024
        {"Android", 480, 800, false}, {"Android", 1024, 600, true}, {"Android", 640, 1023, false},
        {"iPad", 768, 1024, true},    {"iPhone", 640, 960, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quindle::isTabletScreen(eng::chooseContentArea(c.model, c.w, c.h)), c.tablet) << c.w << "x" << c.h;
}

TEST(Start, EverythingTheMenuNeedsIsReadyBeforeItIsBuilt) {
    qtest::AppOptions o;
    o.platform = "android";
    o.model = "Pixel";
    o.locale = "zh_TW";
    o.screenW = 480;
    o.screenH = 800;
    std::string docs = qtest::makeTempDir("quindle-start");
    o.documents = docs;
    o.holdFirstScene = true;
    qtest::App app(o);
    // start() has run; the menu it asked for is built at the next safe point.
    EXPECT_EQ(app.scene(), "");
    EXPECT_EQ(qtest::readFile(docs + "/voc.sqlite"), qtest::readFile(std::string(QUINDLE_ASSETS) + "/voc.sqlite"));
    EXPECT_EQ(qtest::readFile(docs + "/ranking_data.json"),
              qtest::readFile(std::string(QUINDLE_ASSETS) + "/ranking_data.json"));
    EXPECT_FALSE(std::filesystem::exists(docs + "/playerinfo.json"));  // the menu's own seeds
    EXPECT_FALSE(std::filesystem::exists(docs + "/levels.json"));
    EXPECT_EQ(appModel().lang, "zh-Hant");
    app.engine->safePoint();
    EXPECT_EQ(app.scene(), "scr_main");
    EXPECT_TRUE(std::filesystem::exists(docs + "/levels.json"));

    json st = app.state();
    EXPECT_EQ(st["globals"]["lang"], "zh-Hant");
    EXPECT_EQ(st["globals"]["_W"], 320);
    EXPECT_EQ(st["globals"]["_H"], 512);
    EXPECT_EQ(st["globals"]["isTablet"], false);
    EXPECT_EQ(st["globals"]["GUIScale"], 1.0);
    EXPECT_EQ(st["myapp"]["fontBold"], "Droid Sans Bold");
    EXPECT_EQ(st["myapp"]["appID"], QUINDLE_ANDROID_APP_ID);
    EXPECT_EQ(st["myapp"]["interstitialUnitID"], QUINDLE_ANDROID_INTERSTITIAL_ID);
    EXPECT_EQ(appModel().bannerUnitId, QUINDLE_ANDROID_BANNER_ID);
    // The menu's own sounds are there at once; the later screens' effects after its first frame.
    for (const char* k : {"music", "drop1"}) {
        ASSERT_TRUE(appModel().sounds.count(k)) << k;
        EXPECT_GE(appModel().sounds[k], 0) << k;
    }
    EXPECT_FALSE(appModel().sounds.count("good"));

    // The ad service started during start-up; loads wait for its "init"; a failed banner is never
    // asked for again.
    json ev = app.events();
    ASSERT_FALSE(ev["ads"].empty());
    EXPECT_EQ(ev["ads"][0]["action"], "start");
    // Directed at children, at the most restrictive rating.
    EXPECT_EQ(ev["ads"][0]["child_directed"], true);
    EXPECT_EQ(ev["ads"][0]["max_content_rating"], "G");
    EXPECT_EQ(ev["ads"].size(), 1u);
    app.advance(10000);
    for (const char* k : {"good", "bad", "tick"}) {
        ASSERT_TRUE(appModel().sounds.count(k)) << k;
        EXPECT_GE(appModel().sounds[k], 0) << k;
    }
    ev = app.events();
    int bannerLoads = 0, shows = 0;
    for (auto& a : ev["ads"]) {
        if (a["action"] == "load" && a.value("type", "") == "banner") ++bannerLoads;
        if (a["action"] == "show") ++shows;
    }
    EXPECT_EQ(bannerLoads, 1);
    EXPECT_EQ(shows, 0);
    std::filesystem::remove_all(docs);
}

TEST(Start, OtherPlatformsAndALoadedBanner) {
    qtest::AppOptions o;
    o.platform = "ios";
    o.model = "iPad";
    o.language = "zh-Hans-HK";
    o.screenW = 768;
    o.screenH = 1024;
    o.fakeAds = true;
    qtest::App app(o);
    json st = app.state();
    EXPECT_EQ(st["globals"]["lang"], "zh-Hans");
    EXPECT_EQ(st["globals"]["_W"], 360);
    EXPECT_EQ(st["globals"]["_H"], 480);
    EXPECT_EQ(st["globals"]["GUIScale"], 0.7);
    EXPECT_EQ(st["myapp"]["fontBold"], "HelveticaNeue");
    EXPECT_EQ(st["myapp"]["appID"], QUINDLE_IOS_APP_ID);
    EXPECT_EQ(appModel().bannerUnitId, QUINDLE_IOS_BANNER_ID);
    app.advance(100);
    std::vector<std::string> seen;
    json ads = app.events()["ads"];
    for (auto& a : ads) seen.push_back(a["action"].get<std::string>() + " " + a.value("type", ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"start ", "init ", "load banner", "load interstitial", "loaded banner",
                                              "loaded interstitial", "show banner"}));
}

}  // namespace
