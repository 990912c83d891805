// The storage interface's promises, held by both backends: the embedded
// SQLite file and a PostgreSQL of the test's own. Then what only the shared
// one has: its migration, its pool and its life across a database restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "server/PostgresStore.h"
#include "server/SqliteStore.h"
#include "tests/server/DevServices.h"
#include "tests/server/ServerFixture.h"

namespace quindle::server::testing {
namespace {

std::string hexId(int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%032x", n);
    return buf;
}

StoreWrite score(int n, int64_t total, int64_t seq) { return ScoreWrite{hexId(n), {total, 1, seq}, 2}; }
StoreWrite profile(int n, std::string name, std::optional<std::string> country, std::string gender,
                   std::optional<int> age) {
    return ProfileWrite{hexId(n), {std::move(name), std::move(country), std::move(gender), age}, 2};
}
StoreWrite player(int n, std::string name, std::optional<std::string> country, int64_t seq) {
    return NewPlayer{hexId(n), std::move(name), std::move(country), seq, 1};
}

// One backend, opened afresh as often as a test likes on the same data.
class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<Store> open() = 0;
};

class SqliteBackend : public Backend {
public:
    std::unique_ptr<Store> open() override {
        return std::make_unique<SqliteStore>(dir_.path("ranking.sqlite"), SyncMode::Normal);
    }

private:
    TempDir dir_;
};

class PostgresBackend : public Backend {
public:
    PostgresBackend() : services_(DevServices::Which::Postgres) {}
    std::unique_ptr<Store> open() override { return std::make_unique<PostgresStore>(services_.storeUrl(), 4); }
    DevServices& services() { return services_; }

private:
    DevServices services_;
};

class StoreContract : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "sqlite") backend_ = std::make_unique<SqliteBackend>();
        else
            backend_ = std::make_unique<PostgresBackend>();
        store_ = backend_->open();
    }

    std::vector<StoredKey> keys() {
        std::vector<StoredKey> all;
        store_->forEachKey([&](const StoredKey& k) { all.push_back(k); });
        std::sort(all.begin(), all.end(), [](const StoredKey& a, const StoredKey& b) { return a.id < b.id; });
        return all;
    }

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreContract, BatchesAreAllOrNoneAndReportUnknownIds) {
    EXPECT_EQ(store_->maxSeq(), 0);
    store_->apply({player(1, "One", "US", 1), player(2, "Two", std::nullopt, 2)});
    // A batch with an id already taken fails whole: its other writes are not kept.
    EXPECT_THROW(store_->apply({score(2, 900, 3), player(3, "Three", std::nullopt, 4), player(1, "Again", "US", 5)}),
                 StoreError);
    auto all = keys();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, hexId(1));
    EXPECT_EQ(all[1].score, 0);
    EXPECT_EQ(store_->maxSeq(), 2);

    std::vector<bool> found = store_->apply({score(9, 10, 5), profile(9, "Nine", "US", "M", 9), score(2, 700, 5),
                                             profile(2, "Zwei", "DE", "F", std::nullopt),
                                             profile(1, "Uno", std::nullopt, "M", 130), HealthProbe{3}});
    EXPECT_EQ(found, (std::vector<bool>{false, false, true, true, true, true}));
    EXPECT_EQ(store_->maxSeq(), 5);

    auto rows = store_->topRows(10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Zwei");
    EXPECT_EQ(rows[0].country, "DE");
    EXPECT_EQ(rows[0].gender, "F");
    EXPECT_EQ(rows[0].age, std::nullopt);
    EXPECT_EQ(rows[0].score, 700);
    EXPECT_EQ(rows[1].name, "Uno");
    EXPECT_EQ(rows[1].country, std::nullopt);
    EXPECT_EQ(rows[1].age, 130);
}

TEST_P(StoreContract, TopRowsAreBestFirstWithTiesByWhoReachedFirst) {
    // Sequence numbers out of the order of the ids, so only seq can order the ties.
    std::vector<StoreWrite> players;
    for (int i = 0; i < 6; ++i) players.push_back(player(i, numbered("p", i), std::nullopt, 10 - i));
    store_->apply(players);
    store_->apply({score(0, 50, 20), score(4, 50, 11), score(2, 90, 12)});
    std::vector<std::string> names;
    for (const auto& r : store_->topRows(4)) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"p2", "p4", "p0", "p5"}));  // 90; 50 at 11, 20; 0 at 5 (seq 10 - 5)
}

TEST_P(StoreContract, ValuesAreStoredAsSentAndSurviveReopening) {
    const std::string hostile = "Bo'); DROP TABLE players; --\\ \"$1\" é";
    store_->apply({player(7, hostile, "NO", 1), profile(7, hostile, "NO", "F", 9)});
    store_.reset();
    store_ = backend_->open();  // the schema is there: opening again changes nothing
    auto rows = store_->topRows(10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, hostile);
    EXPECT_EQ(rows[0].age, 9);
}

