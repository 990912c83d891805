// The progress and review screens on a seeded history, as a player reaches them through the
// driver: the menu's button, the tiles, pairs and chart the history gives, the review round's
// questions and choices, and every control inside the screen on each content area.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "model/Calendar.h"
#include "model/Database.h"
#include "model/History.h"
#include "model/Migrations.h"
#include "model/Model.h"
#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int64_t kMin = 60'000, kDay = 24 * 60 * kMin;
const char* const kToday = "2024-05-10T09:00";

struct Given {
    const char *asked, *answered;
    int64_t before;  // ms before kToday
};

// A documents folder whose voc.sqlite holds these answers (and the seed's player row).
struct SeededDocuments {
    std::string dir = qtest::makeTempDir("quindle-screens");
    explicit SeededDocuments(std::initializer_list<Given> answers) {
        const std::string path = dir + "/voc.sqlite";
        fs::copy_file(std::string(QUINDLE_ASSETS) + "/voc.sqlite", path);
        std::string error;
        {
            auto db = quindle::Database::open(path, error);
            EXPECT_TRUE(db && quindle::migratePlayerDatabase(*db)) << error;
        }
        int64_t now = 0;
        auto h = quindle::History::open(path, 1, [&now] { return now; });
        EXPECT_TRUE(h);
        for (const Given& g : answers) {
            now = quindle::parseLocalTime(kToday) - g.before;
            h->record({"practice", g.asked, g.answered, 900});
        }
        h->flush();
    }
    ~SeededDocuments() { fs::remove_all(dir); }
};

// M taken for N five times and N for M once, T for A twice, E for S once; A right on three
// days, B right long ago and due again, C right just now (not due).
SeededDocuments seeded() {
    return SeededDocuments({
        {"a", "a", 20 * kDay},
        {"a", "a", 9 * kDay},
        {"a", "t", 5 * kDay},
        {"t", "a", 4 * kDay},
        {"m", "n", 3 * kDay},
        {"m", "n", 3 * kDay},
        {"m", "n", 2 * kDay},
        {"n", "m", 2 * kDay},
        {"m", "n", kDay},
        {"m", "n", kDay},
        {"e", "s", 30 * kMin},
        {"b", "b", 40 * kDay},
        {"c", "c", 5 * kMin},
    });
}

std::unique_ptr<qtest::App> launch(const SeededDocuments& docs, qtest::AppOptions o = {}) {
    o.documents = docs.dir;
    o.date = kToday;
    return std::make_unique<qtest::App>(o);
}

json sceneState(qtest::App& app) { return app.state()["scene_state"]; }

TEST(ProgressScreen, ShowsWhatTheHistoryAddsUpTo) {
    SeededDocuments docs = seeded();
    auto app = launch(docs);
    app->tapName("progress");
    app->advance(200);
    ASSERT_EQ(app->scene(), "scr_progress");
    json s = sceneState(*app);

    EXPECT_EQ(s["tiles"].size(), 36u);
    EXPECT_EQ(s["tiles"]["m"], 1);  // wrong last
    EXPECT_EQ(s["tiles"]["c"], 2);  // right once
    EXPECT_EQ(s["tiles"]["z"], 0);  // never asked
    EXPECT_EQ(s["pairs"], json::parse(R"([["m","n",6],["a","t",2],["e","s",1]])"));
    // Four weeks of days, today last; the right answers fall on their own days.
    ASSERT_EQ(s["days"].size(), 28u);
    EXPECT_EQ(s["days"][27], json::parse(R"(["2024-05-10",1])"));
    EXPECT_EQ(s["days"][7], json::parse(R"(["2024-04-20",1])"));
    EXPECT_EQ(s["days"][18], json::parse(R"(["2024-05-01",1])"));
    // Due: m, n, a, t, e (wrong last), b (long since): not c, answered right minutes ago.
    EXPECT_EQ(s["due"], 6);

    // Each tile is the sign's own picture on its box's colour, each pair two hands with a line each.
    for (const char* sign : {"a", "m", "10"}) {
        json tile = app->find("name", std::string("tile_") + sign);
        ASSERT_FALSE(tile.is_null()) << sign;
        EXPECT_EQ(tile["image"], std::string("zorvik/") + sign + ".png");
        EXPECT_FALSE(app->find("name", std::string("box_") + sign).is_null());
    }
    EXPECT_EQ(app->find("name", "pair1_a")["image"], "zorvik/m.png");
    EXPECT_EQ(app->find("name", "pair1_b")["image"], "zorvik/n.png");
    EXPECT_EQ(app->find("name", "pair1_tell_a")["text"], "M: Three fingers over the thumb");
    EXPECT_EQ(app->find("name", "pair1_tell_b")["text"], "N: Two fingers over the thumb");
    EXPECT_TRUE(app->find("name", "pair4_a").is_null());
    // The bars: today's is the one right answer's height, a day without answers is flat.
    json today = app->find("name", "day_2024-05-10"), empty = app->find("name", "day_2024-05-09");
    EXPECT_GT(float(today["h"]), 20);
    EXPECT_LT(float(empty["h"]), 1);

    app->tapName("home");
    app->advance(200);
    EXPECT_EQ(app->scene(), "scr_main");
}

