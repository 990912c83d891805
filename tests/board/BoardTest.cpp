// The ranking board's rows, rank line, late answers and glow, as the driver sees them.
#include <algorithm>
#include <map>
#include <set>

#include "tests/board/BoardFixture.h"

namespace boardtest {
namespace {

const std::string kLine = "Your Global Ranking: ";

// The items of one slot, "name" -> its text or picture.
std::map<std::string, std::string> slotItems(BoardApp& app, int slot) {
    std::map<std::string, std::string> items;
    const std::string prefix = "row" + std::to_string(slot) + "_";
    for (const json& o : app.boardObjects()) {
        std::string name = o.value("name", "");
        if (name.rfind(prefix, 0) != 0) continue;
        items[name.substr(prefix.size())] = o.contains("text") ? o["text"].get<std::string>() : o.value("image", "");
    }
    return items;
}

struct RowCase {
    json row;
    std::map<std::string, std::string> shows;  // every item beyond bg, rank and medal
};

// One list of odd rows; page 1 holds slots 1 to 10, the eleventh is row 1 of page 2.
const std::vector<RowCase> kRows = {
    {{{"playername", "Abcdefghijklmn"}}, {{"name", "Abcdefghij"}}},
    {{{"playername", "日本語のなまえですよね"}}, {{"name", "日本語のなまえですよ"}}},
    {{{"playername",
       "ab\xF0\x9F\x98\x80"
       "cdefghijk"}},
     {{"name",
       "ab\xF0\x9F\x98\x80"
       "cdefghi"}}},
    {{{"country", "US"},
      {"country_name", "United States"},
      {"playername", "Ann"},
      {"gender", "M"},
      {"age", 30},
      {"total_score", 1500}},
     {{"flag", "country/US.png"},
      {"country", "(United States)"},
      {"name", "Ann"},
      {"gender", "images/boy.png"},
      {"age", "30"},
      {"score", "1500"}}},
    {{{"country", "TW"}, {"gender", "F"}}, {{"flag", "country/TW.png"}, {"gender", "images/girl.png"}}},
    {{{"country", "U1"}, {"country_name", "Nowhere"}, {"gender", "X"}},
     {{"country", "(Nowhere)"}, {"gender", "images/girl.png"}}},
    {{{"country", "ZZ"}, {"country_name", "Zed"}}, {{"country", "(Zed)"}}},
    {{{"country", "../country/US"}, {"gender", nullptr}}, {}},
    {{{"playername", 42}, {"age", "12"}, {"total_score", 1500.0}}, {{"name", "42"}, {"age", "12"}, {"score", "1500"}}},
    {{{"playername", {{"x", 1}}},
      {"age", json::array({1})},
      {"total_score", true},
      {"country", 7},
      {"country_name", "Seven"}},
     {{"country", "(Seven)"}}},
    {7, {}},
};

TEST(BoardRows, EachItemDrawnOnlyFromWhatTheRowHolds) {
    json list = json::array();
    for (const RowCase& c : kRows) list.push_back(c.row);
    Replies r;
    r.list = list.dump();
    BoardApp app(r);
    app.openBoard();
    ASSERT_EQ(app.page(), "1-10");
    for (size_t i = 0; i < kRows.size(); ++i) {
        const int number = int(i) + 1;
        if (number == 11) {
            app.swipe(-40);
            ASSERT_EQ(app.page(), "11-11");
        }
        const int slot = number <= 10 ? number : number - 10;
        SCOPED_TRACE("row " + std::to_string(number) + ": " + kRows[i].row.dump());
        auto items = slotItems(app, slot);
        std::map<std::string, std::string> expected = kRows[i].shows;
        expected["bg"] = "images/rank_4.png";
        expected["rank"] = std::to_string(number);
        if (number <= 3) expected["medal"] = "images/rank_" + std::to_string(number) + ".png";
        EXPECT_EQ(items, expected);
    }
}

// Bodies that are not a JSON array leave the stored list and the page as they were.
TEST(BoardRows, AnswerThatIsNoArrayChangesNothing) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& body : {std::string("not json"), std::string("{\"playername\":\"x\"}"), std::string(),
                                    std::string("42"), std::string("[1,2"), deep}) {
        SCOPED_TRACE(body.substr(0, 20));
        Documents docs;
        docs.write("ranking_data.json", makeRows(12).dump());
        Replies r;
        r.list = body;
        r.listDelay = 400;
        BoardApp app(r, docs.path());
        app.openBoard(false);
        json before = app.driver().state();
        std::string pageBefore = app.page();
        app.driver().settle();
        json after = app.driver().state();
        EXPECT_EQ(after["myapp"]["ranking_data"], before["myapp"]["ranking_data"]);
        EXPECT_EQ(after["scene_state"]["row_count"], before["scene_state"]["row_count"]);
        EXPECT_EQ(app.page(), pageBefore);
        for (const std::string& l : app.console()) EXPECT_NE(l.rfind("total player:", 0), 0u) << l;
    }
}

