// The end of a game: the level record, "levels.json", the total-score request and the panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/challenge/ChallengeFixture.h"
#include "tests/support/HttpStub.h"

namespace {

using challenge_test::Game;
using nlohmann::json;

json record(long long high, bool complete, long long last = 0) {
    return {{"highscore", high}, {"complete", complete}, {"star", 0}, {"score_total", last}};
}

// A documents folder holding `levels` as "levels.json" (nothing: the seed is copied).
std::string documentsWith(const json& levels) {
    std::string dir = qtest::makeTempDir("quindle-challenge");
    if (!levels.is_null()) std::ofstream(dir + "/levels.json") << levels.dump(1);
    return dir;
}

json readLevels(const std::string& dir) {
    std::ifstream in(dir + "/levels.json");
    return json::parse(in, nullptr, false);
}

// Answers right `right` times, then wrong `wrong` times, each after the last mark has gone, and
// runs the game to its end.
void play(Game& g, int right, int wrong) {
    g.at(4.1);
    for (int i = 0; i < right + wrong; ++i) {
        g.answer(i < right);
        g.frames(13);
    }
    g.at(25.5);
    ASSERT_EQ(g.scene()["game_state"], "over");
}

struct Server {
    qtest::HttpStub stub{[](const std::string& path, const std::string& query) {
        if (path == "/quindle/player_insert.php" && query.rfind("flag=1&", 0) == 0)
            return qtest::StubAnswer{200, "P4711"};
        if (path == "/quindle/ranking_all.php") return qtest::StubAnswer{200, "[]"};
        return qtest::StubAnswer{200, "1"};
    }};
    std::vector<std::string> totalScoreRequests() {
        std::vector<std::string> out;
        for (auto& s : stub.seen())
            if (s.find("flag=3") != std::string::npos) out.push_back(s);
        return out;
    }
};

TEST(ChallengeResult, RecordsTheLevelSavesTheListAndSendsTheTotal) {
    const json fresh = json::array({record(0, false), record(0, false), record(0, false)});
    struct Case {
        const char* name;
        json levels;  // in "levels.json" before the game; null: the seed
        int right, wrong;
        json record1;  // level 1 after the game
        long long total, reached;
        const char* high;
        const char* score;
    } cases[] = {
        {"first game", nullptr, 3, 0, record(300, true, 300), 300, 1, "High Score:300", "Score:300"},
        {"lower than the best",
         json::array({{{"highscore", 300}, {"complete", true}, {"star", 2}, {"score_total", 300}, {"kept", "x"}},
                      record(0, false)}),
         2,
         0,
         {{"highscore", 300}, {"complete", true}, {"star", 0}, {"score_total", 200}, {"kept", "x"}},
         300,
         1,
         "High Score:300",
         "Score:200"},
        {"equal to the best", json::array({record(200, true, 100)}), 2, 0, record(200, true, 200), 200, 1,
         "High Score:200", "Score:200"},
        {"negative", json::array({record(50, false)}), 1, 2, record(50, true, -100), 50, 1, "High Score:50",
         "Score:-100"},
        {"later levels complete",
         json::array({record(0, false), record(200, true), record(300, true), record(0, false)}), 1, 0,
         record(100, true, 100), 600, 3, "High Score:300", "Score:100"},  // the level reached's best
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        const std::string docs = documentsWith(c.levels);
        {
            Game g({"--server", server.stub.base()}, docs);
            g.app.settle();
            g.open();
            play(g, c.right, c.wrong);
            const json st = g.app.state();
            const json levels = st["myapp"]["gamelevel"];
            json expected = c.levels.is_null() ? readLevels(QUINDLE_ASSETS) : c.levels;
            expected[0] = c.record1;
            EXPECT_EQ(levels, expected);
            EXPECT_EQ(readLevels(docs), expected);
            EXPECT_EQ(st["scene_state"]["total_score"], c.total);
            EXPECT_EQ(st["scene_state"]["current_level"], c.reached);
            EXPECT_EQ(g.text("panel_highscore"), c.high);
            EXPECT_EQ(g.text("panel_score"), c.score);

            g.app.settle();
            const std::string id = st["myapp"]["playerinfo"].value("player_id", "");
            EXPECT_EQ(
                server.totalScoreRequests(),
                std::vector<std::string>{"/quindle/player_insert.php?flag=3&total_score=" + std::to_string(c.total) +
                                         "&level_reached=" + std::to_string(c.reached) + "&id=" + id});
            json console = g.app.events()["console"];
            EXPECT_NE(std::find(console.begin(), console.end(), " total score_total :" + std::to_string(c.total)),
                      console.end());
            EXPECT_NE(std::find(console.begin(), console.end(), "saved!"), console.end());
        }
        std::filesystem::remove_all(docs);
    }
}

TEST(ChallengeResult, TheNextGameOfTheRunCountsForTheLevelReached) {
    Server server;
    const std::string docs =
        documentsWith(json::array({record(0, false), record(0, false), record(300, true), record(0, false)}));
    {
        Game g({"--server", server.stub.base()}, docs);
        g.open();
        play(g, 1, 0);  // level 1, as every first game of a run
        EXPECT_EQ(g.scene()["current_level"], 3);
        g.app.tapName("panel_home");
        g.frames(3);
        g.open();
        EXPECT_EQ(g.scene()["current_level"], 3);
        play(g, 0, 1);
        const json levels = readLevels(docs);
        EXPECT_EQ(levels[0], record(100, true, 100));
        EXPECT_EQ(levels[2], record(300, true, -100));
        EXPECT_EQ(g.text("panel_highscore"), "High Score:300");
    }
    std::filesystem::remove_all(docs);
}

// The panel's second button plays again in place: the panel goes, the three lights count down
// from a score of 0 and a full clock, and that game's result is recorded and sent as the first
// one's was, for the level the first one reached.
TEST(ChallengeResult, PlayAgainStartsANewGameInPlace) {
    Server server;
    const std::string docs = documentsWith(json::array({record(0, false), record(500, true), record(0, false)}));
    {
        Game g({"--server", server.stub.base()}, docs);
        g.open();
        play(g, 2, 0);
        EXPECT_EQ(g.text("panel_again"), "Retry");
        g.app.tapName("panel_again");
        g.frames(1);
        for (const char* gone : {"panel_sheet", "box_black", "panel_home", "panel_again", "panel_score"})
            EXPECT_FALSE(g.shows(gone)) << gone;
        json s = g.scene();
        EXPECT_EQ(s["game_state"], "countdown");
        EXPECT_EQ(s["game_score"], 0);
        EXPECT_EQ(s["game_time"], 20);
        EXPECT_EQ(s["current_level"], 2);
        EXPECT_EQ(g.text("scoreText"), "0");
        const double again = g.now;
        g.to(again + 4100);
        EXPECT_EQ(g.scene()["game_state"], "playing");
        EXPECT_TRUE(g.shows("Img_Bomb"));
        g.answer(false);
        g.to(again + 25500);
        ASSERT_EQ(g.scene()["game_state"], "over");
        EXPECT_EQ(g.text("panel_score"), "Score:-100");
        const json levels = readLevels(docs);
        EXPECT_EQ(levels[0], record(200, true, 200));
        EXPECT_EQ(levels[1], record(500, true, -100));
        g.app.settle();
        EXPECT_EQ(server.totalScoreRequests().size(), 2u);
        g.app.tapName("panel_home");
        g.frames(6);
        EXPECT_EQ(g.app.scene(), "scr_main");
    }
    std::filesystem::remove_all(docs);
}

TEST(ChallengeResult, WithoutANetworkTheResultIsStillSavedAndShown) {
    std::string deadServer;
    {
        Server gone;
        deadServer = gone.stub.base();
    }
    Game g({"--server", deadServer});
    g.open();
    play(g, 1, 0);
    EXPECT_EQ(readLevels(g.app.documents())[0], record(100, true, 100));
    EXPECT_EQ(g.text("panel_score"), "Score:100");
    g.app.settle();
    g.frames(1);
    json console = g.app.events()["console"];
    EXPECT_NE(std::find(console.begin(), console.end(), "Network error!"), console.end());
    EXPECT_EQ(std::find(console.begin(), console.end(), "saved!"), console.end());
}

TEST(ChallengeResult, ThePanelSpeaksTheInterfaceLanguage) {
    struct Case {
        std::vector<std::string> args;
        const char* high;
        const char* score;
    } cases[] = {
        {{}, "High Score:0", "Score:0"},
        {{"--locale", "zh_TW"}, "最高分數:0", "分數:0"},
        {{"--locale", "zh_CN"}, "最高分数:0", "分數:0"},
    };
    Server server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.high);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--server", server.stub.base()});
        Game g(args);
        g.open();
        g.at(25.5);  // a game without a single answer
        EXPECT_EQ(g.scene()["game_score"], 0);
        EXPECT_EQ(g.text("panel_highscore"), c.high);
        EXPECT_EQ(g.text("panel_score"), c.score);
    }
}

}  // namespace