TEST(ProgressScreen, TextsInTheInterfaceLanguage) {
    SeededDocuments docs = seeded();
    qtest::AppOptions o;
    o.locale = "zh_TW";
    auto app = launch(docs, o);
    app->tapName("progress");
    app->advance(200);
    EXPECT_EQ(app->find("name", "pair1_tell_b")["text"], "N: 兩指蓋住拇指");
    EXPECT_FALSE(app->find("text", "我的進度").is_null());
}

TEST(ProgressScreen, AFreshPlayerSeesGreyTilesAndNoPairs) {
    qtest::App app;
    app.tapName("progress");
    app.advance(200);
    json s = sceneState(app);
    for (const auto& [sign, box] : s["tiles"].items()) EXPECT_EQ(box, 0) << sign;
    EXPECT_TRUE(s["pairs"].empty());
    EXPECT_EQ(s["due"], 0);
    EXPECT_FALSE(app.find("text", "No mix-ups yet").is_null());
}

struct Box {
    float l, t, r, b;
};
Box box(const json& o) {
    float x = o["x"], y = o["y"], w = float(o["w"]), h = float(o["h"]);
    return {x - w / 2, y - h / 2, x + w / 2, y + h / 2};
}
bool overlap(const Box& a, const Box& b) {
    return a.l < b.r - 0.01f && b.l < a.r - 0.01f && a.t < b.b - 0.01f && b.t < a.b - 0.01f;
}

TEST(ProgressScreen, EverythingInsideTheAreaAndClearOfTheBanner) {
    SeededDocuments docs = SeededDocuments({{"m", "n", kDay},
                                            {"a", "t", kDay},
                                            {"e", "s", kDay},
                                            {"g", "q", kDay},
                                            {"k", "p", kDay},
                                            {"t", "s", kDay},
                                            {"b", "b", 0}});
    struct Area {
        const char* model;
        int w, h;
        const char* locale;
    } areas[] = {{"iPhone", 640, 960, "en_US"},
                 {"Desktop", 640, 1024, "zh_CN"},
                 {"iPhone", 640, 1136, "en_US"},
                 {"Android", 720, 1280, "zh_TW"},
                 {"iPad", 768, 1024, "en_US"}};
    for (const Area& a : areas) {
        SCOPED_TRACE(std::to_string(a.w) + "x" + std::to_string(a.h));
        qtest::AppOptions o;
        o.model = a.model, o.screenW = a.w, o.screenH = a.h, o.locale = a.locale;
        auto app = launch(docs, o);
        app->tapName("progress");
        app->advance(200);
        const float W = app->state()["globals"]["_W"], H = app->state()["globals"]["_H"];
        std::vector<json> controls;
        const json tree = app->ok({{"op", "tree"}});
        for (const json& ob : tree["objects"]) {
            if (ob.value("image", "") == "images/bg_3dwood.png") continue;
            Box b = box(ob);
            EXPECT_GE(b.l, -0.5f) << ob.dump();
            EXPECT_LE(b.r, W + 0.5f) << ob.dump();
            EXPECT_GE(b.t, -0.5f) << ob.dump();
            EXPECT_LE(b.b, H - 50 + 0.5f) << ob.dump();
            const std::string n = ob.value("name", "");
            if (n.rfind("tile_", 0) == 0 || n.rfind("pair", 0) == 0 || n == "home" || n == "review")
                controls.push_back(ob);
        }
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                if (controls[i]["name"] == controls[j]["name"]) continue;  // a button's picture and label
                EXPECT_FALSE(overlap(box(controls[i]), box(controls[j])))
                    << controls[i].dump() << " " << controls[j].dump();
            }
    }
}