TEST_P(StoreContract, EveryKeyIsVisitedOnceAcrossBatches) {
    // More players than one batch of the PostgreSQL cursor.
    constexpr int kPlayers = 12345;
    std::vector<StoreWrite> players;
    for (int i = 0; i < kPlayers; ++i) players.push_back(player(i, "", std::nullopt, i + 1));
    store_->apply(players);
    auto all = keys();
    ASSERT_EQ(all.size(), static_cast<size_t>(kPlayers));
    for (int i = 0; i < kPlayers; ++i) {
        ASSERT_EQ(all[i].id, hexId(i));
        ASSERT_EQ(all[i].seq, i + 1);
        ASSERT_EQ(all[i].score, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreContract, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

using Clock = std::chrono::steady_clock;

TEST(PostgresStore, SharedBatchesNumberFromTheDatabaseInTheOrderOfTheirWrites) {
    DevServices services(DevServices::Which::Postgres);
    PostgresStore store(services.storeUrl(), 2);
    // Numbers written by a server of its own (max + 1) are not handed out again.
    store.apply({player(50, "solo", std::nullopt, 7)});
    PostgresStore later(services.storeUrl(), 2);
    // Ids out of order, so that rows are written in another order than the writes came.
    std::vector<AppliedWrite> out =
        later.applyShared({player(9, "nine", std::nullopt, 0), player(3, "three", "SE", 0), score(9, 300, 0),
                           score(3, 300, 0), score(9, 300, 0), score(4, 10, 0), profile(3, "drei", "DE", "M", 8)});
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0].key, (RankKey{0, 8}));
    EXPECT_EQ(out[1].key, (RankKey{0, 9}));
    EXPECT_EQ(out[2].key, (RankKey{300, 10}));  // nine reached 300 first, although its row sorts later
    EXPECT_EQ(out[3].key, (RankKey{300, 11}));
    EXPECT_EQ(out[4].key, (RankKey{300, 10}));  // the same total again keeps its number
    EXPECT_FALSE(out[5].found);
    EXPECT_TRUE(out[6].found);
    EXPECT_EQ(later.key(hexId(9))->seq, 10);
    EXPECT_EQ(later.key(hexId(4)), std::nullopt);

    auto rows = later.rows({hexId(3), hexId(9), hexId(4), "not-an-id'}"});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, hexId(3));
    EXPECT_EQ(rows[0].second.name, "drei");
    EXPECT_EQ(rows[0].second.score, 300);
    later.removePlayers({hexId(9)});
    EXPECT_EQ(later.key(hexId(9)), std::nullopt);
    EXPECT_TRUE(later.key(hexId(3)));
}

TEST(PostgresStore, ServersStartingTogetherMigrateOnce) {
    DevServices services(DevServices::Which::Postgres);
    std::vector<std::thread> servers;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
        servers.emplace_back([&] {
            try {
                PostgresStore store(services.storeUrl(), 1);
            } catch (const StoreError& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    }
    for (auto& t : servers) t.join();
    EXPECT_EQ(failures, 0);
    PgPool pool(services.storeUrl(), 1);
    auto c = pool.lease();
    PgResult v = c.exec("SELECT count(*), max(version) FROM schema_version");
    EXPECT_EQ(v.integer(0, 0), 1);
    EXPECT_EQ(v.integer(0, 1), kPostgresSchemaVersion);
}

// A database of the first schema, as servers before the score rules left it: one player.
constexpr const char* kFirstSchema[] = {
    "CREATE TABLE schema_version (version INTEGER NOT NULL)",
    "INSERT INTO schema_version (version) VALUES (1)",
    "CREATE TABLE players (id TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL, country TEXT, gender TEXT,"
    " age INTEGER, total_score BIGINT NOT NULL, level_reached INTEGER NOT NULL, score_seq BIGINT NOT NULL,"
    " created_at BIGINT NOT NULL, updated_at BIGINT NOT NULL)",
    "CREATE UNIQUE INDEX players_by_rank ON players (total_score DESC, score_seq)",
    "CREATE TABLE health (checked_at BIGINT NOT NULL)",
    "INSERT INTO health (checked_at) VALUES (0)",
    "INSERT INTO players VALUES ('00000000000000000000000000000007', 'Old', 'SE', 'F', 9, 700, 1, 3, 100, 250)",
};

void expectTheOldPlayerDatedByItsLastChange(Store& store) {
    std::vector<StoredKey> keys;
    store.forEachKey([&](const StoredKey& k) { keys.push_back(k); });
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].id, hexId(7));
    EXPECT_EQ(keys[0].score, 700);
    EXPECT_EQ(keys[0].seq, 3);
    EXPECT_EQ(keys[0].scoreAt, 250);
    ASSERT_EQ(store.topRows(5).size(), 1u);
    EXPECT_EQ(store.topRows(5)[0].name, "Old");
}

