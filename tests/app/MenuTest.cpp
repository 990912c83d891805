// The main menu as a user meets it: its layout on every content area, where each button leads and
// whether the menu stays, the interstitial's chance, the music, the registration with the
// ranking server, and launches with broken or existing stored files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "model/Model.h"
#include "net/RankingRequests.h"
#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"
#include "tests/support/HttpStub.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const kControls[] = {"letters", "numbers", "practice", "play", "player", "ranking", "music_toggle"};
const std::string kAssets = QUINDLE_ASSETS;

int count(const json& list, const std::function<bool(const json&)>& pred) {
    int n = 0;
    for (const auto& e : list) n += pred(e) ? 1 : 0;
    return n;
}

bool hasLine(const json& events, const std::string& part) {
    for (const auto& l : events["console"])
        if (l.get<std::string>().find(part) != std::string::npos) return true;
    return false;
}

TEST(MenuLayout, BalancedOnEveryContentArea) {
    struct Case {
        const char* model;
        int w, h, W, H;
    } cases[] = {{"iPhone", 640, 960, 320, 480},
                 {"Desktop", 640, 1024, 320, 512},
                 {"iPhone", 640, 1136, 320, 568},
                 {"Android", 720, 1280, 320, 570},
                 {"iPad", 768, 1024, 360, 480}};
    const std::map<std::string, float> size = {
        {"letters", 100},    {"numbers", 100},
        {"practice", 90},    {"play", 110 * 1.1f * 1.04f},  // pulse and tilt at their widest
        {"player", 70},      {"ranking", 80},
        {"music_toggle", 56}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        qtest::AppOptions o;
        o.model = c.model;
        o.screenW = c.w;
        o.screenH = c.h;
        qtest::App app(o);
        ASSERT_EQ(app.state()["globals"]["_H"], c.H);
        std::map<std::string, json> at;
        for (const char* n : kControls) {
            at[n] = app.find("name", n);
            ASSERT_FALSE(at[n].is_null()) << n;
            float half = size.at(n) / 2, x = at[n]["x"], y = at[n]["y"];
            EXPECT_GE(x - half, 0) << n;
            EXPECT_LE(x + half, c.W) << n;
            EXPECT_GE(y - half, 0) << n;
            EXPECT_LE(y + half, c.H - 50) << n << ": the banner's strip stays free";
        }
        for (const char* a : kControls)
            for (const char* b : kControls) {
                if (std::string(a) >= b) continue;
                float dx = std::fabs(float(at[a]["x"]) - float(at[b]["x"])),
                      dy = std::fabs(float(at[a]["y"]) - float(at[b]["y"]));
                float reach = (size.at(a) + size.at(b)) / 2;
                EXPECT_TRUE(dx >= reach || dy >= reach) << a << " overlaps " << b;
            }
        auto xOf = [&](const char* n) { return float(at[n]["x"]); };
        auto yOf = [&](const char* n) { return float(at[n]["y"]); };
        const float mid = c.W / 2.0f;
        EXPECT_FLOAT_EQ(yOf("letters"), yOf("numbers"));
        EXPECT_NEAR(mid - xOf("letters"), xOf("numbers") - mid, 0.5);
        EXPECT_NEAR(xOf("practice"), mid, 0.5);
        EXPECT_NEAR(xOf("play"), mid, 0.5);
        EXPECT_GT(yOf("practice"), yOf("letters"));
        EXPECT_GT(yOf("play"), yOf("practice"));
        EXPECT_LT(xOf("player"), xOf("play"));
        EXPECT_GT(xOf("ranking"), xOf("play"));
        EXPECT_GT(yOf("player"), yOf("play"));
        EXPECT_FLOAT_EQ(yOf("player"), yOf("ranking"));
        EXPECT_NEAR(mid - xOf("player"), xOf("ranking") - mid, 0.5);
        EXPECT_GT(xOf("music_toggle"), 0.8f * c.W);
        EXPECT_GT(yOf("music_toggle"), yOf("ranking"));
    }
}

