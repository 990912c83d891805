// The whole road against our own ranking server: a new player registers, plays one challenge,
// opens the board and finds their own row and rank; and games played at a fast child's pace,
// every score of which the server's rules accept.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "server/QuindleServer.h"
#include "tests/board/BoardFixture.h"

#ifndef QUINDLE_SERVER_BIN
#error "QUINDLE_SERVER_BIN must name the quindle-server binary"
#endif

namespace boardtest {
namespace {

int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

bool accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// quindle-server on a free loopback port with a database of its own; stopped with SIGTERM.
class RankingServer {
public:
    RankingServer() : dir_(qtest::makeTempDir("quindle-board-e2e")), port_(freeLoopbackPort()) {
        std::vector<std::string> argv{QUINDLE_SERVER_BIN, "--listen", "127.0.0.1:" + std::to_string(port_), "--db",
                                      dir_ + "/ranking.sqlite"};
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            execv(cargv[0], cargv.data());
            _exit(127);
        }
        // Waiting for a process to open its socket, not for a timer of the app.
        for (int i = 0; i < 500 && !accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~RankingServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    bool up() const { return accepts(port_); }

private:
    std::string dir_;
    int port_;
    int pid_ = -1;
};

TEST(BoardEndToEnd, NewPlayerPlaysAndFindsOwnRankAndRow) {
    RankingServer server;
    ASSERT_TRUE(server.up()) << "quindle-server did not start";
    qtest::DriverProcess d({"--server", server.base()});
    d.advance(500);
    d.settle();
    json info = d.state()["myapp"]["playerinfo"];
    const std::string id = info.value("player_id", "");
    ASSERT_GE(id.size(), 16u) << "registered id: " << id;
    ASSERT_TRUE(std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c); })) << id;
    const std::string name = info.value("name", "");

    // One challenge: three right answers after the countdown, then the clock runs out.
    d.tapName("play");
    for (int i = 0; i < 40 && d.state()["scene_state"].value("game_state", "") != "playing"; ++i) d.advance(250);
    int right = 0;
    for (int q = 0; q < 3; ++q) {
        json st = d.state()["scene_state"];
        ASSERT_EQ(st["game_state"], "playing");
        const json& choices = st["question_list"];
        for (size_t k = 0; k < choices.size(); ++k)
            if (choices[k] == st["right_answer"]) {
                d.tapName("answer" + std::to_string(k + 1));
                ++right;
                break;
            }
        d.advance(600);
    }
    for (int i = 0; i < 60 && d.state()["scene_state"].value("game_state", "") != "over"; ++i) d.advance(500);
    ASSERT_EQ(d.state()["scene_state"]["game_state"], "over");
    d.advance(500);
    d.settle();
    const int score = d.state()["scene_state"]["game_score"];
    EXPECT_EQ(score, 100 * right);
    d.tapName("panel_home");
    d.advance(500);
    d.settle();
    ASSERT_EQ(d.scene(), "scr_main");

    d.tapName("ranking");
    d.advance(300);
    d.settle();
    ASSERT_EQ(d.scene(), "scr_voc_olympic");
    EXPECT_EQ(d.state()["myapp"]["player_rank_position"], "1");
    // The line takes the rank known when the number of players comes; on a first visit that
    // answer may beat the rank's, so the second visit is the one sure to show it.
    d.tapName("home");
    d.advance(300);
    d.settle();
    d.tapName("ranking");
    d.advance(300);
    d.settle();
    json line = d.ok({{"op", "find"}, {"name", "RankText"}})["object"];
    EXPECT_EQ(line["text"], "Your Global Ranking: 1");
    EXPECT_EQ(d.state()["myapp"]["player_rank_position"], "1");
    bool found = false;
    for (int slot = 1; slot <= 10 && !found; ++slot) {
        const std::string row = "row" + std::to_string(slot) + "_";
        json n = d.cmd({{"op", "find"}, {"name", row + "name"}});
        json s = d.cmd({{"op", "find"}, {"name", row + "score"}});
        found = n.value("ok", false) && s.value("ok", false) && n["object"]["text"] == name.substr(0, 10) &&
                s["object"]["text"] == std::to_string(score);
    }
    EXPECT_TRUE(found) << "the player's own row, " << name << " with " << score;
    d.quit();
}

// One answer from the server on loopback: the body of a 200, "" otherwise.
std::string httpGet(uint16_t port, const std::string& path) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (send(fd, req.data(), req.size(), MSG_NOSIGNAL) == ssize_t(req.size())) {
            char buf[4096];
            for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, size_t(n));
        }
    }
    close(fd);
    size_t body = answer.find("\r\n\r\n");
    if (answer.rfind("HTTP/1.1 200", 0) != 0 || body == std::string::npos) return "";
    return answer.substr(body + 4);
}

// The server runs in this process on the app's own time: its clock moves as the test moves the
// driver's, so a game of 25 virtual seconds is 25 seconds to the score rules too.
TEST(BoardEndToEnd, EveryScoreOfPlayAtAFastChildsPaceIsAccepted) {
    const std::string dir = qtest::makeTempDir("quindle-board-paced");
    std::atomic<double> appMs{0};
    quindle::server::Settings settings;
    settings.port = 0;
    settings.dbPath = dir + "/ranking.sqlite";
    settings.unixClock = [&] { return int64_t(1'800'000'000 + appMs.load() / 1000); };
    quindle::server::QuindleServer server(settings);
    server.start();
    const uint16_t port = server.port();

    qtest::DriverProcess d({"--server", "http://127.0.0.1:" + std::to_string(port) + "/"});
    auto advance = [&](double ms) {
        d.advance(ms);
        appMs = appMs + ms;
    };
    auto gameState = [&] { return d.state()["scene_state"].value("game_state", ""); };
    advance(500);
    d.settle();
    const std::string name = d.state()["myapp"]["playerinfo"].value("name", "");

    long long best = 0;
    for (int game = 0; game < 3; ++game) {
        d.tapName("play");
        for (int i = 0; i < 40 && gameState() != "playing"; ++i) advance(250);
        ASSERT_EQ(gameState(), "playing");
        // Five taps a second on the right answer, the one on the screen at each tap: a second
        // tap while the mark shows counts again.
        for (json st = d.state()["scene_state"]; st.value("game_state", "") == "playing";
             st = d.state()["scene_state"]) {
            const json& choices = st["question_list"];
            for (size_t k = 0; k < choices.size(); ++k)
                if (choices[k] == st["right_answer"]) d.tapName("answer" + std::to_string(k + 1));
            advance(200);
        }
        for (int i = 0; i < 20 && gameState() != "over"; ++i) advance(250);
        ASSERT_EQ(gameState(), "over");
        advance(500);
        d.settle();
        const long long score = d.state()["scene_state"]["game_score"];
        EXPECT_GT(score, 9000) << "game " << game;  // near the fastest a child plays
        best = std::max(best, score);
        d.tapName("panel_home");
        advance(500);
        d.settle();

        // The server holds the app's own total: the best game's score, level 1 being the only
        // one played.
        auto rows = nlohmann::json::parse(httpGet(port, "/quindle/ranking_all.php?"), nullptr, false);
        ASSERT_TRUE(rows.is_array());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["playername"], name);
        EXPECT_EQ(rows[0]["total_score"], best) << "game " << game;
    }
    // The board sends the same total again as it opens.
    d.tapName("ranking");
    advance(300);
    d.settle();
    auto health = nlohmann::json::parse(httpGet(port, "/health"), nullptr, false);
    EXPECT_EQ(health.value("refused_scores", -1), 0);
    d.quit();
    server.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace boardtest
