// A PostgreSQL that holds a lock or hangs stalls nothing else: the requests that need only Redis
// are answered at once, /health says 503 within its second, and the list and the writes get
// their answers within the store's timeout, then all is well again once the store is.
#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "server/PgPool.h"
#include "tests/server/ServerFixture.h"

namespace quindle::server::testing {
namespace {

using Seconds = std::chrono::duration<double>;

class SlowStore : public ServerTest {
protected:
    Backend backend() const override { return Backend::Shared; }
    void SetUp() override {
        ServerTest::SetUp();
        settings_.storeTimeout = 1;
        restart();
        a_ = registerPlayer("A");
        b_ = registerPlayer("B");
        setScore(a_, 300);
        list();
        // The list is out of date from here on: the next one must read the store.
        setScore(b_, 500);
    }

    // A request's answer and how long it took, in real time.
    std::pair<HttpResult, double> timed(const std::string& path) {
        auto t0 = std::chrono::steady_clock::now();
        HttpResult r = get(path);
        return {r, Seconds(std::chrono::steady_clock::now() - t0).count()};
    }

    // While the store is slow: everything answered in time, nothing stalled. A lock on the
    // players leaves the health probe's own row free, so only a frozen store fails it.
    void expectNothingStalls(bool frozen) {
        // Eight list requests at once, more than the server's threads.
        std::vector<std::future<std::pair<long, double>>> lists;
        for (int i = 0; i < 8; ++i)
            lists.push_back(std::async(std::launch::async, [this] {
                HttpClient own;
                auto t0 = std::chrono::steady_clock::now();
                long status = own.get(server_->port(), "/quindle/ranking_all.php?").status;
                return std::pair{status, Seconds(std::chrono::steady_clock::now() - t0).count()};
            }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto [count, countTook] = timed("/quindle/noofplayer.php");
        EXPECT_EQ(count.status, 200);
        EXPECT_EQ(count.body, "2");
        EXPECT_LT(countTook, 0.5);
        auto [rankA, rankTook] = timed("/quindle/player_rank.php?&playerid=" + a_);
        EXPECT_EQ(rankA.body, "2");
        EXPECT_LT(rankTook, 0.5);
        auto [health, healthTook] = timed("/health");
        EXPECT_EQ(health.status, frozen ? 503 : 200);
        EXPECT_LT(healthTook, 2.0);
        auto [write, writeTook] = timed("/quindle/player_insert.php?flag=3&total_score=700&level_reached=1&id=" + a_);
        EXPECT_EQ(write.status, 500);
        EXPECT_LT(writeTook, 6.0);  // the timeout and the wait for an answer at most
        for (auto& l : lists) {
            auto [status, took] = l.get();
            EXPECT_EQ(status, 500);
            EXPECT_LT(took, 6.0);
        }
    }

    void expectWellAgain() {
        for (int i = 0; i < 50 && get("/health").status != 200; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(get("/health").status, 200);
        setScore(a_, 700);
        EXPECT_EQ(rank(a_), "1");
        nlohmann::json rows = list();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0]["total_score"], 700);
    }

    std::string a_, b_;
};

TEST_F(SlowStore, ALockedTableStallsNothingAndEveryAnswerComesInTime) {
    PgPool sql(services_->storeUrl(), 1);
    {
        auto c = sql.lease();
        c.exec("BEGIN");
        c.exec("LOCK TABLE players IN ACCESS EXCLUSIVE MODE");
        expectNothingStalls(false);
        c.exec("COMMIT");
    }
    expectWellAgain();
}

// The processes of the test's own PostgreSQL: the postmaster and its children.
std::vector<pid_t> postgresProcesses(const std::string& dir) {
    std::ifstream pidFile(dir + "/pg/postmaster.pid");
    pid_t master = 0;
    pidFile >> master;
    std::vector<pid_t> out;
    if (master <= 0) return out;
    out.push_back(master);
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr) {
        pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        pid_t parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == master)
            out.push_back(pid);
    }
    if (proc) closedir(proc);
    return out;
}

TEST_F(SlowStore, AFrozenDatabaseStallsNothingAndEveryAnswerComesInTime) {
    std::vector<pid_t> frozen = postgresProcesses(services_->dir());
    ASSERT_GT(frozen.size(), 1u);
    // Thawed however the test ends.
    struct Thaw {
        std::vector<pid_t>& pids;
        ~Thaw() {
            for (pid_t p : pids) kill(p, SIGCONT);
        }
    } thaw{frozen};
    for (pid_t p : frozen) ASSERT_EQ(kill(p, SIGSTOP), 0);
    expectNothingStalls(true);
    for (pid_t p : frozen) kill(p, SIGCONT);
    expectWellAgain();
}

}  // namespace
}  // namespace quindle::server::testing
