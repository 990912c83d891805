// What one client may hold: a deadline for the whole request head however it
// trickles, connection counts per address and in all with room kept for
// addresses that hold none, X-Forwarded-For believed from trusted proxies
// only, and answers in the order of pipelined requests.
#include <arpa/inet.h>

#include <chrono>
#include <thread>

#include "server/TrustedProxies.h"
#include "tests/server/ServerFixture.h"

namespace quindle::server::testing {
namespace {

using Connections = ServerTest;

// Until the server's count of open connections is `n`: it takes them in and
// counts them out on its own threads, a moment after the client acts.
bool untilOpen(QuindleServer& server, unsigned n) {
    for (int i = 0; i < 300 && server.openConnections() != n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server.openConnections() == n;
}

TEST_F(Connections, AHeadThatTricklesMeetsItsDeadline) {
    RawConnection slow(server_->port(), "127.0.0.2");
    ASSERT_TRUE(slow.send("GET /quindle/noofplayer.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    ASSERT_TRUE(untilOpen(*server_, 1));
    // A line every second: never silent for the timeout, yet never done.
    for (unsigned i = 1; i < settings_.headTimeout; ++i) {
        now_ += 1;
        slow.send("X-Slow-" + std::to_string(i) + ": 1\r\n");
        EXPECT_EQ(get("/quindle/noofplayer.php").status, 200);  // everyone else is served meanwhile
    }
    EXPECT_FALSE(slow.read(0.5));  // not before its time
    now_ += 2;
    auto a = slow.read(3);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 408);
    EXPECT_TRUE(slow.closedByServer(3));

    // A connection that says nothing at all has the same deadline.
    RawConnection silent(server_->port(), "127.0.0.3");
    ASSERT_TRUE(untilOpen(*server_, 2));  // with the fixture's client
    now_ += settings_.headTimeout + 1;
    auto b = silent.read(3);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->status, 408);

    // Between requests a kept connection has the timeout for silence instead.
    RawConnection kept(server_->port(), "127.0.0.4");
    ASSERT_TRUE(kept.send(rawGet("/quindle/noofplayer.php")));
    ASSERT_TRUE(kept.read(3));
    now_ += settings_.headTimeout + 1;
    ASSERT_TRUE(kept.send(rawGet("/quindle/noofplayer.php")));
    auto c = kept.read(3);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->status, 200);
    now_ += settings_.connectionTimeout + 1;
    EXPECT_TRUE(kept.closedByServer(3));
}

// A connection that the server has taken in: one request answered on it.
std::unique_ptr<RawConnection> openFrom(uint16_t port, const std::string& source, int expectStatus = 200) {
    auto c = std::make_unique<RawConnection>(port, source);
    EXPECT_TRUE(c->send(rawGet("/quindle/noofplayer.php"))) << source;
    auto a = c->read(3);
    EXPECT_TRUE(a) << source;
    if (a) {
        EXPECT_EQ(a->status, expectStatus) << source;
        if (expectStatus != 200) {
            EXPECT_NE(a->headers["x-quindle-error"], "") << source;
        }
    }
    return c;
}

TEST_F(Connections, CountedPerAddressAndInAllWithRoomForNewAddresses) {
    settings_.maxConnections = 8;  // two of them kept for addresses that hold none
    settings_.maxConnectionsPerIp = 3;
    settings_.threads = 1;  // one line of connections by silence
    restart();
    const uint16_t port = server_->port();
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) held.push_back(openFrom(port, "127.0.0.2"));
    openFrom(port, "127.0.0.2", 429);  // its own limit
    for (int i = 0; i < 3; ++i) held.push_back(openFrom(port, "127.0.0.3"));
    // Six open: what is left is kept for addresses that hold none.
    held.push_back(openFrom(port, "127.0.0.4"));
    openFrom(port, "127.0.0.4", 503);
    held.push_back(openFrom(port, "127.0.0.5"));
    EXPECT_EQ(server_->openConnections(), 8u);

    // All eight taken: a newcomer still gets in, in the place of the connection that has sent
    // nothing longest. The oldest speaks again first, so the next oldest is the one to go.
    ASSERT_TRUE(held[0]->send(rawGet("/quindle/noofplayer.php")));
    ASSERT_TRUE(held[0]->read(3));
    held.push_back(openFrom(port, "127.0.0.6"));
    EXPECT_TRUE(held[1]->closedByServer(3));
    EXPECT_FALSE(held[0]->closedByServer(0.2));
    EXPECT_FALSE(held[2]->closedByServer(0));
    EXPECT_EQ(server_->openConnections(), 8u);

