// The server as an operator runs it: --version, the config file under the
// command line, one server per database file, the health request, a backup
// taken while it writes, and the manual page naming every option.
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "server/Settings.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/ServerProcess.h"

namespace quindle::server::testing {
namespace {

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Limits out of the way of tests that write a lot from one address.
const std::vector<std::string> kNoLimits = {"--register-burst",      "100000", "--write-burst", "100000",
                                            "--address-write-burst", "100000"};

std::vector<std::string> withArgs(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string registerVia(HttpClient& client, uint16_t port, const std::string& name) {
    HttpResult r =
        client.get(port, "/quindle/player_insert.php?flag=1&playername=" + b64(name) + "&country=&withphoto=0");
    EXPECT_EQ(r.status, 200) << r.error;
    return r.body;
}

bool setScoreVia(HttpClient& client, uint16_t port, const std::string& id, int64_t score) {
    return client
               .get(port, "/quindle/player_insert.php?flag=3&level_reached=1&total_score=" + std::to_string(score) +
                              "&id=" + id)
               .status == 200;
}

TEST(ServerBinary, VersionAndTheConfigFileUnderTheCommandLine) {
    ServerProcess version({"--version"});
    EXPECT_EQ(version.wait(), 0);
    EXPECT_EQ(version.output(), std::string("quindle-server ") + QUINDLE_VERSION + "\n");
    const std::string number = QUINDLE_VERSION;  // X.Y
    EXPECT_EQ(number.find_first_not_of("0123456789."), std::string::npos);
    EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 1);

    TempDir dir;
    const std::string conf = dir.path("server.conf");
    writeFile(conf,
              "# the test's server\n"
              "\n"
              "listen = 127.0.0.1:0\n"
              "  db=" +
                  dir.path("from-config.sqlite") +
                  "   # a comment after a value\n"
                  "top = 1\n"
                  "log-addresses = no\n"
                  "register-burst = 100000\n");
    // The command line overrides the file, wherever --config stands.
    ServerProcess server({"--top", "2", "--config", conf});
    uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.output();
    HttpClient client;
    for (const char* name : {"a", "b", "c"}) registerVia(client, port, name);
    auto rows = nlohmann::json::parse(client.get(port, "/quindle/ranking_all.php?").body);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(dir.path("from-config.sqlite")));
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.output();

    const struct {
        std::string text;
        std::string message;
    } bad[] = {
        {"top 1\n", "server.conf:1: not a \"name = value\" line"},
        {"# fine\nnonsense = 1\n", "server.conf:2: unknown setting nonsense"},
        {"top = 0\n", "server.conf:1: bad value for top: 0"},
        {"config = other.conf\n", "unknown setting config"},
        {"backup = copy.sqlite\n", "unknown setting backup"},
        {"rebuild-ranks = yes\n", "unknown setting rebuild-ranks"},
        {"listen =\n", "bad value for listen"},
    };
    for (const auto& c : bad) {
        writeFile(conf, c.text);
        ServerProcess p({"--config", conf, "--db", dir.path("x.sqlite")});
        EXPECT_EQ(p.wait(), 2) << c.text;
        EXPECT_NE(p.output().find(c.message), std::string::npos) << p.output();
    }
    ServerProcess missing({"--config", dir.path("missing.conf")});
    EXPECT_EQ(missing.wait(), 2);
    EXPECT_NE(missing.output().find("cannot read config file"), std::string::npos) << missing.output();
}

TEST(ServerBinary, ASecondServerOnTheSameDatabaseIsRefused) {
    TempDir dir;
    const std::string db = dir.path("ranking.sqlite");
    ServerProcess first({"--db", db, "--listen", "127.0.0.1:0"});
    uint16_t port = first.port();
    ASSERT_NE(port, 0) << first.output();
    std::filesystem::create_symlink(db, dir.path("link.sqlite"));
    for (const std::string& path : {db, dir.path("link.sqlite")}) {
        ServerProcess second({"--db", path, "--listen", "127.0.0.1:0"});
        EXPECT_EQ(second.wait(), 1) << path;
        EXPECT_NE(second.output().find("in use by another quindle-server"), std::string::npos) << second.output();
    }
    HttpClient client;
    EXPECT_EQ(client.get(port, "/quindle/noofplayer.php").body, "0");  // the first one serves on
    EXPECT_EQ(first.stop(SIGTERM), 0);
    ServerProcess next({"--db", db, "--listen", "127.0.0.1:0"});
    EXPECT_NE(next.port(), 0) << next.output();
}

TEST(ServerBinary, ABackupTakenDuringWritesHoldsEveryAcknowledgedWrite) {
    TempDir dir;
    const std::string db = dir.path("ranking.sqlite"), copy = dir.path("backup.sqlite");
    ServerProcess server(withArgs({"--db", db, "--listen", "127.0.0.1:0"}, kNoLimits));
    uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.output();
    HttpClient client;
    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i) ids.push_back(registerVia(client, port, numbered("p", i)));

