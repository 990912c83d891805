// The shared ranks in a Redis of the test's own, against a sorted oracle:
// ranks, order and count; writes that arrive late or twice; the loss of Redis
// and the rebuild from the store, also while writes go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <random>
#include <thread>

#include "server/RedisRanks.h"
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

class RedisRanksTest : public ::testing::Test {
protected:
    RedisRanksTest()
        : services_(DevServices::Which::Redis),
          store_(dir_.path("ranking.sqlite"), SyncMode::Normal),
          pool_(services_.ranksUrl(), 4),
          ranks_(pool_, 3) {}

    // Writes to the store first and then to Redis, as a server does.
    void setScore(const std::string& id, int64_t score) {
        RankKey& key = keys_[id];
        if (key.score == score && key.seq != 0) return;
        key = {score, ++seq_};
        store_.apply({ScoreWrite{id, {score, 1, key.seq}, 1}});
        ranks_.put(id, key);
    }
    void addPlayers(int n) {
        std::vector<StoreWrite> players;
        for (int i = 0; i < n; ++i) {
            std::string id = hexId(static_cast<int>(keys_.size()) + i);
            players.push_back(NewPlayer{id, "", std::nullopt, ++seq_, 1});
        }
        store_.apply(players);
        for (const auto& w : players) keys_[std::get<NewPlayer>(w).id] = {0, std::get<NewPlayer>(w).seq};
    }

    void expectMatchesOracle() {
        std::vector<std::pair<RankKey, std::string>> order;
        for (const auto& [id, key] : keys_) order.emplace_back(key, id);
        std::sort(order.begin(), order.end(),
                  [](const auto& a, const auto& b) { return rankBefore(a.first, b.first); });
        ASSERT_EQ(ranks_.count(), static_cast<int64_t>(keys_.size()));
        for (const auto& [id, key] : keys_) {
            int64_t above =
                std::count_if(keys_.begin(), keys_.end(), [&](const auto& o) { return o.second.score > key.score; });
            ASSERT_EQ(ranks_.rank(id), above + 1) << id;
        }
        RedisRanks::Top top = ranks_.top(static_cast<int>(order.size()));
        ASSERT_EQ(top.players.size(), order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            ASSERT_EQ(top.players[i].first, order[i].second) << "row " << i;
            ASSERT_EQ(top.players[i].second, order[i].first.score) << "row " << i;
        }
    }

    TempDir dir_;
    DevServices services_;
    SqliteStore store_;
    RedisPool pool_;
    RedisRanks ranks_;
    std::map<std::string, RankKey> keys_;
    int64_t seq_ = 0;
};

TEST_F(RedisRanksTest, RanksAndOrderMatchTheEmbeddedOrderThroughTies) {
    EXPECT_THROW(ranks_.count(), RanksNotBuilt);  // never built: no answer rather than a wrong one
    addPlayers(30);
    EXPECT_EQ(ranks_.rebuild(store_), 30u);
    expectMatchesOracle();
    std::mt19937 rng(7);
    for (int step = 0; step < 300; ++step) {
        auto it = std::next(keys_.begin(), static_cast<long>(rng() % keys_.size()));
        // Few distinct scores, and the same score sent again now and then.
        setScore(it->first, rng() % 4 == 0 ? it->second.score : static_cast<int64_t>(rng() % 5) * 100);
        if (step % 100 == 99) expectMatchesOracle();
    }
    EXPECT_EQ(ranks_.rank(hexId(999)), std::nullopt);
    // The store holds the same: a rebuild changes no answer.
    ranks_.rebuild(store_);
    expectMatchesOracle();
}