    held.erase(held.begin());  // one of 127.0.0.2's closes
    ASSERT_TRUE(untilOpen(*server_, 7));
    held.push_back(openFrom(port, "127.0.0.7"));
    EXPECT_EQ(server_->openConnections(), 8u);
}

TEST(TrustedProxies, TheClientIsTheNearestAddressNoTrustedProxyAdded) {
    auto proxies = TrustedProxies::parse("127.0.0.2, 10.0.0.0/8 2001:db8::/32");
    ASSERT_TRUE(proxies);
    auto v4 = [](const char* text) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, text, &a.sin_addr);
        return a;
    };
    auto v6 = [](const char* text) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, text, &a.sin6_addr);
        return a;
    };
    sockaddr_in proxy = v4("127.0.0.2"), inner = v4("10.1.2.3"), stranger = v4("127.0.0.3");
    sockaddr_in6 proxy6 = v6("2001:db8::1");
    const struct {
        const sockaddr* peer;
        const char* forwardedFor;
        const char* client;
    } cases[] = {
        {reinterpret_cast<sockaddr*>(&proxy), "203.0.113.7", "203.0.113.7"},
        {reinterpret_cast<sockaddr*>(&proxy), "203.0.113.9, 198.51.100.7", "198.51.100.7"},          // the proxy's own
        {reinterpret_cast<sockaddr*>(&proxy), "198.51.100.8,10.9.9.9 , 127.0.0.2", "198.51.100.8"},  // via proxies
        {reinterpret_cast<sockaddr*>(&inner), "198.51.100.9", "198.51.100.9"},
        {reinterpret_cast<sockaddr*>(&proxy), "", "127.0.0.2"},         // no header: the proxy itself
        {reinterpret_cast<sockaddr*>(&proxy), "10.0.0.1", "10.0.0.1"},  // only proxies: the farthest
        {reinterpret_cast<sockaddr*>(&proxy), "junk, 198.51.100.10", "198.51.100.10"},
        {reinterpret_cast<sockaddr*>(&proxy), "198.51.100.10, junk", "127.0.0.2"},  // stops at the junk
        {reinterpret_cast<sockaddr*>(&proxy), "2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {reinterpret_cast<sockaddr*>(&proxy6), "::ffff:198.51.100.11", "198.51.100.11"},
        {reinterpret_cast<sockaddr*>(&stranger), "203.0.113.7", "127.0.0.3"},  // not trusted: ignored
    };
    for (const auto& c : cases) EXPECT_EQ(proxies->clientOf(c.peer, c.forwardedFor), c.client) << c.forwardedFor;

    for (const char* bad : {"127.0.0.1/33", "localhost", "10.0.0.0/", "::1/129", "1.2.3"})
        EXPECT_FALSE(TrustedProxies::parse(bad)) << bad;
    EXPECT_TRUE(TrustedProxies::parse("")->empty());
}

TEST_F(Connections, ForwardedAddressesCountOnlyFromTrustedProxies) {
    settings_.registerBurst = 1;
    settings_.registerPerMinute = 0;
    settings_.maxConnectionsPerIp = 2;
    settings_.trustedProxies = *TrustedProxies::parse("127.0.0.2");
    restart();
    const std::string reg = "/quindle/player_insert.php?flag=1&playername=" + b64("P") + "&country=&withphoto=1";
    auto registerVia = [&](const std::string& source, const std::string& forwardedFor) {
        RawConnection c(server_->port(), source);
        c.send(rawGet(reg, "X-Forwarded-For: " + forwardedFor + "\r\n"));
        auto a = c.read(3);
        return a ? a->status : 0;
    };
    EXPECT_EQ(registerVia("127.0.0.2", "203.0.113.1"), 200);
    EXPECT_EQ(registerVia("127.0.0.2", "203.0.113.1"), 429);
    EXPECT_EQ(registerVia("127.0.0.2", "203.0.113.2"), 200);  // another client behind the proxy
    EXPECT_EQ(registerVia("127.0.0.3", "203.0.113.3"), 200);  // from anyone else the header means nothing
    EXPECT_EQ(registerVia("127.0.0.3", "203.0.113.4"), 429);
    // The proxy carries many clients: the per-address limit is not its.
    ASSERT_TRUE(untilOpen(*server_, 0));  // the registrations' connections are counted out
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) held.push_back(openFrom(server_->port(), "127.0.0.2"));
    held.push_back(openFrom(server_->port(), "127.0.0.3"));
    held.push_back(openFrom(server_->port(), "127.0.0.3"));
    openFrom(server_->port(), "127.0.0.3", 429);
}