// The rank line is rewritten when the number of players comes, and again by a rank that comes
// after it: whatever the order, the visit ends with its own rank on the line.
TEST(BoardRankLine, BeforeAndAfterTheAnswersInBothOrders) {
    struct Visit {
        const char* rank;
        bool rankFirst;
        std::string before, after;
    };
    const std::vector<Visit> visits = {
        {"7", false, kLine, kLine + "7"},
        {"5", true, kLine + "7", kLine + "5"},
        {"3", false, kLine + "5", kLine + "3"},
        {"2", true, kLine + "3", kLine + "2"},
    };
    BoardApp app;
    for (size_t i = 0; i < visits.size(); ++i) {
        const Visit& v = visits[i];
        SCOPED_TRACE("visit " + std::to_string(i + 1));
        Replies r;
        r.rank = v.rank;
        r.listDelay = 400;
        r.rankDelay = v.rankFirst ? 400 : 900;
        r.playersDelay = v.rankFirst ? 900 : 400;
        app.setReplies(r);
        if (i > 0) app.goHome();
        app.openBoard(false);
        EXPECT_EQ(app.text("RankText"), v.before);
        app.driver().settle();
        EXPECT_EQ(app.text("RankText"), v.after);
        EXPECT_EQ(app.driver().state()["myapp"]["player_rank_position"], v.rank);
    }
}

// Answers that come after the board was left are stored but drawn only on the next visit.
TEST(BoardLateAnswers, StoredNotDrawnUntilTheNextVisit) {
    Replies r;
    r.list = makeRows(25).dump();
    r.rank = "1";
    r.playersDelay = 300;  // after the rank
    BoardApp app(r);
    app.openBoard();
    ASSERT_EQ(app.text("RankText"), kLine + "1");

    r.list = makeRows(12).dump();
    r.rank = "9";
    r.listDelay = r.rankDelay = r.playersDelay = 500;
    app.setReplies(r);
    app.goHome();
    app.driver().settle();
    app.openBoard(false);
    app.goHome();
    app.console();
    app.driver().settle();
    std::vector<std::string> lines = app.console();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "total player: 12"), 2);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " Player rank : 9"), lines.end());
    for (const std::string& l : lines) EXPECT_NE(l.rfind("#myApp.ranking_data:", 0), 0u) << "redrawn off screen: " << l;
    EXPECT_TRUE(app.boardObjects().empty());
    json st = app.driver().state();
    EXPECT_EQ(st["myapp"]["ranking_data"].size(), 12u);
    EXPECT_EQ(st["myapp"]["player_rank_position"], "9");

    r.list = makeRows(30).dump();
    r.rank = "4";
    r.listDelay = r.rankDelay = 400;
    r.playersDelay = 900;
    app.setReplies(r);
    app.openBoard(false);
    EXPECT_EQ(app.page(), "1-10");
    EXPECT_EQ(app.boardState()["row_count"], 12);
    EXPECT_EQ(app.text("RankText"), kLine + "1") << "the late number of players rewrote nothing";
    app.driver().settle();
    EXPECT_EQ(app.boardState()["row_count"], 30);
    EXPECT_EQ(app.text("RankText"), kLine + "4");
}

// A failed request changes nothing and says so.
// From the menu to the board, its requests answered or failed; the console's lines from the
// board's own requests on.
void openBoardWithoutServer(qtest::DriverProcess& d) {
    d.advance(500);
    d.settle();
    d.events();
    d.tapName("ranking");
    d.advance(300);
    d.settle();
}

TEST(BoardFailures, NetworkErrorsKeepListAndLine) {
    Documents docs;
    docs.write("ranking_data.json", makeRows(3).dump());
    qtest::DriverProcess d({"--server", "http://127.0.0.1:1/"}, docs.path());
    openBoardWithoutServer(d);
    json st = d.state();
    json lines = d.events()["console"];
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Network error!"), 4);
    EXPECT_EQ(st["myapp"]["player_rank_position"], "");
    EXPECT_EQ(st["myapp"]["ranking_data"].size(), 3u);
    EXPECT_EQ(st["scene_state"]["row_count"], 3);
    EXPECT_TRUE(d.has({{"name", "row3_name"}, {"text", "P3"}}));
    EXPECT_FALSE(d.has({{"name", "row4_rank"}}));
    json line = d.ok({{"op", "find"}, {"name", "RankText"}})["object"];
    EXPECT_EQ(line["text"], kLine);
    d.quit();
}

