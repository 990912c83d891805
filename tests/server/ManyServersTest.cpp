// Two servers on one PostgreSQL and one Redis answer as one: the same ranks,
// count and list whichever is asked, every acknowledged write in the store,
// every rank equal to a count in SQL; and so after Redis is killed during
// writes, after PostgreSQL is stopped, and after a rebuild on command.
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "server/PgPool.h"
#include "server/RedisPool.h"
#include "server/RedisRanks.h"
#include "server/SharedRanking.h"
#include "tests/server/DevServices.h"
#include "tests/server/ServerFixture.h"

extern char** environ;

namespace quindle::server::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Real services settle in real time: polls `done` for up to 30 s.
bool eventually(const std::function<bool()>& done) {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string registerPath(const std::string& name) {
    return "/quindle/player_insert.php?flag=1&playername=" + b64(name) + "&country=" + b64("SE") + "&withphoto=1";
}
std::string scorePath(const std::string& id, int64_t score) {
    return "/quindle/player_insert.php?flag=3&total_score=" + std::to_string(score) + "&level_reached=1&id=" + id;
}
std::string rankPath(const std::string& id) { return "/quindle/player_rank.php?&playerid=" + id; }

// What one client asked and was told, for its own players.
struct Ledger {
    std::vector<std::string> ids;
    std::map<std::string, int64_t> acked;                    // the last acknowledged score
    std::map<std::string, std::vector<int64_t>> unanswered;  // scores sent since, answered 5xx
    int failures = 0;
};

class ManyServers : public ::testing::Test {
protected:
    ManyServers() : sql_(services_.storeUrl(), 1) {}

    void SetUp() override {
        settings_.port = 0;
        settings_.store = services_.storeUrl();
        settings_.ranks = services_.ranksUrl();
        settings_.threads = 2;
        settings_.registerBurst = settings_.addressWriteBurst = settings_.writeBurst = 1e6;
        // An hour between batches: the score rules' limit on how fast a total grows has its own test.
        settings_.unixClock = [this] { return unixNow_ += 3600; };
        for (auto& s : servers_) {
            s = std::make_unique<QuindleServer>(settings_);
            s->start();
        }
    }

    uint16_t port(int i) { return servers_[i]->port(); }

    int64_t sqlScore(const std::string& id) {
        PgResult r = sql_.lease().run({"score_of", "SELECT total_score FROM players WHERE id = $1"}, {id});
        return r.rows() ? r.integer(0, 0) : -1;
    }
    int64_t sqlRank(const std::string& id) {
        PgResult r = sql_.lease().run(
            {"rank_of",
             "SELECT 1 + count(*) FROM players WHERE total_score > (SELECT total_score FROM players WHERE id = $1)"},
            {id});
        return r.integer(0, 0);
    }
    int64_t sqlCount() { return sql_.lease().exec("SELECT count(*) FROM players").integer(0, 0); }

    // Both servers' ranks, count and list agree with each other and with SQL.
    void expectBothAgreeWithSql(const std::vector<std::string>& ids) {
        HttpClient client;
        std::string lists[2];
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE("server " + std::to_string(s));
            EXPECT_EQ(client.get(port(s), "/quindle/noofplayer.php").body, std::to_string(sqlCount()));
            for (const auto& id : ids)
                ASSERT_EQ(client.get(port(s), rankPath(id)).body, std::to_string(sqlRank(id))) << id;
            lists[s] = client.get(port(s), "/quindle/ranking_all.php?").body;
        }
        EXPECT_EQ(lists[0], lists[1]);
        auto rows = nlohmann::json::parse(lists[0]);
        PgResult top =
            sql_.lease().exec("SELECT total_score FROM players ORDER BY total_score DESC, score_seq LIMIT 100");
        ASSERT_EQ(rows.size(), static_cast<size_t>(top.rows()));
        for (int i = 0; i < top.rows(); ++i) EXPECT_EQ(rows[i]["total_score"], top.integer(i, 0)) << "row " << i;
    }

    // Client `c` registers players and raises their scores, each request on
    // the server after the one before, until `writes` are sent or `stop`.
    void runClient(int c, int players, int writes, Ledger& ledger, const std::atomic<bool>* stop = nullptr) {
        HttpClient client;
        std::mt19937 rng(static_cast<unsigned>(c));
        int sent = 0;
        for (int i = 0; i < players && sent < writes; ++i, ++sent) {
            HttpResult r = client.get(port(sent % 2), registerPath(numbered("c", c * 1000 + i)));
            if (r.status == 200) {
                ledger.ids.push_back(r.body);
                ledger.acked[r.body] = 0;
            } else {
                ++ledger.failures;
            }
        }
        for (; sent < writes && !(stop && *stop); ++sent) {
            if (ledger.ids.empty()) break;
            const std::string& id = ledger.ids[rng() % ledger.ids.size()];
            auto& pending = ledger.unanswered[id];
            int64_t score = std::max(ledger.acked[id], pending.empty() ? 0 : pending.back()) + 1 + rng() % 5;
            HttpResult r = client.get(port(sent % 2), scorePath(id, score));
            if (r.status == 200) {
                ledger.acked[id] = score;
                pending.clear();
            } else {
                EXPECT_GE(r.status, 500) << r.error;
                pending.push_back(score);
                ++ledger.failures;
            }
        }
    }

    // Every acknowledged write is in the store; a write answered 5xx may or
    // may not be.
    void expectAcknowledgedWritesStored(const std::vector<Ledger>& ledgers) {
        for (const auto& l : ledgers) {
            for (const auto& [id, score] : l.acked) {
                int64_t stored = sqlScore(id);
                auto it = l.unanswered.find(id);
                bool later = it != l.unanswered.end() &&
                             std::find(it->second.begin(), it->second.end(), stored) != it->second.end();
                EXPECT_TRUE(stored == score || later) << id << ": stored " << stored << ", acknowledged " << score;
            }
        }
    }

    static std::vector<std::string> allIds(const std::vector<Ledger>& ledgers) {
        std::vector<std::string> ids;
        for (const auto& l : ledgers) ids.insert(ids.end(), l.ids.begin(), l.ids.end());
        return ids;
    }

    DevServices services_;
    PgPool sql_;
    Settings settings_;
    std::atomic<int64_t> unixNow_{1'800'000'000};
    std::unique_ptr<QuindleServer> servers_[2];
};

TEST_F(ManyServers, ARegistrationOnOneAndAScoreOnTheOtherAreSeenOnBoth) {
    HttpClient client;
    std::string a = client.get(port(0), registerPath("Ann")).body;
    std::string b = client.get(port(1), registerPath("Bob")).body;
    ASSERT_EQ(client.get(port(1), scorePath(a, 700)).status, 200);
    ASSERT_EQ(client.get(port(0), scorePath(b, 300)).status, 200);
    // The list is cached per server; a write on one must reach the other's.
    ASSERT_EQ(client.get(port(0), "/quindle/ranking_all.php?").status, 200);
    ASSERT_EQ(client
                  .get(port(1), "/quindle/player_insert.php?flag=2&playername=" + b64("Annie") +
                                    "&country=" + b64("NO") + "&gender=F&id=" + a + "&age=11")
                  .status,
              200);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE("server " + std::to_string(s));
        EXPECT_EQ(client.get(port(s), rankPath(a)).body, "1");
        EXPECT_EQ(client.get(port(s), rankPath(b)).body, "2");
        EXPECT_EQ(client.get(port(s), "/quindle/noofplayer.php").body, "2");
        auto rows = nlohmann::json::parse(client.get(port(s), "/quindle/ranking_all.php?").body);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], (nlohmann::json{{"country", "NO"},
                                           {"country_name", "Norway"},
                                           {"playername", "Annie"},
                                           {"gender", "F"},
                                           {"age", 11},
                                           {"total_score", 700}}));
        EXPECT_EQ(rows[1]["playername"], "Bob");
    }
    // Registrations on either count against one allowance per address.
    settings_.registerBurst = 2;
    settings_.registerPerMinute = 0;
    for (auto& s : servers_) {
        s->stop();
        s = std::make_unique<QuindleServer>(settings_);
        s->start();
    }
    EXPECT_EQ(client.get(port(0), registerPath("x")).status, 200);
    EXPECT_EQ(client.get(port(1), registerPath("y")).status, 200);
    EXPECT_EQ(client.get(port(0), registerPath("z")).status, 429);
    EXPECT_EQ(client.get(port(1), registerPath("z")).status, 429);
}