TEST_F(Connections, PipelinedRequestsAreAnsweredInOrder) {
    std::string a = registerPlayer("A");
    std::string b = registerPlayer("B");
    setScore(b, 10);
    RawConnection c(server_->port());
    // A write, then reads that must see it, sent at once.
    ASSERT_TRUE(c.send(rawGet("/quindle/player_insert.php?flag=3&total_score=20&level_reached=1&id=" + a) +
                       rawGet("/quindle/player_rank.php?&playerid=" + a) +
                       rawGet("/quindle/player_rank.php?&playerid=" + b) + rawGet("/quindle/nothing")));
    auto write = c.read(3);
    auto rankA = c.read(3);
    auto rankB = c.read(3);
    auto missing = c.read(3);
    ASSERT_TRUE(write && rankA && rankB && missing);
    EXPECT_EQ(write->status, 200);
    EXPECT_EQ(rankA->body, "1");
    EXPECT_EQ(rankB->body, "2");
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->headers["connection"], "");  // a refused request keeps the connection
    ASSERT_TRUE(c.send(rawGet("/quindle/noofplayer.php", "Connection: close\r\n")));
    auto last = c.read(3);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->body, "2");
    EXPECT_TRUE(c.closedByServer(3));
}

TEST_F(Connections, AHeadIsAnsweredWithAHeadAloneHoweverLateItsAnswerComes) {
    RawConnection c(server_->port());
    // The first /health of a fresh server waits for a probe written by the writer thread, so
    // its answer comes late; the clock moved on, a later one waits for its own probe again.
    for (int round = 0; round < 2; ++round) {
        now_ = now_ + 5;
        ASSERT_TRUE(c.send("HEAD /health HTTP/1.1\r\nHost: x\r\n\r\n" + rawGet("/quindle/noofplayer.php") +
                           "HEAD /quindle/noofplayer.php HTTP/1.1\r\nHost: x\r\n\r\n" +
                           rawGet("/quindle/noofplayer.php")));
        auto health = c.read(3, true);
        auto count = c.read(3);
        auto countHead = c.read(3, true);
        auto again = c.read(3);
        ASSERT_TRUE(health && count && countHead && again) << round;
        EXPECT_EQ(health->status, 200);
        EXPECT_NE(health->headers["content-length"], "0");  // the length a GET would get
        EXPECT_EQ(count->status, 200);
        EXPECT_EQ(count->body, "0");  // not prefixed by the health's JSON
        EXPECT_EQ(countHead->headers["content-length"], "1");
        EXPECT_EQ(again->body, "0");
    }
}

TEST_F(Connections, PartialReadsAndALargeBody) {
    // A request that comes a byte at a time is read whole.
    RawConnection slow(server_->port());
    const std::string request = rawGet("/quindle/noofplayer.php");
    for (char ch : request) {
        ASSERT_TRUE(slow.send(std::string(1, ch)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto a = slow.read(3);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(a->body, "0");

    // A megabyte of body is refused, not read as requests, and the refusal
    // arrives whole although the client is still sending.
    RawConnection big(server_->port());
    std::string body(1 << 20, 'x');
    for (size_t at = 0; at + 100 < body.size(); at += 4096)
        body.replace(at, 64, rawGet("/quindle/player_insert.php?flag=3&total_score=9&level_reached=1&id=x"));
    ASSERT_TRUE(big.send("GET /quindle/noofplayer.php HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n"));
    std::thread sender([&] { big.send(body); });
    auto refused = big.read(5);
    sender.join();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    EXPECT_EQ(refused->headers["connection"], "close");
    EXPECT_FALSE(big.read(1));  // nothing of the body was answered
    EXPECT_TRUE(big.closedByServer(5));
    EXPECT_EQ(get("/quindle/noofplayer.php").body, "0");
}

}  // namespace
}  // namespace quindle::server::testing
