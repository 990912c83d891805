// The whole road against our own ranking server: a new player registers, plays one challenge,
// opens the board and finds their own row and rank.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "BoardFixture.h"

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

}  // namespace
}  // namespace boardtest
