// The storage interface's promises, held by both backends: the embedded
// SQLite file and a PostgreSQL of the test's own. Then what only the shared
// one has: its migration, its pool and its life across a database restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "DevServices.h"
#include "ServerFixture.h"
#include "postgres_store.h"
#include "sqlite_store.h"

namespace quindle::server::testing {
namespace {

std::string hexId(int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%032x", n);
    return buf;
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

TEST_P(StoreContract, WritesAreAllOrNoneAndReportUnknownIds) {
    EXPECT_EQ(store_->maxSeq(), 0);
    store_->addPlayers({{hexId(1), "One", "US", 1, 100}, {hexId(2), "Two", std::nullopt, 2, 100}});
    // A batch with an id already taken fails whole: its new player is not kept.
    EXPECT_THROW(store_->addPlayers({{hexId(3), "Three", std::nullopt, 3, 101}, {hexId(1), "Again", "US", 4, 101}}),
                 StoreError);
    auto all = keys();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, hexId(1));
    EXPECT_EQ(store_->maxSeq(), 2);

    EXPECT_FALSE(store_->updateScore(hexId(9), {10, 1, 5}, 102));
    EXPECT_FALSE(store_->updateProfile(hexId(9), {"Nine", "US", "M", 9}, 102));
    EXPECT_TRUE(store_->updateScore(hexId(2), {700, 3, 5}, 102));
    EXPECT_TRUE(store_->updateProfile(hexId(2), {"Zwei", "DE", "F", std::nullopt}, 102));
    EXPECT_TRUE(store_->updateProfile(hexId(1), {"Uno", std::nullopt, "M", 130}, 103));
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
    std::vector<NewPlayer> players;
    for (int i = 0; i < 6; ++i) players.push_back({hexId(i), numbered("p", i), std::nullopt, 10 - i, 1});
    store_->addPlayers(players);
    store_->updateScore(hexId(0), {50, 1, 20}, 2);
    store_->updateScore(hexId(4), {50, 1, 11}, 2);
    store_->updateScore(hexId(2), {90, 1, 12}, 2);
    std::vector<std::string> names;
    for (const auto& r : store_->topRows(4)) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"p2", "p4", "p0", "p5"}));  // 90; 50 at 11, 20; 0 at 5 (seq 10 - 5)
}

TEST_P(StoreContract, ValuesAreStoredAsSentAndSurviveReopening) {
    const std::string hostile = "Bo'); DROP TABLE players; --\\ \"$1\" é";
    store_->addPlayers({{hexId(7), hostile, "NO", 1, 1}});
    store_->updateProfile(hexId(7), {hostile, "NO", "F", 9}, 2);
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
    std::vector<NewPlayer> players;
    for (int i = 0; i < kPlayers; ++i) players.push_back({hexId(i), "", std::nullopt, i + 1, 1});
    store_->addPlayers(players);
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
    store->addPlayers({{hexId(1), "One", std::nullopt, 1, 1}});
    backend.services().stop(DevServices::Which::Postgres);
    auto t0 = Clock::now();
    EXPECT_THROW(store->updateScore(hexId(1), {5, 1, 2}, 2), StoreError);
    EXPECT_THROW(store->topRows(10), StoreError);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
    backend.services().start(DevServices::Which::Postgres);
    // Every connection of the pool was cut; each is opened again when lent.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(store->updateScore(hexId(1), {5 + i, 1, 2 + i}, 2));
    EXPECT_EQ(store->topRows(1).at(0).score, 12);
}

}  // namespace
}  // namespace quindle::server::testing