TEST_F(ManyServers, AThousandInterleavedWritesAllLandAndRankAsSqlCounts) {
    constexpr int kClients = 4;
    std::vector<Ledger> ledgers(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) clients.emplace_back([&, c] { runClient(c, 15, 250, ledgers[c]); });
    for (auto& t : clients) t.join();
    for (const auto& l : ledgers) {
        EXPECT_EQ(l.failures, 0);
        EXPECT_EQ(l.ids.size(), 15u);
    }
    EXPECT_EQ(sqlCount(), kClients * 15);
    expectAcknowledgedWritesStored(ledgers);
    expectBothAgreeWithSql(allIds(ledgers));
}

TEST_F(ManyServers, RedisKilledDuringWritesIsRebuiltAndRanksAgreeWithTheStore) {
    constexpr int kClients = 3;
    std::vector<Ledger> ledgers(kClients);
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) clients.emplace_back([&, c] { runClient(c, 10, 100000, ledgers[c], &stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    services_.kill(DevServices::Which::Redis);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    services_.start(DevServices::Which::Redis);  // empty
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (auto& t : clients) t.join();
    int failures = 0;
    for (const auto& l : ledgers) failures += l.failures;
    EXPECT_GT(failures, 0);  // the loss was seen

    HttpClient client;
    const std::vector<std::string> ids = allIds(ledgers);
    ASSERT_FALSE(ids.empty());
    ASSERT_TRUE(eventually([&] {
        return client.get(port(0), rankPath(ids[0])).status == 200 &&
               client.get(port(1), rankPath(ids[0])).status == 200 && servers_[0]->shared()->settled() &&
               servers_[1]->shared()->settled();
    }));
    expectAcknowledgedWritesStored(ledgers);
    expectBothAgreeWithSql(ids);
}

TEST_F(ManyServers, WithPostgresStoppedWritesFailCleanlyAndTheServersRecover) {
    Ledger before;
    runClient(0, 5, 40, before);
    ASSERT_EQ(before.failures, 0);
    services_.stop(DevServices::Which::Postgres);
    HttpClient client;
    for (int s = 0; s < 2; ++s) {
        HttpResult r = client.get(port(s), scorePath(before.ids[0], 99999));
        EXPECT_EQ(r.status, 500);
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(client.get(port(s), registerPath("lost")).status, 500);
        // Ranks come from Redis, which still has them.
        EXPECT_EQ(client.get(port(s), rankPath(before.ids[0])).status, 200);
    }
    services_.start(DevServices::Which::Postgres);
    Ledger after;
    runClient(1, 5, 40, after);
    EXPECT_EQ(after.failures, 0);
    ASSERT_TRUE(eventually([&] { return servers_[0]->shared()->settled() && servers_[1]->shared()->settled(); }));
    EXPECT_EQ(sqlCount(), 10);  // the registrations answered 500 are not there
    before.unanswered[before.ids[0]].push_back(99999);
    expectAcknowledgedWritesStored({before, after});
    expectBothAgreeWithSql(allIds({before, after}));
}

TEST_F(ManyServers, RanksAreRebuiltOnCommand) {
    Ledger l;
    runClient(0, 8, 30, l);
    RedisPool redis(services_.ranksUrl(), 1);
    // Ranks that drifted from the store (a player lost from Redis): the
    // signal's rebuild brings them back while the servers run.
    const std::string& gone = l.ids[0];
    std::string entry(redis.lease().command({"HGET", "quindle:2:members", gone}).text());  // "score member"
    redis.lease().command({"HDEL", "quindle:2:members", gone});
    redis.lease().command({"ZREM", "quindle:2:ranks", entry.substr(entry.find(' ') + 1)});
    HttpClient client;
    ASSERT_EQ(client.get(port(0), rankPath(gone)).status, 404);
    ASSERT_TRUE(servers_[0]->rebuildRanks());
    ASSERT_TRUE(eventually([&] { return client.get(port(1), rankPath(gone)).status == 200; }));
    expectBothAgreeWithSql(l.ids);

    // The command line's rebuild, with no server running: Redis emptied.
    for (auto& s : servers_) s->stop();
    redis.lease().command({"FLUSHALL"});
    std::vector<std::string> args = {QUINDLE_SERVER_BIN,   "--rebuild-ranks", "--store",
                                     services_.storeUrl(), "--ranks",         services_.ranksUrl()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, QUINDLE_SERVER_BIN, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    RedisRanks ranks(redis, 100);
    EXPECT_EQ(ranks.count(), 8);
    EXPECT_EQ(ranks.rank(gone), sqlRank(gone));
}

}  // namespace
}  // namespace quindle::server::testing
