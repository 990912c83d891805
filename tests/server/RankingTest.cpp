// Ranks and the ranking list over HTTP against a sorting oracle: equal scores
// share a rank, the list is best first with ties by who reached the score
// first, capped at --top, and never shows an id.
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "tests/server/ServerFixture.h"

namespace quindle::server::testing {
namespace {

using RankingList = BackendTest;

struct OraclePlayer {
    std::string id, name;
    int64_t score = 0;
    int64_t reached = 0;  // when the current score was first reached
};

void expectMatchesOracle(std::vector<OraclePlayer> players,
                         const std::function<std::string(const std::string&)>& rankOf, const nlohmann::json& rows) {
    for (const auto& p : players) {
        auto above =
            std::count_if(players.begin(), players.end(), [&](const OraclePlayer& q) { return q.score > p.score; });
        EXPECT_EQ(rankOf(p.id), std::to_string(above + 1)) << p.name;
    }
    std::sort(players.begin(), players.end(), [](const OraclePlayer& a, const OraclePlayer& b) {
        return a.score != b.score ? a.score > b.score : a.reached < b.reached;
    });
    ASSERT_EQ(rows.size(), players.size());
    for (size_t i = 0; i < players.size(); ++i) {
        EXPECT_EQ(rows[i]["playername"], players[i].name) << "row " << i + 1;
        EXPECT_EQ(rows[i]["total_score"], players[i].score) << "row " << i + 1;
    }
}

TEST_P(RankingList, RanksAndOrderMatchASortingOracle) {
    std::mt19937 rng(20240607);
    std::vector<OraclePlayer> players;
    int64_t clock = 0;
    for (int i = 0; i < 40; ++i) {
        OraclePlayer p;
        p.name = numbered("p", i);
        p.id = registerPlayer(p.name);
        p.reached = clock++;
        players.push_back(p);
    }
    auto rankOf = [&](const std::string& id) { return rank(id); };
    for (int step = 1; step <= 200; ++step) {
        OraclePlayer& p = players[rng() % players.size()];
        // Few distinct scores, so ties are everywhere; sending the unchanged
        // score again must keep the player's place among equals.
        int64_t score = (rng() % 3 == 0) ? p.score : static_cast<int64_t>(rng() % 8) * 100;
        setScore(p.id, score);
        if (score != p.score) {
            p.score = score;
            p.reached = clock;
        }
        ++clock;
        if (step % 50 == 0) {
            SCOPED_TRACE("after step " + std::to_string(step));
            expectMatchesOracle(players, rankOf, list());
        }
    }
    // The order survives a rebuild of the index from the database.
    restart();
    expectMatchesOracle(players, rankOf, list());
}

TEST_P(RankingList, ListIsCappedBestFirstAndCarriesNoIds) {
    settings_.top = 5;
    restart();
    std::vector<std::string> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(registerPlayer(numbered("n", i)));
        setScore(ids.back(), 100 * (i + 1));
    }
    setProfile(ids[7], "n7", "FR", "F", 12);
    HttpResult r = get("/quindle/ranking_all.php?");
    auto rows = nlohmann::json::parse(r.body);
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]["total_score"], 100 * (8 - static_cast<int>(i)));
    EXPECT_EQ(rank(ids[0]), "8");  // off the list, still ranked

    const std::set<std::string> allowed = {"country", "country_name", "playername", "gender", "age", "total_score"};
    for (const auto& row : rows)
        for (const auto& [key, value] : row.items()) EXPECT_TRUE(allowed.count(key)) << key;
    for (const auto& id : ids) EXPECT_EQ(r.body.find(id), std::string::npos);
    for (const auto& id : ids) EXPECT_EQ(r.body.find(id.substr(0, 8)), std::string::npos);
}

TEST_P(RankingList, ConcurrentClientsLeaveAConsistentRanking) {
    // Writers and readers at once, each on its own connection; afterwards the
    // index, the count and the list must agree with what was written.
    constexpr int kThreads = 4, kPerThread = 10;
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            HttpClient client;
            const uint16_t port = server_->port();
            for (int i = 0; i < kPerThread; ++i) {
                HttpResult r =
                    client.get(port, "/quindle/player_insert.php?flag=1&playername=" + b64(numbered("c", t * 100 + i)) +
                                         "&country=&withphoto=1");
                ids[t].push_back(r.body);
                client.get(port, "/quindle/player_insert.php?flag=3&level_reached=1&total_score=" +
                                     std::to_string(t * 1000 + i) + "&id=" + r.body);
                client.get(port, "/quindle/player_rank.php?&playerid=" + r.body);
                client.get(port, "/quindle/ranking_all.php?");
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(playerCount(), kThreads * kPerThread);
    nlohmann::json rows = list();
    ASSERT_EQ(rows.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(rows[0]["total_score"], (kThreads - 1) * 1000 + kPerThread - 1);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(rank(ids[t][i]), std::to_string((kThreads - 1 - t) * kPerThread + (kPerThread - i)));
}

INSTANTIATE_TEST_SUITE_P(Backends, RankingList, everyBackend(), backendName);

}  // namespace
}  // namespace quindle::server::testing