TEST(Menu, ThePlayButtonPulses) {
    qtest::App app;
    // Frames land on 1000/60 ms steps: sample the pulse at whatever time the frame ran.
    for (int i = 0; i < 4; ++i) {
        app.advance(97);
        double t = app.ok({{"op", "advance"}, {"ms", 0}})["t"];
        json play = app.find("name", "play");
        double frameT = std::floor(t * 60 / 1000 + 1e-9) * 1000 / 60;
        EXPECT_NEAR(float(play["w"]), 110 * (1 + 0.1 * std::sin(frameT / 150)), 0.01) << t;
        EXPECT_NEAR(float(play["rotation"]), 2 * std::sin(frameT / 400), 0.01) << t;
    }
}

TEST(Menu, EachButtonLeadsToItsScreenAndOnlyThreeRemoveTheMenu) {
    struct Case {
        const char *button, *target;
        bool menuKept;
    } cases[] = {{"letters", "scr_quindle_list", true},      {"numbers", "scr_quindle_list_numbers", true},
                 {"practice", "scr_quindle_practice", true}, {"play", "scr_quindle_challenge", false},
                 {"ranking", "scr_voc_olympic", false},      {"player", "scr_players", false}};
    qtest::App app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        app.events();
        app.tapName(c.button);
        EXPECT_TRUE(app.engine->director().transitioning());  // a slide, not a jump
        app.advance(50);
        EXPECT_TRUE(app.engine->director().transitioning());
        app.advance(150);
        EXPECT_EQ(app.scene(), c.target);
        EXPECT_EQ(app.engine->director().find("scr_main") != nullptr, c.menuKept);
        json ev = app.events();
        EXPECT_EQ(count(ev["sounds"], [](const json& s) { return s["file"] == "music/drop1.mp3"; }), 1);
        app.goTo("scr_main");
        ASSERT_EQ(app.scene(), "scr_main");
    }
}