// The menu's progress button beside the practice button, and the word-reading button in its
// mirror place on the other side, clear of the menu's seven controls on every area.
TEST(ProgressButton, BesideThePracticeButtonOnEveryContentArea) {
    struct Area {
        const char* model;
        int w, h;
    } areas[] = {{"iPhone", 640, 960},
                 {"Desktop", 640, 1024},
                 {"iPhone", 640, 1136},
                 {"Android", 720, 1280},
                 {"iPad", 768, 1024}};
    const std::map<std::string, float> size = {
        {"letters", 100},    {"numbers", 100},
        {"practice", 90},    {"play", 110 * 1.1f * 1.04f},  // the pulse at its widest
        {"player", 70},      {"ranking", 80},
        {"music_toggle", 56}};
    for (const Area& a : areas) {
        SCOPED_TRACE(std::to_string(a.w) + "x" + std::to_string(a.h));
        qtest::AppOptions o;
        o.model = a.model, o.screenW = a.w, o.screenH = a.h;
        qtest::App app(o);
        const float W = app.state()["globals"]["_W"], H = app.state()["globals"]["_H"];
        json progress = app.find("name", "progress");
        ASSERT_FALSE(progress.is_null());
        EXPECT_EQ(progress["image"], "button/btn_progress.png");
        EXPECT_FLOAT_EQ(float(progress["w"]), 70);
        EXPECT_FLOAT_EQ(float(progress["y"]), float(app.find("name", "practice")["y"]));
        json words = app.find("name", "words");
        ASSERT_FALSE(words.is_null());
        EXPECT_EQ(words["image"], "button/btn_words.png");
        EXPECT_FLOAT_EQ(float(words["w"]), 70);
        EXPECT_FLOAT_EQ(float(words["x"]), W - float(progress["x"]));
        EXPECT_FLOAT_EQ(float(words["y"]), float(progress["y"]));
        for (float x : {float(progress["x"]), W - float(progress["x"])}) {
            Box mine{x - 35, float(progress["y"]) - 35, x + 35, float(progress["y"]) + 35};
            EXPECT_GE(mine.l, 0);
            EXPECT_LE(mine.r, W);
            EXPECT_LE(mine.b, H - 50);
            for (const auto& [n, side] : size) {
                json c = app.find("name", n);
                const float cx = c["x"], cy = c["y"];
                EXPECT_FALSE(overlap(mine, {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2})) << n;
            }
        }
    }
    qtest::App app;
    app.tapName("progress");
    app.advance(200);
    EXPECT_EQ(app.scene(), "scr_progress");
    app.goTo("scr_main");
    app.tapName("words");
    app.advance(200);
    EXPECT_EQ(app.scene(), "scr_words");
}