// No server: one line on the board in the interface's language over the last list, and the
// console names each address and why it got no answer.
TEST(BoardFailures, NoServerIsSaidInOneLineAndTheConsoleSaysWhy) {
    const std::pair<const char*, const char*> locales[] = {{"en_US", "Can't reach the ranking server"},
                                                           {"zh_TW", "無法連線到排行榜伺服器"},
                                                           {"de_DE", "Ranglisten-Server nicht erreichbar"}};
    for (const auto& [locale, line] : locales) {
        SCOPED_TRACE(locale);
        Documents docs;
        docs.write("ranking_data.json", makeRows(3).dump());
        qtest::DriverProcess d({"--server", "http://127.0.0.1:1/", "--locale", locale}, docs.path());
        openBoardWithoutServer(d);
        EXPECT_TRUE(d.has({{"name", "no_server"}, {"text", line}}));
        EXPECT_TRUE(d.has({{"name", "row3_name"}, {"text", "P3"}}));
        json lines = d.events()["console"];
        for (const char* page : {"ranking_all.php", "player_rank.php", "noofplayer.php", "player_insert.php?flag=3"}) {
            const bool said = std::any_of(lines.begin(), lines.end(), [&](const json& l) {
                const std::string s = l;
                return s.rfind("ranking server: no answer from http://127.0.0.1:1/quindle/", 0) == 0 &&
                       s.find(page) != std::string::npos && s.find("Couldn't connect to server") != std::string::npos;
            });
            EXPECT_TRUE(said) << page;
        }
        d.quit();
    }
    // A server that answers: no such line.
    BoardApp app;
    app.openBoard();
    EXPECT_FALSE(app.driver().has({{"name", "no_server"}}));
}

// A rank body that is no short text: shown with its broken bytes replaced, and cut.
TEST(BoardFailures, HostileRankBodyIsCut) {
    Replies r;
    r.rank =
        "\xFF"
        "12" +
        std::string(100000, 'x');
    r.playersDelay = 300;
    BoardApp app(r);
    app.openBoard();
    const std::string rank = app.driver().state()["myapp"]["player_rank_position"];
    EXPECT_EQ(rank.rfind("\xEF\xBF\xBD"
                         "12xxx",
                         0),
              0u);
    EXPECT_LE(rank.size(), 256u);
    EXPECT_EQ(app.text("RankText"), kLine + rank);
}

// Control bytes of an answer reach the console written out: they neither end the line nor move
// the terminal's cursor.
TEST(BoardFailures, ControlBytesOfTheRankReachTheConsoleEscaped) {
    Replies r;
    r.rank = std::string(
        "1\x1B[2J\r\0"
        "2",
        8);
    BoardApp app(r);
    app.openBoard();
    const std::vector<std::string> lines = app.console();
    EXPECT_NE(std::find(lines.begin(), lines.end(), " Player rank : 1\\x1B[2J\\x0D\\x002"), lines.end());
    for (const std::string& l : lines)
        for (char c : l) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << l;
}

bool isParticle(const json& o) { return o.value("kind", "") == "particle"; }

// The glow plays while the board shows and leaves nothing behind on the menu.
// The tree lists objects in drawing order: the glow lies over every picture of the screen and
// under every text, and each medal bar under its row's number.
void expectTextsOverTheGlow(const std::vector<json>& objects) {
    size_t firstParticle = objects.size(), lastParticle = 0, lastPicture = 0, firstText = objects.size();
    std::map<std::string, size_t> at;
    for (size_t i = 0; i < objects.size(); ++i) {
        const json& o = objects[i];
        at[o.value("name", "")] = i;
        if (isParticle(o)) firstParticle = std::min(firstParticle, i), lastParticle = i;
        else if (o["kind"] == "text")
            firstText = std::min(firstText, i);
        else if (o["kind"] == "image" && o.value("image", "") != "button/btn_home.png" &&
                 o.value("image", "") != "images/finger_scrolling.png")
            lastPicture = i;
    }
    ASSERT_LT(firstParticle, objects.size());
    EXPECT_LT(lastPicture, firstParticle);
    EXPECT_LT(lastParticle, firstText);
    for (int slot = 1; slot <= 3; ++slot) {
        const std::string row = "row" + std::to_string(slot);
        ASSERT_TRUE(at.count(row + "_medal") && at.count(row + "_rank")) << row;
        EXPECT_LT(at[row + "_medal"], at[row + "_rank"]) << row;
    }
}