TEST_F(RedisRanksTest, EqualAndLargestScoresAndSequencesKeepTheirRanksAndOrder) {
    addPlayers(6);
    EXPECT_EQ(ranks_.rebuild(store_), 6u);
    constexpr int64_t kMaxScore = 1'000'000'000;
    setScore(hexId(3), kMaxScore);
    setScore(hexId(1), kMaxScore);  // later to the same score: behind, at the same rank
    setScore(hexId(0), kMaxScore - 1);
    setScore(hexId(2), 1);
    expectMatchesOracle();
    EXPECT_EQ(ranks_.rank(hexId(3)), 1);
    EXPECT_EQ(ranks_.rank(hexId(1)), 1);
    EXPECT_EQ(ranks_.rank(hexId(0)), 3);
    EXPECT_EQ(ranks_.rank(hexId(4)), 5);  // the two still at 0
    EXPECT_EQ(ranks_.rank(hexId(5)), 5);
    // The last sequence number there can be, at the same score: behind the two there.
    const int64_t kLastSeq = (int64_t{1} << 52) - 1;
    keys_[hexId(4)] = {kMaxScore, kLastSeq};
    ranks_.put(hexId(4), keys_[hexId(4)]);
    expectMatchesOracle();
    RedisRanks::Top top = ranks_.top(3);
    ASSERT_EQ(top.players.size(), 3u);
    EXPECT_EQ(top.players[0].first, hexId(3));
    EXPECT_EQ(top.players[2].first, hexId(4));
    EXPECT_EQ(ranks_.rank(hexId(4)), 1);
    EXPECT_EQ(ranks_.rank(hexId(5)), 6);
    EXPECT_THROW(ranks_.put(hexId(4), {kMaxScore, kLastSeq + 1}), RanksError);
}

TEST_F(RedisRanksTest, ReadsSharingRoundTripsAnswerAsTheyWouldAlone) {
    addPlayers(40);
    ranks_.rebuild(store_);
    for (int i = 0; i < 40; ++i) setScore(hexId(i), (i % 5) * 10);
    std::vector<RedisRanks::Read> reads(42);
    for (int i = 0; i < 40; ++i) reads[i].id = hexId(i);
    reads[40].id = hexId(999);
    reads[41].kind = RedisRanks::Read::Kind::Count;
    std::vector<RedisRanks::Read*> all;
    for (auto& r : reads) all.push_back(&r);
    auto oracleRank = [&](int i) {
        return 1 + std::count_if(keys_.begin(), keys_.end(),
                                 [&](const auto& o) { return o.second.score > keys_[hexId(i)].score; });
    };
    std::vector<int64_t> before(40);
    for (int i = 0; i < 40; ++i) before[i] = oracleRank(i);
    // Those still at the entry the rebuild left are answered at once; the
    // others have their player's entry now.
    ranks_.advance(all);
    std::vector<bool> doneBefore(40);
    for (int i = 0; i < 40; ++i) doneBefore[i] = reads[i].done;
    ASSERT_FALSE(doneBefore[1] || doneBefore[39]);
    // A score that changes between the look and the count: the rank is the
    // one of the new score, not the old score counted among the new ones.
    setScore(hexId(1), 1000);
    setScore(hexId(39), 1000);
    for (int round = 0; round < 4; ++round) ranks_.advance(all);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(reads[i].done) << i;
        ASSERT_FALSE(reads[i].error) << i;
        EXPECT_EQ(reads[i].value, doneBefore[i] ? before[i] : oracleRank(i)) << i;
    }
    EXPECT_EQ(reads[1].value, 1);
    EXPECT_TRUE(reads[40].done);
    EXPECT_EQ(reads[40].value, std::nullopt);
    EXPECT_EQ(reads[41].value, 40);
}

TEST_F(RedisRanksTest, ASeenEntryTakesOneRoundTripAndOneMovedElsewhereIsLookedAtAgain) {
    addPlayers(4);
    ranks_.rebuild(store_);
    for (int i = 0; i < 4; ++i) setScore(hexId(i), 100 * i);
    // Another server on the same Redis, which has seen none of these entries.
    RedisPool otherPool(services_.ranksUrl(), 1);
    RedisRanks other(otherPool, 3);
    auto roundsFor = [](RedisRanks& ranks, const std::string& id, std::optional<int64_t>& rank) {
        RedisRanks::Read r;
        r.id = id;
        int rounds = 0;
        for (; !r.done && rounds < 10; ++rounds) ranks.advance({&r});
        EXPECT_FALSE(r.error);
        rank = r.value;
        return rounds;
    };
    std::optional<int64_t> rank;
    EXPECT_EQ(roundsFor(other, hexId(1), rank), 2);  // the entry, then the count
    EXPECT_EQ(rank, 3);
    EXPECT_EQ(roundsFor(other, hexId(1), rank), 1);
    EXPECT_EQ(rank, 3);
    // Moved by the first server: the entry the other saw no longer stands.
    setScore(hexId(1), 1000);
    EXPECT_EQ(roundsFor(other, hexId(1), rank), 2);
    EXPECT_EQ(rank, 1);
    ranks_.remove(hexId(1));
    EXPECT_EQ(roundsFor(other, hexId(1), rank), 2);
    EXPECT_EQ(rank, std::nullopt);
}