TEST(Menu, ASecondTapDuringTheSlideReachesNothingOfTheLeavingScreen) {
    struct Case {
        const char *first, *second, *target, *never;
    } cases[] = {{"ranking", "play", "scr_voc_olympic", "scr_quindle_challenge"},
                 {"letters", "numbers", "scr_quindle_list", "scr_quindle_list_numbers"},
                 {"player", "ranking", "scr_players", "scr_voc_olympic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        qtest::App app;
        app.tapName(c.first);
        app.advance(50);  // half-way through the slide, the menu's buttons still show
        app.tapName(c.second);
        app.advance(200);
        EXPECT_EQ(app.scene(), c.target);
        EXPECT_EQ(app.engine->director().find(c.never), nullptr);
        EXPECT_FALSE(app.engine->director().transitioning());
    }
}

TEST(Menu, ASecondTapDuringTheProfilesSlideSavesNothing) {
    qtest::App app;
    app.tapName("player");
    app.advance(200);
    app.tapName("home");
    app.advance(50);
    app.events();
    app.tapName("save");
    app.advance(200);
    EXPECT_EQ(app.scene(), "scr_main");
    json ev = app.events();
    EXPECT_TRUE(ev["alerts"].empty()) << ev.dump();
    EXPECT_TRUE(ev["requests"].empty()) << ev.dump();
}

TEST(Menu, EveryButtonButPlayGivesTheInterstitialAChance) {
    qtest::AppOptions o;
    o.fakeAds = true;
    qtest::App app(o);
    app.advance(100);  // the first interstitial has loaded
    app.events();
    auto outcomes = [&](const char* button, int presses) {
        int n = 0;
        for (int i = 0; i < presses; ++i) {
            app.tapName(button);
            json ads = app.events()["ads"];
            n += count(ads, [](const json& a) {
                return (a["action"] == "show" || a["action"] == "load") && a.value("type", "") == "interstitial";
            });
            app.advance(200);
            app.goTo("scr_main");
            app.advance(50);  // a used interstitial's replacement loads
            app.events();
        }
        return n;
    };
    EXPECT_EQ(outcomes("play", 15), 0);
    int total = 0;
    for (const char* b : {"letters", "numbers", "practice", "ranking", "player"}) total += outcomes(b, 12);
    // One press in three on average: 20 of 60, far from both 0 and 60.
    EXPECT_GE(total, 10);
    EXPECT_LE(total, 30);
}

TEST(Menu, AChanceWithoutALoadedInterstitialAsksForOneAndShowsNothing) {
    qtest::App app;  // no ad provider: every load fails
    app.advance(100);
    app.events();
    int loads = 0, shows = 0;
    for (int i = 0; i < 15; ++i) {
        app.tapName("letters");
        json ads = app.events()["ads"];
        loads += count(ads, [](const json& a) { return a["action"] == "load"; });
        shows += count(ads, [](const json& a) { return a["action"] == "show"; });
        app.advance(200);
        EXPECT_EQ(app.scene(), "scr_quindle_list");  // the move is not held up
        app.goTo("scr_main");
    }
    EXPECT_GT(loads, 0);
    EXPECT_EQ(shows, 0);
}

TEST(Menu, TheNumbersButtonShowsTheLettersPressedPicture) {
    qtest::App app;
    json numbers = app.find("name", "numbers");
    app.ok({{"op", "touch"}, {"phase", "began"}, {"x", numbers["x"]}, {"y", numbers["y"]}});
    json pressed = app.find("image", "button/btn_quindle_ovr.png");
    ASSERT_FALSE(pressed.is_null());
    EXPECT_EQ(pressed["name"], "numbers");
    app.ok({{"op", "touch"}, {"phase", "moved"}, {"x", 5}, {"y", 5}});
    app.ok({{"op", "touch"}, {"phase", "ended"}, {"x", 5}, {"y", 5}});
    app.advance(200);
    EXPECT_EQ(app.scene(), "scr_main");  // released away from it: nothing
}

TEST(Menu, MusicFollowsTheToggleAndTheMenusComingsAndGoings) {
    qtest::App app;
    json ev = app.events();
    ASSERT_EQ(count(ev["sounds"], [](const json&) { return true; }), 1);
    EXPECT_EQ(ev["sounds"][0], (json{{"file", "music/Happy_Crossroads_full_mix_mp3.mp3"},
                                     {"channel", 1},
                                     {"loops", -1},
                                     {"fade_in_ms", 5000},
                                     {"t", 0}}));
    auto channels = [&] {
        std::vector<std::string> out;
        json c = app.events()["channels"];
        for (auto& e : c) out.push_back(e["action"].get<std::string>() + std::to_string(e["channel"].get<int>()));
        return out;
    };
    using V = std::vector<std::string>;

    app.tapName("music_toggle");
    EXPECT_EQ(channels(), V{"pause1"});
    EXPECT_EQ(app.state()["scene_state"]["music_on"], false);
    EXPECT_EQ(app.find("image", "images/sound_off.png")["name"], "music_toggle");

    // Kept menu: hidden, then shown again with the music on even though the toggle was off.
    app.tapName("letters");
    app.advance(200);
    EXPECT_EQ(channels(), V{"pause1"});
    app.goTo("scr_main");
    EXPECT_EQ(channels(), V{"resume1"});
    EXPECT_FALSE(app.find("image", "images/sound_off.png").is_null());
    app.tapName("music_toggle");
    EXPECT_EQ(channels(), V{"resume1"});
    EXPECT_EQ(app.state()["scene_state"]["music_on"], true);

    // A removed menu is built anew: music from the start, toggle on.
    app.tapName("music_toggle");
    app.tapName("play");
    app.advance(200);
    app.events();
    app.goTo("scr_main");
    ev = app.events();
    EXPECT_EQ(count(ev["sounds"], [](const json& s) { return s["file"] == "music/Happy_Crossroads_full_mix_mp3.mp3"; }),
              1);
    EXPECT_EQ(app.state()["scene_state"]["music_on"], true);
    EXPECT_FALSE(app.find("image", "images/sound_on.png").is_null());
}

TEST(Menu, MusicTurnedOffStaysOffAtTheNextStartOnly) {
    const std::string docs = qtest::makeTempDir("quindle-music");
    qtest::AppOptions o;
    o.documents = docs;
    auto actions = [](const json& channels) {
        std::vector<std::string> out;
        for (const auto& e : channels) out.push_back(e["action"].get<std::string>());
        return out;
    };
    auto channels = [&](qtest::App& app) { return actions(app.events()["channels"]); };
    using V = std::vector<std::string>;
    {
        qtest::App app(o);
        app.tapName("music_toggle");
        EXPECT_EQ(app.state()["myapp"]["music_on"], false);
    }
    {
        // Started again: the music is opened as always, and held at once; the toggle shows off.
        qtest::App app(o);
        const json ev = app.events();
        EXPECT_EQ(count(ev["sounds"], [](const json& s) { return s["channel"] == 1; }), 1);
        EXPECT_EQ(actions(ev["channels"]), (V{"resume", "pause"}));
        EXPECT_EQ(app.state()["scene_state"]["music_on"], false);
        EXPECT_FALSE(app.find("image", "images/sound_off.png").is_null());
        // Within the run everything goes as before: a kept menu resumes on its return, a menu
        // built anew starts with the music on.
        app.tapName("letters");
        app.advance(200);
        app.goTo("scr_main");
        EXPECT_EQ(channels(app), (V{"pause", "resume"}));
        app.tapName("play");
        app.advance(200);
        app.goTo("scr_main");
        EXPECT_EQ(channels(app), (V{"pause", "resume"}));
        EXPECT_EQ(app.state()["scene_state"]["music_on"], true);
        // Turned off and on again, it starts on next time.
        app.tapName("music_toggle");
        app.tapName("music_toggle");
        EXPECT_EQ(app.state()["myapp"]["music_on"], true);
    }
    qtest::App app(o);
    EXPECT_EQ(app.state()["scene_state"]["music_on"], true);
    EXPECT_EQ(channels(app), V{"resume"});
}

// The player row as the test sees it in the documents folder.
json row1(const qtest::App& app) {
    json rows = qtest::queryDb(app.documents + "/voc.sqlite", "SELECT * FROM playerinfo WHERE id = 1");
    return rows.empty() ? json() : rows[0];
}

TEST(Registration, AnIdIsStoredOnlyWhenTheServerGivesAPlainToken) {
    struct Case {
        int status;
        std::string body;
        bool accepted;
    } cases[] = {{200, "k3Yq9ZpA", true},  {200, "k3Yq 9ZpA", false}, {200, "", false},
                 {200, "../../x", false},  {200, "abc\n", false},     {200, std::string(65, 'a'), false},
                 {500, "Internal", false}, {429, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        std::vector<std::string> queries;
        qtest::HttpStub stub([&](const std::string&, const std::string&) {
            return qtest::StubAnswer{c.status, c.body};
        });
        qtest::AppOptions o;
        o.server = stub.base();
        o.locale = "zh_TW";
        qtest::App app(o);
        app.settle();
        app.advance(20);
        ASSERT_EQ(stub.seen().size(), 1u);
        const std::string sent = stub.seen()[0];
        const std::string head =
            "/quindle/player_insert.php?flag=1&playername=UGxheWVy&country=VFc%3D&withphoto=1&key=";
        ASSERT_EQ(sent.rfind(head, 0), 0u) << sent;
        EXPECT_EQ(sent.size(), head.size() + 32);  // the install's key: 32 hex digits
        EXPECT_EQ(sent.find_first_not_of("0123456789abcdef", head.size()), std::string::npos) << sent;
        json row = row1(app);
        EXPECT_EQ(row["connected"], c.accepted ? "TRUE" : "FALSE");
        EXPECT_EQ(row["player_id"], c.accepted ? c.body : "");
        EXPECT_EQ(app.state()["myapp"]["playerinfo"]["player_id"], c.accepted ? c.body : "");

        // The next build of the menu registers again only while unregistered.
        app.tapName("player");
        app.advance(200);
        app.goTo("scr_main");
        app.settle();
        EXPECT_EQ(stub.seen().size(), c.accepted ? 1u : 2u);
    }
}

TEST(Registration, WithoutANetworkNothingChangesAndEveryBuildTriesAgain) {
    qtest::App app;  // the discard port: refused at once
    app.settle();
    app.advance(20);
    json ev = app.events();
    EXPECT_TRUE(hasLine(ev, "Network error!"));
    ASSERT_EQ(ev["requests"].size(), 1u);
    // A line names the request and why it got no answer.
    const std::string said = "ranking server: no answer from " + ev["requests"][0].get<std::string>() + ": ";
    EXPECT_TRUE(std::any_of(ev["console"].begin(), ev["console"].end(), [&](const json& line) {
        const std::string l = line;
        return l.rfind(said, 0) == 0 && l.size() > said.size();
    })) << ev["console"];
    const std::string before = qtest::readFile(app.documents + "/voc.sqlite");
    EXPECT_EQ(row1(app)["connected"], "FALSE");
    app.tapName("ranking");
    app.advance(200);
    app.goTo("scr_main");
    app.settle();
    app.advance(20);
    ev = app.events();
    int registrations = count(ev["requests"], [](const json& u) {
        return u.get<std::string>().find("player_insert.php?flag=1") != std::string::npos;
    });
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(row1(app)["connected"], "FALSE");
}

// A registration whose answer never came (the app quit at once) is sent again with the same key,
// at every build of the menu and in the next run, so the server can tell it is the same player.
TEST(Registration, EveryAttemptOfAnInstallCarriesTheKeyItMadeOnce) {
    std::string docs = qtest::makeTempDir("quindle-key");
    auto keyOf = [](const std::string& url) {
        const size_t at = url.find("&key=");
        return at == std::string::npos ? std::string() : url.substr(at + 5);
    };
    std::vector<std::string> keys;
    for (int run = 0; run < 2; ++run) {
        qtest::AppOptions o;
        o.documents = docs;
        qtest::App app(o);  // the discard port: no answer
        app.tapName("ranking");
        app.advance(200);
        app.goTo("scr_main");
        app.settle();
        const json sent = app.events()["requests"];
        for (const json& u : sent)
            if (u.get<std::string>().find("flag=1") != std::string::npos) keys.push_back(keyOf(u));
    }
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].size(), 32u);
    for (const std::string& k : keys) EXPECT_EQ(k, keys[0]);
    // Another install makes a key of its own.
    qtest::App other;
    other.settle();
    EXPECT_NE(keyOf(other.events()["requests"][0]), keys[0]);
    fs::remove_all(docs);
}

