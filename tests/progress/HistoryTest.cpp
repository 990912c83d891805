// The answer history on a database of its own: what record() stores and what the totals add up
// to, reading them back, answers added behind its back, players kept apart, a crash, and the dates
// answers are counted on.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/core/Console.h"
#include "model/Calendar.h"
#include "model/Database.h"
#include "model/History.h"
#include "model/Migrations.h"
#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quindle::Answer;
using quindle::History;

constexpr int64_t kMin = 60'000, kDay = 24 * 60 * kMin;

// A copy of the shipped seed, brought to the latest schema, in a folder of its own.
struct Db {
    std::string dir = qtest::makeTempDir("quindle-history");
    std::string path = dir + "/voc.sqlite";
    int64_t now = quindle::parseLocalTime("2024-05-10T09:00");
    Db() {
        fs::copy_file(std::string(QUINDLE_ASSETS) + "/voc.sqlite", path);
        std::string error;
        auto db = quindle::Database::open(path, error);
        EXPECT_TRUE(db && quindle::migratePlayerDatabase(*db)) << error;
    }
    ~Db() { fs::remove_all(dir); }
    std::unique_ptr<History> open(long long player = 1) {
        return History::open(path, player, [this] { return now; });
    }
    json rows(const std::string& sql) { return qtest::queryDb(path, sql); }
};

// The totals as the database holds them, read back the way a new History reads them.
quindle::ProgressSummary reread(Db& db, long long player = 1) {
    auto h = db.open(player);
    EXPECT_TRUE(h);
    return h ? h->summary() : quindle::ProgressSummary{};
}

TEST(History, StoresEveryAnswerAndTotalsThatMatchTheAnswers) {
    Db db;
    auto h = db.open();
    ASSERT_TRUE(h);
    struct Case {
        int64_t after;  // since the previous answer
        Answer a;
    } cases[] = {
        {0, {"practice", "m", "n", 2300}},    {5 * kMin, {"practice", "m", "m", 1800}},
        {kMin, {"challenge", "n", "m", 900}}, {kMin, {"challenge", "a", "a", 700}},
        {kDay, {"review", "m", "t", 3100}},   {kMin, {"words", "10", "10", 1500}},
        {kMin, {"signcheck", "b", "", 4000}},  // no answer given: wrong, and no confusion
        {kMin, {"words", "?", "a", 100}},      // no sign: stored, counted for the day only
    };
    for (const Case& c : cases) {
        db.now += c.after;
        h->record(c.a);
    }
    h->flush();

    json stored = db.rows("SELECT * FROM answer_history ORDER BY id");
    ASSERT_EQ(stored.size(), std::size(cases));
    int64_t at = quindle::parseLocalTime("2024-05-10T09:00");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Answer& a = cases[i].a;
        at += cases[i].after;
        const json& r = stored[i];
        SCOPED_TRACE(r.dump());
        EXPECT_EQ(r["player"], 1);
        EXPECT_EQ(r["mode"], a.mode);
        EXPECT_EQ(r["asked"], a.asked);
        EXPECT_EQ(r["answered"], a.answered);
        EXPECT_EQ(r["correct"], a.asked == a.answered ? 1 : 0);
        EXPECT_EQ(r["answer_ms"], a.answerMs);
        EXPECT_EQ(r["answered_at"], at);
        EXPECT_EQ(r["day"], quindle::localDay(at));
    }

    const quindle::ProgressSummary& s = h->summary();
    EXPECT_EQ(s.memoryOf("m").box, 1);  // wrong on the second day
    EXPECT_EQ(s.memoryOf("a").box, 2);
    EXPECT_EQ(s.memoryOf("b").box, 1);
    EXPECT_EQ(s.memoryOf("z").box, 0);
    EXPECT_EQ(s.signs.count("?"), 0u);
    using Key = std::pair<std::string, std::string>;
    EXPECT_EQ(s.confusions.size(), 3u);
    EXPECT_EQ(s.confusions.at(Key("m", "n")).times, 1);
    EXPECT_EQ(s.confusions.at(Key("n", "m")).times, 1);
    EXPECT_EQ(s.confusions.at(Key("m", "t")).times, 1);
    EXPECT_EQ(s.days.at("2024-05-10"), (quindle::DayCount{2, 2}));
    EXPECT_EQ(s.days.at("2024-05-11"), (quindle::DayCount{1, 3}));

    // What the database holds adds up to the same, and so does counting the stored rows afresh.
    EXPECT_EQ(reread(db), s);
    quindle::ProgressSummary replay;
    for (const json& r : stored) {
        quindle::AnswerRecord a;
        a.answer = {r["mode"], r["asked"], r["answered"], r["answer_ms"]};
        a.right = r["correct"] == 1;
        a.at = r["answered_at"];
        a.day = r["day"];
        replay.count(a);
    }
    EXPECT_EQ(replay, s);
}