TEST_F(RedisRanksTest, TheFirstLayoutGoesWithTheFirstRebuild) {
    addPlayers(2);
    auto c = pool_.lease();
    c.command({"ZADD", "quindle:ranks", "0", "ffffffffffffe00000000000000000000000000000000"});
    c.command({"HSET", "quindle:members", hexId(0), "ffffffffffffe00000000000000000000000000000000"});
    c.command({"SET", "quindle:built", c.runId()});
    c.command({"SET", "quindle:list", "7"});
    EXPECT_THROW(ranks_.rank(hexId(0)), RanksNotBuilt);
    EXPECT_EQ(ranks_.rebuild(store_), 2u);
    EXPECT_EQ(ranks_.rank(hexId(0)), 1);
    EXPECT_EQ(c.command({"EXISTS", "quindle:ranks", "quindle:members", "quindle:built", "quindle:list"})->integer, 0);
}

TEST_F(RedisRanksTest, ALateOrRepeatedWriteNeverUndoesANewerOne) {
    addPlayers(2);
    ranks_.rebuild(store_);
    const std::string a = hexId(0);
    ranks_.put(a, {500, 10});
    ranks_.put(a, {300, 9});  // arrived after the write that followed it
    ranks_.put(a, {500, 10});
    EXPECT_EQ(ranks_.top(1).players.at(0), std::make_pair(a, int64_t{500}));
    EXPECT_EQ(ranks_.count(), 2);
    ranks_.remove(a);
    EXPECT_EQ(ranks_.rank(a), std::nullopt);
    EXPECT_EQ(ranks_.count(), 1);
}

TEST_F(RedisRanksTest, TheListVersionMovesOnlyForChangesNearTheTop) {
    addPlayers(6);
    ranks_.rebuild(store_);
    for (int i = 0; i < 6; ++i) setScore(hexId(i), 100 * (6 - i));  // 600 ... 100: the list limit is 3
    int64_t v = ranks_.listVersion();
    setScore(hexId(5), 150);  // fifth to fifth
    ranks_.touch(hexId(4));   // a profile far down
    EXPECT_EQ(ranks_.listVersion(), v);
    setScore(hexId(5), 550);  // into the top three
    EXPECT_GT(ranks_.listVersion(), v);
    v = ranks_.listVersion();
    ranks_.touch(hexId(0));  // a profile on the list
    EXPECT_GT(ranks_.listVersion(), v);
    v = ranks_.listVersion();
    setScore(hexId(1), 50);  // out of the top three
    EXPECT_GT(ranks_.listVersion(), v);
}

TEST_F(RedisRanksTest, ALostRedisAnswersNothingUntilRebuiltFromTheStore) {
    addPlayers(20);
    ranks_.rebuild(store_);
    for (int i = 0; i < 20; ++i) setScore(hexId(i), (i % 4) * 10);
    services_.kill(DevServices::Which::Redis);
    EXPECT_THROW(ranks_.rank(hexId(1)), RanksError);
    services_.start(DevServices::Which::Redis);  // empty
    EXPECT_THROW(ranks_.rank(hexId(1)), RanksNotBuilt);
    EXPECT_THROW(ranks_.put(hexId(1), {99, 1000}), RanksNotBuilt);
    EXPECT_FALSE(ranks_.built());
    EXPECT_EQ(ranks_.rebuild(store_), 20u);
    EXPECT_TRUE(ranks_.built());
    expectMatchesOracle();
}

TEST_F(RedisRanksTest, ASetFilledInAnEarlierRunOfRedisIsRebuilt) {
    addPlayers(3);
    ranks_.rebuild(store_);
    // As if Redis had restarted from a snapshot: the set is there, made by another run.
    pool_.lease().command({"SET", "quindle:2:built", "0123456789abcdef0123456789abcdef01234567"});
    RedisPool fresh(services_.ranksUrl(), 1);
    RedisRanks other(fresh, 3);
    EXPECT_FALSE(other.built());
    // Forgotten with it: no read finds the old set's players.
    EXPECT_THROW(other.count(), RanksNotBuilt);
    EXPECT_THROW(other.rank(hexId(0)), RanksNotBuilt);
    other.rebuild(store_);
    EXPECT_EQ(ranks_.count(), 3);
}