TEST(Registration, ALateAnswerIsStoredAfterTheMenuHasGone) {
    qtest::HttpStub stub([](const std::string&, const std::string&) { return qtest::StubAnswer{200, "Late42", 300}; });
    qtest::AppOptions o;
    o.server = stub.base();
    qtest::App app(o);
    app.tapName("player");
    app.advance(200);
    ASSERT_EQ(app.engine->director().find("scr_main"), nullptr);
    app.settle();
    EXPECT_EQ(row1(app)["player_id"], "Late42");
    EXPECT_EQ(row1(app)["connected"], "TRUE");
    EXPECT_EQ(app.state()["myapp"]["playerinfo"]["player_id"], "Late42");
}

TEST(StoredFiles, ExistingFilesAreUsedAndNeverReplaced) {
    std::string docs = qtest::makeTempDir("quindle-kept");
    qtest::execDb(docs + "/voc.sqlite",
                  "CREATE TABLE playerinfo (id INTEGER PRIMARY KEY, name TEXT, age TEXT, gender TEXT, connected TEXT,"
                  " player_id TEXT, withphoto TEXT);"
                  "INSERT INTO playerinfo VALUES (1, 'Kim', 11, NULL, 'TRUE', 'Kim01', 'FALSE');");
    qtest::writeFile(docs + "/playerinfo.json", R"({"name":"File","gender":"M","extra":"x"})");
    qtest::writeFile(docs + "/levels.json", R"([{"highscore":700,"complete":true}])");
    const std::string json1 = qtest::readFile(docs + "/playerinfo.json"),
                      levels = qtest::readFile(docs + "/levels.json");
    {
        qtest::AppOptions o;
        o.documents = docs;
        qtest::App app(o);
        app.settle();
        json st = app.state();
        // Row 1 wins over the file; a NULL column removes the member.
        EXPECT_EQ(
            st["myapp"]["playerinfo"],
            (json{{"name", "Kim"}, {"age", "11"}, {"connected", "TRUE"}, {"player_id", "Kim01"}, {"extra", "x"}}));
        EXPECT_EQ(st["myapp"]["gamelevel"], json::parse(levels));
        EXPECT_TRUE(app.events()["requests"].empty());  // registered already
        EXPECT_EQ(
            qtest::queryDb(docs + "/voc.sqlite", "SELECT name FROM sqlite_master WHERE name = 'grade_table'").size(),
            1u);
    }
    EXPECT_EQ(qtest::readFile(docs + "/playerinfo.json"), json1);
    EXPECT_EQ(qtest::readFile(docs + "/levels.json"), levels);
    fs::remove_all(docs);
}

