// The write path below HTTP: writes that arrive while a batch is being
// committed share the next commit, each is acknowledged only after its own
// commit, reads are answered while the store is busy, and a failed commit
// answers every write in it as failed and leaves memory as it was.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "server/Countries.h"
#include "server/Ranking.h"
#include "server/SqliteStore.h"
#include "server/TreapRankIndex.h"
#include "tests/server/ServerFixture.h"

namespace quindle::server::testing {
namespace {

// The real store, with a gate that can hold a commit and a switch that makes
// the next commit fail.
class GatedStore final : public Store {
public:
    explicit GatedStore(const std::string& path) : inner_(path, SyncMode::Normal) {}

    std::vector<bool> apply(const std::vector<StoreWrite>& writes) override {
        std::unique_lock lock(mu_);
        bool fail = failNext_;
        failNext_ = false;
        inApply_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        inApply_ = false;
        if (fail) throw StoreError("disk on fire");
        auto found = inner_.apply(writes);
        batches_.push_back(writes.size());
        return found;
    }
    void forEachKey(const std::function<void(const StoredKey&)>& visit) override { inner_.forEachKey(visit); }
    std::vector<ListRow> topRows(int limit) override { return inner_.topRows(limit); }
    int64_t maxSeq() override { return inner_.maxSeq(); }
    std::optional<std::string> idForKey(const std::string& key) override { return inner_.idForKey(key); }

    void hold() {
        std::lock_guard lock(mu_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mu_);
        held_ = false;
        changed_.notify_all();
    }
    void waitUntilInApply() {
        std::unique_lock lock(mu_);
        changed_.wait(lock, [&] { return inApply_; });
    }
    // Fails the next commit to begin (not one already waiting at the gate).
    void failNext() {
        std::lock_guard lock(mu_);
        failNext_ = true;
    }
    std::vector<size_t> batches() {
        std::lock_guard lock(mu_);
        return batches_;
    }

private:
    SqliteStore inner_;
    std::mutex mu_;
    std::condition_variable changed_;
    bool held_ = false, inApply_ = false, failNext_ = false;
    std::vector<size_t> batches_;
};

class GroupCommit : public ::testing::Test {
protected:
    GroupCommit()
        : countries_(Countries::load(kDefaultIsoCodesPath)),
          store_(dir_.path("ranking.sqlite")),
          ranking_(store_, index_, countries_, 10, [this] { return now_.load(); }) {
        ranking_.load();
        ranking_.start();
    }

    std::future<WriteResult> write(WriteRequest request) {
        auto promise = std::make_shared<std::promise<WriteResult>>();
        auto future = promise->get_future();
        ranking_.write(std::move(request), [promise](const WriteResult& r) { promise->set_value(r); });
        return future;
    }
    std::string registered(const std::string& name) {
        WriteResult r = write(Registration{name, "US"}).get();
        EXPECT_EQ(r.outcome, WriteResult::Outcome::Done);
        return r.id;
    }

