// The player database brought to the latest schema as the app opens it: from the seed it ships,
// from a database a player has lived in, a second launch that finds nothing to do, a step that
// fails whole, and a database from a newer app.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/DataTexts.h"
#include "model/History.h"
#include "model/Migrations.h"
#include "model/Model.h"
#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The tables the schema steps add: the answer history's and the word-reading screen's.
const char* const kHistoryTables[] = {"answer_history", "sign_memory",     "confusions",
                                      "daily_answers",  "history_counted", "word_answers"};

bool isHistoryTable(const std::string& name) {
    for (const char* t : kHistoryTables)
        if (name == t) return true;
    return false;
}

// Every table but the history's: its SQL and all its rows in order.
json everythingElse(const std::string& path) {
    json out = json::object();
    for (const json& t :
         qtest::queryDb(path, "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const std::string name = t["name"];
        if (isHistoryTable(name) || name == "sqlite_sequence") continue;
        out[name] = {{"sql", t["sql"]},
                     {"rows", qtest::queryDb(path, "SELECT * FROM \"" + name + "\" ORDER BY rowid")}};
    }
    return out;
}

int version(const std::string& path) { return qtest::queryDb(path, "PRAGMA user_version")[0]["user_version"]; }

bool hasLine(const json& events, const std::string& part) {
    for (const auto& l : events["console"])
        if (l.get<std::string>().find(part) != std::string::npos) return true;
    return false;
}

struct Docs {
    std::string dir = qtest::makeTempDir("quindle-migrate");
    std::string db = dir + "/voc.sqlite";
    Docs() { fs::copy_file(std::string(QUINDLE_ASSETS) + "/voc.sqlite", db); }
    ~Docs() { fs::remove_all(dir); }
};

TEST(Migration, TheShippedSeedAndAPlayersDatabaseKeepEveryValue) {
    struct Case {
        const char* what;
        const char* sql;  // run on a copy of the seed first
    } cases[] = {
        {"the seed as shipped", ""},
        {"a player's database: registered, photo taken, a grade row, a table and a column of its own",
         "UPDATE playerinfo SET name = 'Mia 小美', age = '7', gender = 'F', connected = 'TRUE', player_id = 'Mia42',"
         " withphoto = 'TRUE' WHERE id = 1;"
         "CREATE TABLE main.grade_table (playid INTEGER, grade_id INTEGER, grade_score INTEGER, grade_finished INTEGER,"
         " logid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE);"
         "INSERT INTO grade_table (playid, grade_id, grade_score, grade_finished) VALUES (1, 2, 300, 1);"
         "ALTER TABLE playerinfo ADD COLUMN nickname TEXT;"
         "UPDATE playerinfo SET nickname = 'mimi' WHERE id = 1;"
         "INSERT INTO playerinfo (id, name) VALUES (2, 'Sam');"
         "CREATE TABLE notes (id INTEGER PRIMARY KEY, body BLOB);"
         "INSERT INTO notes VALUES (1, x'00ff10'), (2, NULL);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Docs docs;
        if (*c.sql) qtest::execDb(docs.db, c.sql);
        ASSERT_EQ(version(docs.db), 0);
        const json before = everythingElse(docs.db);
        const json row1 = qtest::queryDb(docs.db, "SELECT * FROM playerinfo WHERE id = 1")[0];
        {
            qtest::AppOptions o;
            o.documents = docs.dir;
            qtest::App app(o);
            EXPECT_EQ(app.scene(), "scr_main");
            ASSERT_TRUE(quindle::appModel().history) << app.events()["console"].dump();
            EXPECT_EQ(app.state()["myapp"]["playerinfo"]["name"], row1["name"]);
        }
        EXPECT_EQ(version(docs.db), quindle::latestSchemaVersion());
        for (const char* t : kHistoryTables)
            EXPECT_EQ(qtest::queryDb(docs.db, std::string("SELECT count(*) AS n FROM ") + t)[0]["n"], 0) << t;
        json after = everythingElse(docs.db);
        // The menu adds grade_table where it is missing, as it always has, and the registration
        // keeps its key with the player's settings.
        if (!before.contains("grade_table")) after.erase("grade_table");
        if (!before.contains("player_settings")) after.erase("player_settings");
        EXPECT_EQ(after, before);

        // A second launch finds nothing to do and changes no byte.
        const std::string bytes = qtest::readFile(docs.db);
        {
            qtest::AppOptions o;
            o.documents = docs.dir;
            qtest::App app(o);
            EXPECT_TRUE(quindle::appModel().history);
        }
        EXPECT_EQ(qtest::readFile(docs.db), bytes);
    }
}

TEST(Migration, AStepThatFailsIsUndoneWholeAndTheAppRunsWithoutAHistory) {
    Docs docs;
    // A table of the player's own by a name the step wants: the step can't be made.
    qtest::execDb(docs.db, "CREATE TABLE daily_answers (note TEXT); INSERT INTO daily_answers VALUES ('mine');");
    const json before = everythingElse(docs.db);
    {
        qtest::AppOptions o;
        o.documents = docs.dir;
        qtest::App app(o);
        EXPECT_TRUE(hasLine(app.events(), "failed; the database stays at version 0"));
        EXPECT_FALSE(quindle::appModel().history);
        EXPECT_EQ(app.state()["myapp"]["playerinfo"]["name"], "Player");
        // Answers go nowhere, and nothing breaks.
        quindle::recordAnswer("practice", "a", "b", 100);
    }
    EXPECT_EQ(version(docs.db), 0);
    EXPECT_TRUE(qtest::queryDb(docs.db, "SELECT name FROM sqlite_master WHERE name = 'answer_history'").empty());
    json after = everythingElse(docs.db);
    after.erase("grade_table");
    after.erase("player_settings");
    json want = before;
    want.erase("grade_table");
    EXPECT_EQ(after, want);
}

TEST(Migration, ADatabaseFromANewerAppIsLeftAsItIs) {
    Docs docs;
    // Registered, so that the menu sends (and keeps) nothing of its own.
    qtest::execDb(docs.db,
                  "PRAGMA user_version = 99; CREATE TABLE main.grade_table (logid INTEGER PRIMARY KEY);"
                  "UPDATE playerinfo SET connected = 'TRUE', player_id = 'P1';");
    const std::string bytes = qtest::readFile(docs.db);
    {
        qtest::AppOptions o;
        o.documents = docs.dir;
        qtest::App app(o);
        json ev = app.events();
        EXPECT_TRUE(hasLine(ev, "newer than this app")) << ev["console"].dump();
        EXPECT_EQ(app.state()["myapp"]["playerinfo"]["name"], "Player");
    }
    EXPECT_EQ(qtest::readFile(docs.db), bytes);
}

// The alerts of a run, their messages.
std::vector<std::string> alertMessages(const json& events) {
    std::vector<std::string> out;
    for (const json& a : events["alerts"]) out.push_back(a["message"]);
    return out;
}

// A database a player has lived in: registered, a setting, a word and many answers.
void livedIn(const Docs& docs) {
    {
        qtest::AppOptions o;
        o.documents = docs.dir;
        qtest::App app(o);  // brings the seed to the latest schema
    }
    std::string sql =
        "UPDATE playerinfo SET name = 'Mia', connected = 'TRUE', player_id = 'P1' WHERE id = 1;"
        "CREATE TABLE IF NOT EXISTS player_settings (player INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL,"
        " PRIMARY KEY (player, name));"
        "INSERT OR REPLACE INTO player_settings VALUES (1, 'left_handed', '1');"
        "INSERT INTO word_answers (player, word, letters_per_second, correct, typed, missed, answered_at)"
        " VALUES (1, 'cat', 3, 1, 'cat', '', 5);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
        " INSERT INTO answer_history (player, mode, asked, answered, correct, answer_ms, answered_at, day)"
        " SELECT 1, 'practice', 'a', 'a', 1, 900, 1715331600000 + i, '2024-05-10' FROM n;";
    qtest::execDb(docs.db, sql);
}

// Pages SQLite can't read as a whole (here one of the answers' pages written over) are found at
// the first opening of the run: the file is kept aside, a fresh one made from the seed gets every
// table that still reads back whole, and the player is told.
TEST(DamagedDatabase, IsKeptAsideWhatStillReadsIsCopiedBackAndThePlayerIsTold) {
    Docs docs;
    livedIn(docs);
    const int page = qtest::queryDb(docs.db, "PRAGMA page_size")[0]["page_size"];
    const int64_t leaf = qtest::queryDb(docs.db,
                                        "SELECT pageno FROM dbstat WHERE name = 'answer_history' AND pagetype = 'leaf'"
                                        " ORDER BY pageno LIMIT 1 OFFSET 3")[0]["pageno"];
    std::string bytes = qtest::readFile(docs.db);
    for (int i = 0; i < 64; ++i) bytes[size_t((leaf - 1) * page + i)] = char(0xA5);
    qtest::writeFile(docs.db, bytes);
    ASSERT_NE(qtest::queryDb(docs.db, "PRAGMA quick_check")[0]["quick_check"], "ok");
    {
        qtest::AppOptions o;
        o.documents = docs.dir;
        qtest::App app(o);
        json ev = app.events();
        EXPECT_TRUE(hasLine(ev, "fails its integrity check"));
        EXPECT_EQ(alertMessages(ev), std::vector<std::string>{quindle::dataText("data_damaged", "en")});
        EXPECT_TRUE(ev["requests"].empty());  // still registered: no new player on the server
        json st = app.state()["myapp"];
        EXPECT_EQ(st["playerinfo"]["name"], "Mia");
        EXPECT_EQ(st["playerinfo"]["player_id"], "P1");
        EXPECT_EQ(st["left_handed"], true);
        ASSERT_TRUE(quindle::appModel().history);
        quindle::recordAnswer("practice", "b", "b", 800);
        quindle::appModel().history->flush();
    }
    EXPECT_EQ(qtest::readFile(docs.db + ".corrupt"), bytes);
    EXPECT_EQ(qtest::queryDb(docs.db, "PRAGMA quick_check")[0]["quick_check"], "ok");
    EXPECT_EQ(qtest::queryDb(docs.db, "SELECT word FROM word_answers"), json::parse(R"([{"word":"cat"}])"));
    // The answers' table could not be read whole: it stays in the kept file; new answers count.
    EXPECT_EQ(qtest::queryDb(docs.db, "SELECT asked FROM answer_history"), json::parse(R"([{"asked":"b"}])"));
    EXPECT_EQ(qtest::queryDb(docs.db, "SELECT sign, right_count FROM sign_memory"),
              json::parse(R"([{"right_count":1,"sign":"b"}])"));

    // The next run finds the file whole and says nothing.
    qtest::AppOptions o;
    o.documents = docs.dir;
    qtest::App app(o);
    EXPECT_TRUE(app.events()["alerts"].empty());
    EXPECT_FALSE(fs::exists(docs.db + ".corrupt.2"));
}

// Tables gone from a database whose version says it has them are made again (the answers'
// totals counted anew from the answers), a version reset below its tables is set back, and the
// answers are kept again from then on.
TEST(DamagedDatabase, MissingTablesAreMadeAgainAndAResetVersionSetBack) {
    struct Case {
        const char* what;
        const char* sql;
        bool told;     // the player hears of it
        int rightOfA;  // the totals of "a" after a new answer for it
        int answers;   // rows of the history afterwards
    } cases[] = {
        {"no answer history", "DROP TABLE answer_history", true, 601, 1},
        {"no sign memory", "DROP TABLE sign_memory", true, 601, 601},
        {"no counted mark", "DROP TABLE history_counted", true, 601, 601},
        {"a version reset to 0", "PRAGMA user_version = 0", false, 601, 601},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Docs docs;
        livedIn(docs);
        {
            qtest::AppOptions o;
            o.documents = docs.dir;
            qtest::App app(o);  // counts the 600 answers in
        }
        qtest::execDb(docs.db, c.sql);
        {
            qtest::AppOptions o;
            o.documents = docs.dir;
            qtest::App app(o);
            json ev = app.events();
            EXPECT_EQ(alertMessages(ev).size(), c.told ? 1u : 0u) << ev["console"].dump();
            if (c.told) {
                EXPECT_EQ(alertMessages(ev)[0], quindle::dataText("data_remade", "en"));
            }
            ASSERT_TRUE(quindle::appModel().history) << ev["console"].dump();
            quindle::recordAnswer("practice", "a", "a", 800);
            quindle::appModel().history->flush();
            EXPECT_EQ(quindle::appModel().history->summary().memoryOf("a").right, c.rightOfA);
        }
        EXPECT_EQ(version(docs.db), quindle::latestSchemaVersion());
        EXPECT_EQ(qtest::queryDb(docs.db, "SELECT count(*) AS n FROM answer_history")[0]["n"], c.answers);
        EXPECT_EQ(qtest::queryDb(docs.db, "SELECT right_count FROM sign_memory WHERE sign = 'a'")[0]["right_count"],
                  c.rightOfA);
    }
}

}  // namespace