TEST(StoredFiles, ABrokenFileIsKeptAsideAndTheAppRunsOnFromItsSeed) {
    struct Case {
        const char* file;
        std::string bytes;
        bool database;
    } cases[] = {
        {"playerinfo.json", "{\"name\": \"Ki", false},
        {"levels.json", "{}", false},
        {"ranking_data.json", "[{\"playername\":", false},
        {"voc.sqlite", std::string("not a database at all, just some bytes\0\1\2", 42), true},
        {"voc.sqlite", "", true},  // replaced below by a database without playerinfo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string docs = qtest::makeTempDir("quindle-broken");
        std::string bytes = c.bytes;
        if (c.database && bytes.empty()) {
            qtest::execDb(docs + "/voc.sqlite", "CREATE TABLE other (x);");
            bytes = qtest::readFile(docs + "/voc.sqlite");
        } else {
            qtest::writeFile(docs + "/" + c.file, bytes);
        }
        {
            qtest::AppOptions o;
            o.documents = docs;
            qtest::App app(o);
            app.settle();
            app.advance(20);
            EXPECT_EQ(app.scene(), "scr_main");
            json ev = app.events();
            EXPECT_TRUE(hasLine(ev, "kept aside")) << ev["console"].dump();
            EXPECT_TRUE(qtest::readFile(docs + "/" + c.file + ".corrupt") == bytes);
            if (c.database)
                EXPECT_EQ(qtest::queryDb(docs + "/voc.sqlite", "SELECT name, connected FROM playerinfo WHERE id = 1"),
                          json::parse(R"([{"name":"Player","connected":"FALSE"}])"));
            else
                EXPECT_EQ(qtest::readFile(docs + "/" + c.file), qtest::readFile(kAssets + "/" + c.file));
            json st = app.state();
            EXPECT_EQ(st["myapp"]["playerinfo"]["name"], "Player");
            EXPECT_FALSE(st["myapp"]["gamelevel"].empty());
            // The seed's row is unregistered: the app registers from the fresh database.
            EXPECT_EQ(ev["requests"].size(), 1u);
        }
        fs::remove_all(docs);
    }
}