    TempDir dir_;
    Countries countries_;
    GatedStore store_;
    TreapRankIndex index_;
    std::atomic<double> now_{100};
    Ranking ranking_;
};

// An app that asks again while its first registration still waits for the disk: both land in
// one batch, and the batch's own key answers the second with the first's id.
TEST_F(GroupCommit, OneKeyTwiceInABatchIsOnePlayer) {
    const std::string key(32, 'k');
    store_.hold();
    auto first = write(Registration{"held", "US"});
    store_.waitUntilInApply();
    auto a = write(Registration{"Ann", "US", key});
    auto b = write(Registration{"Ann", "US", key});
    store_.release();
    ASSERT_EQ(first.get().outcome, WriteResult::Outcome::Done);
    WriteResult ra = a.get(), rb = b.get();
    EXPECT_EQ(ra.outcome, WriteResult::Outcome::Done);
    EXPECT_EQ(rb.outcome, WriteResult::Outcome::Done);
    EXPECT_EQ(rb.id, ra.id);
    EXPECT_FALSE(ra.repeated);
    EXPECT_TRUE(rb.repeated);
    EXPECT_EQ(store_.batches().back(), 1u);  // the repeat wrote nothing
    EXPECT_EQ(ranking_.playerCount(), 2u);
    EXPECT_EQ(store_.idForKey(key), ra.id);
}

TEST_F(GroupCommit, WritesThatWaitShareOneCommitAndReadsDoNotWait) {
    std::string a = registered("a");
    std::string b = registered("b");
    ASSERT_EQ(write(ScoreChange{b, 50, 1}).get().outcome, WriteResult::Outcome::Done);

    store_.hold();
    auto first = write(ScoreChange{a, 10, 1});
    store_.waitUntilInApply();
    std::vector<std::future<WriteResult>> waiting;
    for (int i = 0; i < 20; ++i) waiting.push_back(write(ScoreChange{a, 100 + i, 1}));
    waiting.push_back(write(Registration{"c", std::nullopt}));

    // The store is busy with the first batch: reads answer all the same, with
    // what was acknowledged so far, and nothing queued is acknowledged yet.
    EXPECT_EQ(ranking_.rank(a), 2);
    EXPECT_EQ(ranking_.rank(b), 1);
    EXPECT_EQ(ranking_.playerCount(), 2u);
    EXPECT_NE(ranking_.listJson()->find("\"total_score\":50"), std::string::npos);
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(waiting.back().wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    store_.release();
    EXPECT_EQ(first.get().outcome, WriteResult::Outcome::Done);
    for (auto& w : waiting) EXPECT_EQ(w.get().outcome, WriteResult::Outcome::Done);
    std::vector<size_t> batches = store_.batches();
    ASSERT_EQ(batches.size(), 5u);  // a, b, b's score, the held one, then all that waited
    EXPECT_EQ(batches.back(), 21u);
    // The last of the batch's writes for a player wins, in memory and on disk.
    EXPECT_EQ(ranking_.rank(a), 1);
    EXPECT_EQ(ranking_.playerCount(), 3u);
    auto rows = store_.topRows(10);
    EXPECT_EQ(rows[0].score, 119);
    EXPECT_EQ(nlohmann::json::parse(*ranking_.listJson())[0]["total_score"], 119);
}

TEST_F(GroupCommit, AFailedCommitFailsEveryWriteInItAndChangesNothing) {
    std::string a = registered("a");
    ASSERT_EQ(write(ScoreChange{a, 70, 1}).get().outcome, WriteResult::Outcome::Done);

    store_.hold();
    auto first = write(ScoreChange{a, 80, 1});
    store_.waitUntilInApply();
    store_.failNext();
    auto lost = write(ScoreChange{a, 1000, 1});
    auto lostToo = write(Registration{"never", std::nullopt});
    auto unknown = write(ScoreChange{std::string(32, 'f'), 5, 1});
    store_.release();
    EXPECT_EQ(first.get().outcome, WriteResult::Outcome::Done);
    EXPECT_EQ(lost.get().outcome, WriteResult::Outcome::Failed);
    EXPECT_EQ(lostToo.get().outcome, WriteResult::Outcome::Failed);
    EXPECT_EQ(unknown.get().outcome, WriteResult::Outcome::UnknownId);
    EXPECT_EQ(ranking_.playerCount(), 1u);
    EXPECT_EQ(ranking_.listJson()->find("never"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(*ranking_.listJson())[0]["total_score"], 80);
    EXPECT_EQ(store_.topRows(10).size(), 1u);
    EXPECT_EQ(store_.topRows(10)[0].score, 80);

    // The next batch starts from memory as it was: the tie order still holds.
    std::string c = registered("c");
    ASSERT_EQ(write(ScoreChange{c, 80, 1}).get().outcome, WriteResult::Outcome::Done);
    EXPECT_EQ(ranking_.rank(c), 1);
    auto rows = store_.topRows(10);
    EXPECT_EQ(rows[0].name, "a");  // reached 80 first
    EXPECT_EQ(rows[1].name, "c");
}

TEST_F(GroupCommit, HealthIsVouchedForByARecentCommitOrProbed) {
    auto healthy = [&] {
        auto promise = std::make_shared<std::promise<WriteResult>>();
        auto future = promise->get_future();
        ranking_.checkHealth([promise](const WriteResult& r) { promise->set_value(r); });
        return future.get().outcome == WriteResult::Outcome::Done;
    };
    EXPECT_TRUE(healthy());  // probed: nothing committed yet
    size_t commits = store_.batches().size();
    EXPECT_TRUE(healthy());  // within a second of that probe
    EXPECT_EQ(store_.batches().size(), commits);
    now_ = now_ + 2;
    store_.failNext();
    EXPECT_FALSE(healthy());
    EXPECT_TRUE(healthy());  // the store took the next probe
    EXPECT_EQ(store_.batches().size(), commits + 1);
}

}  // namespace
}  // namespace quindle::server::testing