// The store's keys, read slowly, as from a database under load: `pause` after each thousand.
class SlowStore final : public Store {
public:
    SlowStore(Store& inner, std::chrono::milliseconds pause) : inner_(inner), pause_(pause) {}
    std::vector<bool> apply(const std::vector<StoreWrite>& writes) override { return inner_.apply(writes); }
    void forEachKey(const std::function<void(const StoredKey&)>& visit) override {
        int n = 0;
        inner_.forEachKey([&](const StoredKey& k) {
            if (++n % 1000 == 0) std::this_thread::sleep_for(pause_);
            visit(k);
        });
    }
    std::vector<ListRow> topRows(int limit) override { return inner_.topRows(limit); }
    int64_t maxSeq() override { return inner_.maxSeq(); }
    std::optional<std::string> idForKey(const std::string& key) override { return inner_.idForKey(key); }

private:
    Store& inner_;
    std::chrono::milliseconds pause_;
};

TEST_F(RedisRanksTest, ADeadRebuildersLockLapsesAtOnceAndALiveOneRenewsItWithEachBatch) {
    using namespace std::chrono_literals;
    addPlayers(3500);
    constexpr auto kLock = 400ms;
    RedisRanks quick(pool_, 3, kLock);
    // A rebuilder that died holding the lock, as its last batch left it.
    {
        auto c = pool_.lease();
        ASSERT_FALSE(c.command({"SET", "quindle:rebuild", "~dead", "PX", "400"}).isError());
    }
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(quick.rebuild(store_, 30s), 3500u);
    // Taken over when it lapsed: not after a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);

    // A rebuild that takes longer than its lock, renewed by each batch, is never taken over:
    // another rebuilder waits for it, then finds the ranks built.
    SlowStore slow(store_, 150ms);
    RedisPool otherPool(services_.ranksUrl(), 2);
    RedisRanks other(otherPool, 3, kLock);
    std::optional<size_t> mine, theirs;
    std::exception_ptr lost;
    std::thread first([&] {
        try {
            mine = quick.rebuild(slow, 30s);
        } catch (...) {
            lost = std::current_exception();  // the lock lapsed under it
        }
    });
    std::this_thread::sleep_for(100ms);
    theirs = other.rebuild(store_, 30s);
    first.join();
    if (lost) std::rethrow_exception(lost);
    EXPECT_EQ(mine, 3500u);
    EXPECT_EQ(theirs, 3500u);
    expectMatchesOracle();
}

TEST_F(RedisRanksTest, WritesDuringARebuildAreKeptAndRebuildersWaitForEachOther) {
    constexpr int kPlayers = 5000;
    addPlayers(kPlayers);
    ranks_.rebuild(store_);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::mt19937 rng(3);
        for (int i = 0; !stop || i < 200; ++i) setScore(hexId(static_cast<int>(rng() % kPlayers)), rng() % 1000);
    });
    // Stops and joins the writer however the test body ends, so a failure is
    // reported as one.
    struct StopWriter {
        std::atomic<bool>& stop;
        std::thread& writer;
        ~StopWriter() {
            stop = true;
            if (writer.joinable()) writer.join();
        }
    } stopWriter{stop, writer};
    // As two servers would, each on a connection of its own, opened while
    // the writer writes.
    RedisPool otherPool(services_.ranksUrl(), 2);
    RedisRanks other(otherPool, 3);
    SqliteStore firstStore(dir_.path("ranking.sqlite"), SyncMode::Normal);
    SqliteStore secondStore(dir_.path("ranking.sqlite"), SyncMode::Normal);
    size_t counted[2] = {};
    std::exception_ptr secondFailed;
    std::thread second([&] {
        try {
            counted[1] = other.rebuild(secondStore).value_or(0);
        } catch (...) {
            secondFailed = std::current_exception();
        }
    });
    try {
        counted[0] = ranks_.rebuild(firstStore).value_or(0);
    } catch (...) {
        second.join();
        throw;
    }
    second.join();
    if (secondFailed) std::rethrow_exception(secondFailed);
    EXPECT_EQ(counted[0], static_cast<size_t>(kPlayers));
    EXPECT_EQ(counted[1], static_cast<size_t>(kPlayers));
    stop = true;
    writer.join();
    expectMatchesOracle();
}

}  // namespace
}  // namespace quindle::server::testing