TEST(History, CountsInAnswersItsTotalsDoNotHoldYetOnce) {
    Db db;
    {
        auto h = db.open();
        h->record({"practice", "e", "s", 1000});
    }
    // Rows a tool added, as a seeded history is made.
    qtest::execDb(db.path,
                  "INSERT INTO answer_history (player, mode, asked, answered, correct, answer_ms, answered_at, day) "
                  "VALUES (1, 'practice', 'e', 'o', 0, 900, 1715324400000, '2024-05-10'),"
                  " (1, 'practice', 'e', 'e', 1, 800, 1715324460000, '2024-05-10')");
    quindle::ProgressSummary first = reread(db);
    EXPECT_EQ(first.memoryOf("e").wrong, 2);
    EXPECT_EQ(first.memoryOf("e").right, 1);
    EXPECT_EQ(first.confusions.size(), 2u);
    EXPECT_EQ(first.days.at("2024-05-10"), (quindle::DayCount{1, 2}));
    EXPECT_EQ(reread(db), first) << "counted twice";
    EXPECT_EQ(db.rows("SELECT last_id FROM history_counted")[0]["last_id"], 3);
}

TEST(History, EachPlayerHasHisOwn) {
    Db db;
    auto one = db.open(1), two = db.open(2);
    one->record({"practice", "m", "n", 1000});
    two->record({"practice", "m", "m", 1000});
    two->record({"practice", "c", "o", 1000});
    one->flush();
    two->flush();
    EXPECT_EQ(one->summary().memoryOf("m").box, 1);
    EXPECT_EQ(two->summary().memoryOf("m").box, 2);
    EXPECT_EQ(one->summary().memoryOf("c").box, 0);
    EXPECT_EQ(reread(db, 1), one->summary());
    EXPECT_EQ(reread(db, 2), two->summary());
    EXPECT_EQ(db.rows("SELECT count(*) AS n FROM answer_history WHERE player = 2")[0]["n"], 2);
}

TEST(History, ACrashLosesAtMostTheAnswerBeingWritten) {
    Db db;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto h = db.open();
        // Answers as a learner gives them, each written before the next comes; then the last
        // one and a crash, with no time to write it.
        for (const char* s : {"a", "b", "c", "d"}) {
            h->record({"practice", s, s, 1000});
            h->flush();
        }
        h->record({"practice", "e", "s", 1000});
        std::abort();
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    json rows = db.rows("SELECT asked FROM answer_history ORDER BY id");
    ASSERT_GE(rows.size(), 4u);
    EXPECT_LE(rows.size(), 5u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i]["asked"], std::string(1, char('a' + i)));
    // The totals went in with each answer: they add up to exactly the rows that survived.
    quindle::ProgressSummary s = reread(db);
    EXPECT_EQ(s.memoryOf("d").box, 2);
    EXPECT_EQ(s.days.at("2024-05-10").right + s.days.at("2024-05-10").wrong, int(rows.size()));
}