TEST(SqliteStore, AFirstSchemaIsBroughtUpToDateKeepingItsPlayers) {
    TempDir dir;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.path("ranking.sqlite").c_str(), &db), SQLITE_OK);
    for (const char* sql : kFirstSchema) ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    for (int open = 0; open < 2; ++open) {
        SqliteStore store(dir.path("ranking.sqlite"), SyncMode::Normal);
        expectTheOldPlayerDatedByItsLastChange(store);
    }
}

TEST(PostgresStore, AFirstSchemaIsBroughtUpToDateKeepingItsPlayers) {
    DevServices services(DevServices::Which::Postgres);
    {
        PgPool pool(services.storeUrl(), 1);
        auto c = pool.lease();
        for (const char* sql : kFirstSchema) c.exec(sql);
        c.exec("CREATE SEQUENCE players_score_seq OWNED BY players.score_seq");
    }
    for (int open = 0; open < 2; ++open) {
        PostgresStore store(services.storeUrl(), 1);
        expectTheOldPlayerDatedByItsLastChange(store);
    }
}

TEST(PostgresStore, ANewerSchemaIsRefusedAndLeftAlone) {
    DevServices services(DevServices::Which::Postgres);
    { PostgresStore store(services.storeUrl(), 1); }
    PgPool pool(services.storeUrl(), 1);
    pool.lease().exec("UPDATE schema_version SET version = 99");
    try {
        PostgresStore store(services.storeUrl(), 1);
        ADD_FAILURE() << "opened a database of a newer schema";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("newer schema (version 99)"), std::string::npos) << e.what();
    }
    EXPECT_EQ(pool.lease().exec("SELECT version FROM schema_version").integer(0, 0), 99);
}

TEST(PostgresStore, ErrorsNameTheDatabaseWithoutItsPassword) {
    DevServices services(DevServices::Which::Postgres);
    std::string url = services.storeUrl();
    url.replace(url.find("quindle@"), 8, "quindle:s3cret@");
    url.replace(url.rfind("/quindle"), 8, "/no_such_db");
    try {
        PostgresStore store(url, 2);
        ADD_FAILURE() << "connected to a database that does not exist";
    } catch (const StoreError& e) {
        std::string what = e.what();
        EXPECT_EQ(what.find("s3cret"), std::string::npos) << what;
        EXPECT_NE(what.find("no_such_db"), std::string::npos) << what;
    }
}

TEST(PostgresStore, PoolHoldsItsSizeAndLendsEachConnectionOnce) {
    DevServices services(DevServices::Which::Postgres);
    PgPool pool(services.storeUrl(), 3, std::chrono::milliseconds(100));
    std::vector<PgPool::Lease> held;
    std::set<int64_t> backends;
    for (int i = 0; i < 3; ++i) {
        held.push_back(pool.lease());
        backends.insert(held.back().exec("SELECT pg_backend_pid()").integer(0, 0));
    }
    EXPECT_EQ(backends.size(), 3u);
    auto t0 = Clock::now();
    EXPECT_THROW(pool.lease(), StoreError);  // all three are out
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(100));
    PgResult n = held[0].exec(
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'quindle-server' AND backend_type = 'client "
        "backend'");
    EXPECT_EQ(n.integer(0, 0), 3);
    // A transaction left open by a failed caller is rolled back before the
    // connection is lent again.
    held[1].exec("BEGIN");
    held[1].exec("CREATE TABLE half_done (x INTEGER)");
    held.clear();
    for (int i = 0; i < 3; ++i) held.push_back(pool.lease());
    EXPECT_EQ(held[0].exec("SELECT to_regclass('half_done') IS NULL").text(0, 0), "t");
}

TEST(PostgresStore, FailsAtOnceWhileTheDatabaseIsDownAndRecoversWhenItReturns) {
    PostgresBackend backend;
    auto store = backend.open();
    store->apply({player(1, "One", std::nullopt, 1)});
    backend.services().stop(DevServices::Which::Postgres);
    auto t0 = Clock::now();
    EXPECT_THROW(store->apply({score(1, 5, 2)}), StoreError);
    EXPECT_THROW(store->topRows(10), StoreError);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
    backend.services().start(DevServices::Which::Postgres);
    // Every connection of the pool was cut; each is opened again when lent.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(store->apply({score(1, 5 + i, 2 + i)}), std::vector<bool>{true});
    EXPECT_EQ(store->topRows(1).at(0).score, 12);
}

}  // namespace
}  // namespace quindle::server::testing