TEST(StoredFiles, ADatabaseThatCannotBeReplacedLeavesTheJsonValues) {
    std::string docs = qtest::makeTempDir("quindle-nodb");
    // A folder where the database should be: it can't be opened, nor kept aside as a file is.
    fs::create_directory(docs + "/voc.sqlite");
    qtest::writeFile(docs + "/voc.sqlite/keep", "the user's");
    qtest::writeFile(docs + "/playerinfo.json", R"({"name":"Json","connected":"TRUE"})");
    {
        qtest::AppOptions o;
        o.documents = docs;
        qtest::App app(o);
        EXPECT_EQ(app.scene(), "scr_main");
        EXPECT_EQ(app.state()["myapp"]["playerinfo"]["name"], "Json");
        EXPECT_TRUE(hasLine(app.events(), "running without the player database"));
        app.tapName("player");
        app.advance(200);
        app.tapName("save");  // no database to write: the profile is still sent, nothing breaks
        app.advance(20);
        EXPECT_EQ(app.scene(), "scr_players");
    }
    EXPECT_EQ(qtest::readFile(docs + "/voc.sqlite/keep"), "the user's");
    fs::remove_all(docs);
}

}  // namespace

namespace {

// The real binary, its options and its choice of backends, once end to end.
TEST(Binary, StartsInTheLocalesLanguageAndOpensTheProfile) {
    qtest::DriverProcess app(
        {"--platform", "android", "--locale", "zh_TW", "--screen", "720x1280", "--server", "http://127.0.0.1:9/"});
    EXPECT_EQ(app.scene(), "scr_main");
    json st = app.state();
    EXPECT_EQ(st["globals"]["lang"], "zh-Hant");
    EXPECT_EQ(st["globals"]["_H"], 570);
    app.advance(100);
    app.tapName("player");
    app.advance(200);
    EXPECT_EQ(app.scene(), "scr_players");
    EXPECT_TRUE(app.has({{"text", "年齡"}}));
    app.tapName("camera");  // no camera under the driver
    json ev = app.events();
    ASSERT_FALSE(ev["alerts"].empty());
    EXPECT_EQ(ev["alerts"].back()["title"], "Vellomi");
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