TEST(BoardEffect, GlowsOnTheBoardAndNeverOnTheMenu) {
    Replies r;
    r.list = makeRows(12).dump();
    BoardApp app(r);
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        app.openBoard();
        if (visit == 2) {
            // Only what the few frames since the slide-in gave birth to: nothing of the last visit.
            auto fresh = app.driver().tree();
            EXPECT_LE(std::count_if(fresh.begin(), fresh.end(), isParticle), 3);
        }
        app.driver().advance(1500);
        std::set<std::string> images;
        int rings = 0;
        const json objects = app.driver().tree();
        for (const json& o : objects) {
            if (!isParticle(o)) continue;
            EXPECT_EQ(o["layer"], "scr_voc_olympic");
            images.insert(o["image"].get<std::string>());
            if (o["image"] == "gfx_particles/water_ring.png") {
                ++rings;
                EXPECT_LE(o["alpha"].get<double>(), 0.75);
            } else {
                EXPECT_LE(o["alpha"].get<double>(), 0.41);
            }
        }
        EXPECT_TRUE(images.count("gfx_particles/water_ring.png"));
        EXPECT_TRUE(images.count("gfx_particles/sparks1.png"));
        EXPECT_TRUE(images.count("gfx_particles/water_bump.png"));
        EXPECT_LE(rings, 6);  // three a second, gone within 1.5 s
        expectTextsOverTheGlow(app.boardObjects());
        // Past the 5-second cycle the emitter starts over by itself.
        app.driver().advance(5000);
        auto tree = app.driver().tree();
        EXPECT_GT(std::count_if(tree.begin(), tree.end(), isParticle), 5);

        app.goHome();
        for (int i = 0; i < 2; ++i) {
            tree = app.driver().tree();
            EXPECT_EQ(std::count_if(tree.begin(), tree.end(), isParticle), 0);
            app.driver().advance(1000);
        }
    }
}

// The fixed screen and the finger hint that glides down once per visit.
TEST(BoardScreen, FixedItemsAndFingerHint) {
    BoardApp app;
    app.openBoard();
    for (const char* t : {"Player", "Gender", "Age", "Score"}) EXPECT_TRUE(app.driver().has({{"text", t}})) << t;
    for (const char* img : {"images/water.png", "images/bg_rank.png", "images/rank_icon.png", "images/country_icon.png",
                            "images/rank_bar.png", "images/earth_img.png", "button/btn_home.png"})
        EXPECT_TRUE(app.driver().has({{"image", img}})) << img;
    json panel = app.driver().ok({{"op", "find"}, {"name", "rank_bg"}})["object"];
    EXPECT_EQ(panel["w"], 320);
    EXPECT_EQ(panel["h"], 260);
    json hint = app.driver().ok({{"op", "find"}, {"name", "finger_hint"}})["object"];
    const double h = app.driver().state()["globals"]["_H"];
    EXPECT_LT(hint["y"].get<double>(), h / 2 - 100);
    app.driver().advance(1600);
    EXPECT_FALSE(app.driver().has({{"name", "finger_hint"}}));
    app.goHome();
    app.openBoard();
    EXPECT_TRUE(app.driver().has({{"name", "finger_hint"}}));
}

// The total score goes up before the ranking is asked for, from the completed levels.
TEST(BoardUpload, TotalOfCompletedLevelsFirst) {
    Documents docs;
    docs.write("levels.json", R"([{"highscore":500,"complete":true,"star":0,"score_total":500},
                                  {"highscore":300,"complete":false,"star":0,"score_total":0},
                                  {"highscore":700,"complete":true,"star":0,"score_total":700},
                                  {"highscore":100,"star":0,"score_total":0}])");
    BoardApp app({}, docs.path());
    app.driver().events();
    app.openBoard();
    json st = app.boardState();
    EXPECT_EQ(st["total_score"], 1200);
    EXPECT_EQ(st["select_level"], 3);
    std::vector<std::string> paths;
    const json events = app.driver().events();
    for (const json& u : events["requests"]) {
        std::string url = u.get<std::string>();
        paths.push_back(url.substr(app.stub().base().size()));
    }
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0].rfind("quindle/player_insert.php?flag=3&total_score=1200&level_reached=3&id=", 0), 0u)
        << paths[0];
    EXPECT_EQ(paths[1], "quindle/ranking_all.php?");
    EXPECT_EQ(paths[2].rfind("quindle/player_rank.php?&playerid=", 0), 0u) << paths[2];
    EXPECT_EQ(paths[3], "quindle/noofplayer.php");
}

// A best score stored as 300.0 is the number 300, for the board as for the challenge.
TEST(BoardUpload, AScoreStoredAsAFloatCounts) {
    Documents docs;
    docs.write("levels.json", R"([{"highscore":300.0,"complete":true,"star":0,"score_total":300.0}])");
    BoardApp app({}, docs.path());
    app.driver().events();
    app.openBoard();
    EXPECT_EQ(app.boardState()["total_score"], 300);
    const json requests = app.driver().events()["requests"];
    ASSERT_FALSE(requests.empty());
    const std::string first = requests[0].get<std::string>().substr(app.stub().base().size());
    EXPECT_EQ(first.rfind("quindle/player_insert.php?flag=3&total_score=300&level_reached=1&id=", 0), 0u) << first;
}

}  // namespace
}  // namespace boardtest
