// Durability: every answered write is there after a restart, a clean stop on
// SIGTERM and even a SIGKILL of the built binary; and its command line.
#include <signal.h>

#include <fstream>

#include "tests/server/ServerFixture.h"
#include "tests/server/ServerProcess.h"

namespace quindle::server::testing {
namespace {

using Restart = BackendTest;

TEST_P(Restart, InProcessRestartKeepsEveryWriteAndTheTieOrder) {
    std::vector<std::string> ids;
    for (int i = 0; i < 12; ++i) ids.push_back(registerPlayer(numbered("r", i), i % 2 ? "US" : ""));
    for (int i = 0; i < 12; ++i) setScore(ids[i], (i % 4) * 100);
    setProfile(ids[3], "renamed", "NO", "F", 33);
    const std::string before = get("/quindle/ranking_all.php?").body;
    std::vector<std::string> ranks;
    for (const auto& id : ids) ranks.push_back(rank(id));

    restart();
    EXPECT_EQ(get("/quindle/ranking_all.php?").body, before);
    EXPECT_EQ(playerCount(), 12);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(rank(ids[i]), ranks[i]);

    // Scores reached after the restart still count as reached later.
    std::string late = registerPlayer("late");
    setScore(late, 300);
    nlohmann::json rows = list();
    size_t at = 0;
    while (at < rows.size() && rows[at]["playername"] != "late") ++at;
    ASSERT_TRUE(at > 0 && at + 1 < rows.size());
    EXPECT_EQ(rows[at - 1]["total_score"], 300);  // behind the ones who reached 300 before it
    EXPECT_EQ(rows[at + 1]["total_score"], 200);
}

// An app that quit before its registration's answer asks again with the same key, perhaps of
// another run of the server: it is one player, with one id.
TEST_P(Restart, ARegistrationKeyIsAnsweredWithTheSameIdAcrossRestarts) {
    const std::string reg =
        "/quindle/player_insert.php?flag=1&playername=" + b64("Ann") + "&country=" + b64("US") + "&withphoto=1";
    const std::string key(32, 'a'), other = "0123456789abcdef0123456789ABCDEF";
    auto withKey = [&](const std::string& k) {
        HttpResult r = get(reg + "&key=" + k);
        EXPECT_EQ(r.status, 200) << k << ": " << r.error;
        return r.body;
    };
    const std::string first = withKey(key);
    EXPECT_EQ(withKey(key), first);
    const std::string second = withKey(other);
    EXPECT_NE(second, first);
    // Apps from before the key register anew each time, as they always have.
    EXPECT_NE(registerPlayer("Ann"), registerPlayer("Ann"));
    EXPECT_EQ(playerCount(), 4);
    setScore(first, 700);

    restart();
    EXPECT_EQ(withKey(key), first);
    EXPECT_EQ(withKey(other), second);
    EXPECT_EQ(playerCount(), 4);
    EXPECT_EQ(rank(first), "1");  // the repeat changed nothing of the player

    for (const std::string& bad :
         {std::string(15, 'a'), std::string(65, 'a'), std::string(31, 'a') + "-", std::string()})
        EXPECT_EQ(get(reg + "&key=" + bad).status, 400) << bad;
    EXPECT_EQ(playerCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, Restart, everyBackend(), backendName);

TEST(ServerBinary, SurvivesSigkillAndStopsCleanlyOnSigterm) {
    TempDir dir;
    const std::string db = dir.path("ranking.sqlite");
    const std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", db};
    HttpClient client;
    std::vector<std::string> ids;
    std::string listBefore;
    {
        ServerProcess server(args);
        uint16_t port = server.port();
        ASSERT_NE(port, 0) << server.output();
        for (int i = 0; i < 4; ++i) {
            HttpResult r = client.get(port, "/quindle/player_insert.php?flag=1&playername=" + b64(numbered("k", i)) +
                                                "&country=" + b64("SE") + "&withphoto=1");
            ASSERT_EQ(r.status, 200);
            ids.push_back(r.body);
            ASSERT_EQ(client
                          .get(port, "/quindle/player_insert.php?flag=3&total_score=" + std::to_string(10 * i) +
                                         "&level_reached=2&id=" + r.body)
                          .status,
                      200);
        }
        listBefore = client.get(port, "/quindle/ranking_all.php?").body;
        server.stop(SIGKILL);  // no chance to flush or checkpoint anything
    }
    {
        ServerProcess server(args);
        uint16_t port = server.port();
        ASSERT_NE(port, 0) << server.output();
        EXPECT_EQ(client.get(port, "/quindle/ranking_all.php?").body, listBefore);
        EXPECT_EQ(client.get(port, "/quindle/player_rank.php?&playerid=" + ids[3]).body, "1");
        EXPECT_EQ(server.stop(SIGTERM), 0);
        EXPECT_NE(server.output().find("stopped"), std::string::npos);
        // The log never shows an id whole.
        for (const auto& id : ids) EXPECT_EQ(server.output().find(id), std::string::npos);
    }
}

TEST(ServerBinary, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    TempDir dir;
    {
        std::ofstream garbage(dir.path("garbage.sqlite"));
        garbage << std::string(4096, 'x');
    }
    const Case cases[] = {
        {{"--help"}, 0},
        {{"--bogus"}, 2},
        {{"--listen", "localhost:80"}, 2},  // an address literal, not a name
        {{"--listen", "127.0.0.1:70000"}, 2},
        {{"--top", "0"}, 2},
        {{"--top"}, 2},
        {{"--db", dir.path("no/such/folder/x.sqlite"), "--listen", "127.0.0.1:0"}, 1},
        {{"--db", dir.path("garbage.sqlite"), "--listen", "127.0.0.1:0"}, 1},  // not a database
        {{"--iso-codes", dir.path("missing.json"), "--db", dir.path("x.sqlite"), "--listen", "127.0.0.1:0"}, 1},
        // The shared services: Redis ranks need the shared store; nothing listens on port 1.
        {{"--ranks", "redis://127.0.0.1:6379"}, 2},
        {{"--ranks", "http://127.0.0.1:6379", "--store", "postgresql://127.0.0.1:1/q"}, 2},
        {{"--rebuild-ranks", "--store", "postgresql://127.0.0.1:1/q"}, 2},
        {{"--store", "postgresql://quindle:s3cret@127.0.0.1:1/q", "--listen", "127.0.0.1:0"}, 1},
        {{"--store", "postgresql://quindle:s3cret@127.0.0.1:1/q", "--ranks", "redis://:s3cret@127.0.0.1:1",
          "--rebuild-ranks"},
         1},
        {{"--store-connections", "0"}, 2},
    };
    for (const Case& c : cases) {
        ServerProcess b(c.args);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(b.wait(), c.status) << b.output();
        if (c.status != 0) {
            EXPECT_NE(b.output(), "");
        }
        EXPECT_EQ(b.output().find("s3cret"), std::string::npos) << b.output();
        if (c.args[0] == "--help") {
            EXPECT_NE(b.output().find("--listen ADDR:PORT"), std::string::npos);
        }
    }
    // The file that is no database is left as it was.
    std::ifstream garbage(dir.path("garbage.sqlite"));
    std::string content((std::istreambuf_iterator<char>(garbage)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, std::string(4096, 'x'));
}

}  // namespace
}  // namespace quindle::server::testing