// A word and its letters go in one transaction: a failure on any letter's row (a trigger stands
// for the disk giving out half-way) keeps neither the word nor the letters before it.
TEST(History, AWordIsKeptWithAllItsLettersOrNotAtAll) {
    Db db;
    const std::vector<Answer> letters = {{"words", "c", "c", 900}, {"words", "a", "o", 900}, {"words", "t", "t", 900}};
    const quindle::WordRecord word{"cat", "cot", "a", 2, false};
    qtest::execDb(db.path,
                  "CREATE TRIGGER fail_second BEFORE INSERT ON answer_history WHEN NEW.asked = 'a' "
                  "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    eng::EventLog log;
    eng::setConsoleLog(&log);
    {
        auto h = db.open();
        ASSERT_TRUE(h);
        h->recordWord(word, letters);
        h->flush();
    }
    eng::setConsoleLog(nullptr);
    EXPECT_TRUE(db.rows("SELECT * FROM word_answers").empty());
    EXPECT_TRUE(db.rows("SELECT * FROM answer_history").empty());
    EXPECT_NE(log.drain()["console"].dump().find("the word cat could not be written"), std::string::npos);

    qtest::execDb(db.path, "DROP TRIGGER fail_second");
    auto h = db.open();
    ASSERT_TRUE(h);
    h->recordWord(word, letters);
    h->flush();
    json w = db.rows("SELECT word, typed, missed, correct, letters_per_second, answered_at FROM word_answers");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], json({{"word", "cat"},
                          {"typed", "cot"},
                          {"missed", "a"},
                          {"correct", 0},
                          {"letters_per_second", 2.0},
                          {"answered_at", db.now}}));
    EXPECT_EQ(db.rows("SELECT asked || answered AS p FROM answer_history ORDER BY id"),
              json::parse(R"([{"p":"cc"},{"p":"ao"},{"p":"tt"}])"));
    EXPECT_EQ(h->summary().memoryOf("a").wrong, 1);
}

TEST(History, AFileWithoutTheHistoryTablesIsRefusedWithALine) {
    std::string dir = qtest::makeTempDir("quindle-history");
    fs::copy_file(std::string(QUINDLE_ASSETS) + "/voc.sqlite", dir + "/voc.sqlite");
    eng::EventLog log;
    eng::setConsoleLog(&log);
    EXPECT_FALSE(History::open(dir + "/voc.sqlite", 1, [] { return int64_t(0); }));
    EXPECT_FALSE(History::open(dir + "/absent.sqlite", 1, [] { return int64_t(0); }));
    EXPECT_FALSE(fs::exists(dir + "/absent.sqlite"));
    eng::setConsoleLog(nullptr);
    EXPECT_EQ(log.drain()["console"].size(), 2u);
    fs::remove_all(dir);
}

TEST(Calendar, DaysAreThePlayersOwnAcrossSummerTime) {
    // Central European time, summer time from 31 March 2024 at 02:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const int64_t noon = quindle::parseLocalTime("2024-03-31");
    EXPECT_EQ(quindle::localDay(noon), "2024-03-31");
    EXPECT_EQ(noon, 1711879200000);  // 10:00 UTC
    EXPECT_EQ(quindle::localDay(quindle::parseLocalTime("2024-05-10T23:59")), "2024-05-10");
    EXPECT_EQ(quindle::localDay(quindle::parseLocalTime("2024-05-10T23:59") + kMin), "2024-05-11");
    EXPECT_EQ(quindle::daysEndingAt(noon, 3), (std::vector<std::string>{"2024-03-29", "2024-03-30", "2024-03-31"}));
    EXPECT_EQ(quindle::daysEndingAt(quindle::parseLocalTime("2024-03-01T00:30"), 2),
              (std::vector<std::string>{"2024-02-29", "2024-03-01"}));
    for (const char* bad : {"", "2024-02-30", "2024-13-01", "2024-5-10", "2024-05-10T24:00", "2024-05-10 09:00",
                            "2024-05-10T09:00x", "tomorrow"})
        EXPECT_EQ(quindle::parseLocalTime(bad), -1) << bad;
    unsetenv("TZ");
    tzset();
}

}  // namespace
