// The player database brought to the latest schema as the app opens it: from the seed it ships,
// from a database a player has lived in, a second launch that finds nothing to do, a step that
// fails whole, and a database from a newer app.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppFixture.h"
#include "DriverProcess.h"
#include "model/history.h"
#include "model/migrations.h"
#include "model/myapp.h"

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
            ASSERT_TRUE(quindle::myapp().history) << app.events()["console"].dump();
            EXPECT_EQ(app.state()["myapp"]["playerinfo"]["name"], row1["name"]);
        }
        EXPECT_EQ(version(docs.db), quindle::latestSchemaVersion());
        for (const char* t : kHistoryTables)
            EXPECT_EQ(qtest::queryDb(docs.db, std::string("SELECT count(*) AS n FROM ") + t)[0]["n"], 0) << t;
        json after = everythingElse(docs.db);
        // The menu adds grade_table where it is missing, as it always has.
        if (!before.contains("grade_table")) after.erase("grade_table");
        EXPECT_EQ(after, before);

        // A second launch finds nothing to do and changes no byte.
        const std::string bytes = qtest::readFile(docs.db);
        {
            qtest::AppOptions o;
            o.documents = docs.dir;
            qtest::App app(o);
            EXPECT_TRUE(quindle::myapp().history);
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
        EXPECT_FALSE(quindle::myapp().history);
        EXPECT_EQ(app.state()["myapp"]["playerinfo"]["name"], "Player");
        // Answers go nowhere, and nothing breaks.
        quindle::recordAnswer("practice", "a", "b", 100);
    }
    EXPECT_EQ(version(docs.db), 0);
    EXPECT_TRUE(qtest::queryDb(docs.db, "SELECT name FROM sqlite_master WHERE name = 'answer_history'").empty());
    json after = everythingElse(docs.db);
    after.erase("grade_table");
    json want = before;
    want.erase("grade_table");
    EXPECT_EQ(after, want);
}

TEST(Migration, ADatabaseFromANewerAppIsLeftAsItIs) {
    Docs docs;
    qtest::execDb(docs.db, "PRAGMA user_version = 99; CREATE TABLE main.grade_table (logid INTEGER PRIMARY KEY);");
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

}  // namespace