    // Scores only grow, so the copy must hold at least what was acknowledged
    // before the backup began.
    std::mutex mu;
    std::map<std::string, int64_t> acknowledged;
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        HttpClient own;
        for (int64_t score = 1; !stop; ++score) {
            const std::string& id = ids[static_cast<size_t>(score) % ids.size()];
            if (!setScoreVia(own, port, id, score)) continue;
            std::lock_guard lock(mu);
            acknowledged[id] = score;
            ++writes;
        }
    });
    // Until `n` writes are acknowledged, or 20 s pass.
    auto untilWrites = [&](int n) {
        for (int i = 0; i < 4000 && writes < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return writes >= n;
    };
    if (!untilWrites(200)) {
        stop = true;
        writer.join();
        FAIL() << "the writes were not acknowledged: " << server.output();
    }
    std::map<std::string, int64_t> before;
    {
        std::lock_guard lock(mu);
        before = acknowledged;
    }
    ServerProcess backup({"--backup", copy, "--db", db});
    int status = backup.wait();
    int during = writes;
    EXPECT_TRUE(untilWrites(during + 100));  // the server writes on
    stop = true;
    writer.join();
    ASSERT_EQ(status, 0) << backup.output();
    EXPECT_NE(backup.output().find("20 players, integrity ok"), std::string::npos) << backup.output();
    EXPECT_FALSE(std::filesystem::exists(copy + ".partial"));

    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &c, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    std::map<std::string, int64_t> copied;
    ASSERT_EQ(sqlite3_prepare_v2(c, "SELECT id, total_score FROM players", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        copied[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    sqlite3_close(c);
    EXPECT_EQ(copied.size(), ids.size());
    for (const auto& [id, score] : before) EXPECT_GE(copied[id], score) << id;

    // The copy restores: a server on it ranks its players.
    ServerProcess restored({"--db", copy, "--listen", "127.0.0.1:0"});
    uint16_t restoredPort = restored.port();
    ASSERT_NE(restoredPort, 0) << restored.output();
    EXPECT_EQ(client.get(restoredPort, "/quindle/noofplayer.php").body, "20");
    EXPECT_EQ(client.get(restoredPort, "/quindle/player_rank.php?&playerid=" + ids[0]).status, 200);

    // What is no database gives no copy.
    writeFile(dir.path("garbage.sqlite"), std::string(4096, 'x'));
    ServerProcess refused({"--backup", dir.path("none.sqlite"), "--db", dir.path("garbage.sqlite")});
    EXPECT_EQ(refused.wait(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path("none.sqlite")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("none.sqlite.partial")));
}

TEST(ServerBinary, TheLogFileKeepsAddressesOutAndStartsAnewPastItsSize) {
    TempDir dir;
    const std::string log = dir.path("server.log");
    for (bool withAddresses : {false, true}) {
        SCOPED_TRACE(withAddresses);
        std::filesystem::remove(log);
        std::filesystem::remove(log + ".1");
        std::vector<std::string> args = {"--db", dir.path("ranking.sqlite"), "--listen", "127.0.0.1:0", "--log",
                                         log,    "--log-max-bytes",          "4096"};
        if (withAddresses) args.push_back("--log-addresses");
        ServerProcess server(withArgs(args, kNoLimits));
        // The log goes to its file, so the port comes from there.
        uint16_t port = 0;
        for (int i = 0; i < 400 && port == 0; ++i) {
            std::string text = readFile(log);
            size_t at = text.find("listening on 127.0.0.1:");
            if (at != std::string::npos) port = static_cast<uint16_t>(std::stoi(text.substr(at + 23)));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(port, 0) << server.output();
        HttpClient client("127.0.0.5");
        for (int i = 0; i < 100; ++i) registerVia(client, port, numbered("p", i));  // some 6 KB of lines
        EXPECT_EQ(server.stop(SIGTERM), 0);
        const std::string current = readFile(log), old = readFile(log + ".1");
        EXPECT_NE(old, "");
        EXPECT_LE(old.size(), 4096u + 200);
        EXPECT_LE(current.size(), 4096u + 200);
        EXPECT_NE(current.find("stopped"), std::string::npos);
        EXPECT_EQ((old + current).find("127.0.0.5") != std::string::npos, withAddresses);
    }
}

using Health = ServerTest;

TEST_F(Health, AnswersWhileTheDatabaseTakesWrites) {
    HttpResult r = get("/health");
    EXPECT_EQ(r.status, 200);
    auto body = nlohmann::json::parse(r.body);
    EXPECT_EQ(body["status"], "ok");
    EXPECT_EQ(body["players"], 0);
    registerPlayer("A");
    EXPECT_EQ(nlohmann::json::parse(get("/health").body)["players"], 1);
}

TEST(ServerManual, NamesEveryOption) {
    const std::string manual = readFile(QUINDLE_SERVER_MAN);
    ASSERT_NE(manual, "");
    std::set<std::string> options;
    const std::string help = usageText();
    // Every "--name" in the help text.
    for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        options.insert(help.substr(at + 2, end - at - 2));
    }
    EXPECT_GT(options.size(), 20u);
    for (const std::string& o : options) {
        // Written in the page as \-\-name.
        std::string escaped;
        for (char ch : o) escaped += ch == '-' ? std::string("\\-") : std::string(1, ch);
        EXPECT_NE(manual.find("\\-\\-" + escaped), std::string::npos) << "--" << o;
    }
}

}  // namespace
}  // namespace quindle::server::testing