TEST(Review, AsksTheDueAndWeakSignsWithTheSignsTheyAreTakenFor) {
    SeededDocuments docs = seeded();
    auto app = launch(docs);
    app->tapName("progress");
    app->advance(200);
    app->tapName("review");
    app->advance(200);
    ASSERT_EQ(app->scene(), "scr_review");
    json s = sceneState(*app);
    // The weak first (the longest overdue first among them), then those whose wait is over.
    EXPECT_EQ(s["review_list"], json::parse(R"(["a","t","n","m","e","b"])"));

    std::set<std::string> asked;
    int wrongGiven = 0;
    while (!s["right_answer"].get<std::string>().empty()) {
        const std::string sign = s["right_answer"];
        std::set<std::string> choices(s["question_list"].begin(), s["question_list"].end());
        ASSERT_EQ(choices.size(), 4u);
        ASSERT_TRUE(choices.count(sign));
        // The sign the learner took it for is among the choices.
        const std::map<std::string, std::string> takenFor = {
            {"m", "n"}, {"n", "m"}, {"a", "t"}, {"t", "a"}, {"e", "s"}};
        if (takenFor.count(sign)) {
            EXPECT_TRUE(choices.count(takenFor.at(sign))) << sign;
        }
        auto label = [](const std::string& l) { return std::string(1, char(std::toupper(l[0]))) + " " + l; };
        if (sign == "m" && wrongGiven == 0) {
            // Wrong: the right hand and the chosen one stand side by side, each with its line.
            ++wrongGiven;
            app->ok({{"op", "tap"}, {"text", label("n")}});
            app->advance(100);
            EXPECT_EQ(app->find("name", "compare_right")["image"], "zorvik/m.png");
            EXPECT_EQ(app->find("name", "compare_chosen")["image"], "zorvik/n.png");
            EXPECT_EQ(app->find("name", "compare_chosen_tell")["text"], "Two fingers over the thumb");
            app->advance(2200);
        } else {
            asked.insert(sign);
            app->ok({{"op", "tap"}, {"text", label(sign)}});
            app->advance(450);
        }
        s = sceneState(*app);
    }
    EXPECT_EQ(asked, (std::set<std::string>{"a", "t", "m", "n", "e", "b"}));
    EXPECT_FALSE(app->find("name", "review_message").is_null());
    quindle::appModel().history->flush();
    json rows = qtest::queryDb(docs.dir + "/voc.sqlite",
                               "SELECT count(*) AS n, sum(correct) AS r FROM answer_history WHERE mode = 'review'");
    EXPECT_EQ(rows[0]["n"], 7);
    EXPECT_EQ(rows[0]["r"], 6);

    app->tapName("home");
    app->advance(200);
    EXPECT_EQ(app->scene(), "scr_progress");
    EXPECT_EQ(sceneState(*app)["due"], 0);  // everything just answered right
}

TEST(Review, WithNothingDueSaysSo) {
    qtest::App app;
    app.goTo("scr_review");
    EXPECT_EQ(app.find("name", "review_message")["text"], "Nothing to review now");
    EXPECT_EQ(sceneState(app)["right_answer"], "");
}

// In another language the screens speak it, and a tell too long for its place goes on two lines
// rather than being squeezed out of shape.
TEST(Review, SpeaksTheInterfaceLanguageAndBreaksALongTell) {
    SeededDocuments docs({{"q", "g", 2 * kDay}});
    qtest::AppOptions o;
    o.locale = "de_DE";
    auto app = launch(docs, o);
    app->tapName("progress");
    app->advance(200);
    EXPECT_EQ(app->find("name", "review")["text"], "Wiederholen (1)");
    app->tapName("review");
    app->advance(200);
    ASSERT_EQ(sceneState(*app)["right_answer"], "q");
    app->ok({{"op", "tap"}, {"text", "G g"}});
    app->advance(100);
    EXPECT_EQ(app->find("name", "compare_right_tell")["text"], "Wie G, nach unten");
    EXPECT_TRUE(app->find("name", "compare_right_tell_2").is_null());
    const std::string first = app->find("name", "compare_chosen_tell")["text"];
    const std::string second = app->find("name", "compare_chosen_tell_2")["text"];
    EXPECT_EQ(first + " " + second, "Zeigefinger und Daumen zur Seite");
}

// A number practice got wrong comes back in review like a letter, with the number it was taken
// for among its choices.
TEST(Review, AsksTheNumbersPracticeGotWrong) {
    SeededDocuments docs({{"7", "8", 2 * kDay}, {"k", "k", 3 * kDay}});
    auto app = launch(docs);
    app->goTo("scr_review");
    json s = sceneState(*app);
    EXPECT_EQ(s["review_list"], json::parse(R"(["7","k"])"));
    EXPECT_EQ(s["right_answer"], "7");
    std::set<std::string> choices(s["question_list"].begin(), s["question_list"].end());
    EXPECT_TRUE(choices.count("8"));
    EXPECT_FALSE(app->find("text", "8").is_null());
}

}  // namespace
