// Requests no app sends, in raw bytes: each is answered at once, refused
// with 400 (or the status that names its fault) in the one refusal shape,
// stores nothing, and leaves the server's memory where it was.
#include <malloc.h>

#include <set>

#include "tests/server/ServerFixture.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header is not installed with GCC 12).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quindle::server::testing {
namespace {

using HostileRequests = ServerTest;

// Bytes allocated and not yet freed, in the whole process.
size_t liveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// Every refusal, whoever makes it: an empty body, the reason in the
// X-Quindle-Error header, and the same headers as every other.
void expectRefusalShape(const RawAnswer& a, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(a.body, "");
    EXPECT_EQ(a.headers.count("x-quindle-error"), 1u);
    EXPECT_NE(a.headers.count("x-quindle-error") ? a.headers.at("x-quindle-error") : "", "");
    EXPECT_EQ(a.headers.count("content-type") ? a.headers.at("content-type") : "", "text/plain; charset=utf-8");
    EXPECT_EQ(a.headers.count("content-length") ? a.headers.at("content-length") : "", "0");
    EXPECT_EQ(a.headers.count("cache-control") ? a.headers.at("cache-control") : "", "no-store");
    for (const auto& [name, value] : a.headers) {
        static const std::set<std::string> known = {"x-quindle-error", "content-type", "content-length",
                                                    "cache-control",   "date",         "x-content-type-options",
                                                    "connection",      "retry-after",  "allow"};
        EXPECT_TRUE(known.count(name)) << name;
    }
}

TEST_F(HostileRequests, ManyPartQueriesAreRefusedAtOnceAndFreeEverything) {
    const std::string rank = "/quindle/ranking_all.php?";
    const std::string manyAmps(12000, '&');  // past the request line's limit
    std::string parts;
    for (int i = 0; i < 235; ++i) parts += "k=1&";  // under 1 KB
    const struct {
        std::string target;
        int status;
    } cases[] = {
        {rank + manyAmps, 414},
        {rank + std::string(4000, '&'), 400},  // a whole head, but more parts than any request
        {rank + std::string(247, '&'), 400},
        {rank + parts, 400},
        {"/quindle/player_rank.php?" + std::string(17, '&') + "playerid=" + std::string(32, 'a'), 400},
    };
    auto runAll = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            for (const auto& c : cases) {
                RawConnection conn(server_->port());
                ASSERT_TRUE(conn.send(rawGet(c.target)));
                // Answered at once: the server's clock does not move, so no
                // timeout would ever end a stalled request.
                auto a = conn.read(3);
                ASSERT_TRUE(a) << c.target.substr(0, 60);
                EXPECT_EQ(a->status, c.status);
                if (i == 0) expectRefusalShape(*a, c.target.substr(0, 60));
            }
        }
    };
    runAll(20);  // warm the allocator's caches and the connection table
    size_t before = liveHeapBytes();
    runAll(300);
    size_t after = liveHeapBytes();
    // 1,500 requests: some 40 bytes left behind by each would show.
    EXPECT_LT(after, before + 64 * 1024) << "live heap grew from " << before << " to " << after << " bytes";
    // The rank request with its one empty part still works.
    EXPECT_EQ(get("/quindle/ranking_all.php?").status, 200);
}

TEST_F(HostileRequests, MalformedRequestsAreRefusedAndChangeNothing) {
    std::string id = registerPlayer("Known", "US");
    setScore(id, 500);
    const std::string write = "/quindle/player_insert.php?flag=3&level_reached=1&total_score=999&id=" + id;
    const std::string host = "Host: 127.0.0.1\r\n";
    const std::string nul(1, '\0');
    const struct {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        {"NUL after the method", "GET" + nul + " " + write + " HTTP/1.1\r\n" + host + "\r\n", 400},
        {"NUL inside the method", "GE" + nul + "T " + write + " HTTP/1.1\r\n" + host + "\r\n", 400},
        {"NUL in the target",
         "GET /quindle/player_insert.php?flag=3&level_reached=1&id=" + id + nul +
             "&total_score=999999999 HTTP/1.1\r\n" + host + "\r\n",
         400},
        {"NUL in a header value", "GET " + write + " HTTP/1.1\r\n" + host + "X-A: a" + nul + "b\r\n\r\n", 400},
        {"NUL in a header name", "GET " + write + " HTTP/1.1\r\n" + host + "X" + nul + "A: b\r\n\r\n", 400},
        {"HTTP/1.1 without Host", "GET " + write + " HTTP/1.1\r\n\r\n", 400},
        {"two Hosts", "GET " + write + " HTTP/1.1\r\n" + host + host + "\r\n", 400},
        {"a header line without a name", "GET " + write + " HTTP/1.1\r\n" + host + ": value\r\n\r\n", 400},
        {"a header line without a colon", "GET " + write + " HTTP/1.1\r\n" + host + "Junk\r\n\r\n", 400},
        {"space before the colon", "GET " + write + " HTTP/1.1\r\nHost : 127.0.0.1\r\n\r\n", 400},
        {"a folded header line", "GET " + write + " HTTP/1.1\r\n" + host + "X-A: a\r\n b\r\n\r\n", 400},
        {"a bare CR", "GET " + write + " HTTP/1.1\r\n" + host + "X-A: a\rb\r\n\r\n", 400},
        {"a control byte in a value", "GET " + write + " HTTP/1.1\r\n" + host + "X-A: a\x01 b\r\n\r\n", 400},
        {"two lengths", "GET " + write + " HTTP/1.1\r\n" + host + "Content-Length: 0\r\nContent-Length: 0\r\n\r\n",
         400},
        {"a length and chunks",
         "GET " + write + " HTTP/1.1\r\n" + host + "Content-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"a signed length", "GET " + write + " HTTP/1.1\r\n" + host + "Content-Length: +0\r\n\r\n", 400},
        {"a body", "GET " + write + " HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nabc", 413},
        {"a chunked body", "GET " + write + " HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         413},
        {"a space in the target", "GET /quindle/player_insert.php?flag=3 &id=" + id + " HTTP/1.1\r\n" + host + "\r\n",
         400},
        {"a byte above ASCII in the target", "GET " + write + "\xc3\xa9 HTTP/1.1\r\n" + host + "\r\n", 400},
        {"DEL in the target", "GET " + write + "\x7f HTTP/1.1\r\n" + host + "\r\n", 400},
        {"a target that is no path", "GET quindle/noofplayer.php HTTP/1.1\r\n" + host + "\r\n", 400},
        {"no version", "GET " + write + "\r\n" + host + "\r\n", 400},
        {"a version of letters", "GET " + write + " HTTP/1.x\r\n" + host + "\r\n", 400},
        {"HTTP/2.0", "GET " + write + " HTTP/2.0\r\n" + host + "\r\n", 505},
        {"two spaces", "GET  " + write + " HTTP/1.1\r\n" + host + "\r\n", 400},
        {"a request line too long", "GET " + write + "&x=" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
         414},
        {"a head too large", "GET " + write + " HTTP/1.1\r\n" + host + "X-A: " + std::string(17000, 'a') + "\r\n\r\n",
         431},
        // Refused at once, not left waiting for the rest of a head that can no longer come.
        {"empty lines before the request past the head's size",
         std::string(20000, '\n') + "GET " + write + " HTTP/1.1\r\n" + host + "\r\n", 431},
        {"too many header lines",
         [&] {
             std::string h = "GET " + write + " HTTP/1.1\r\n" + host;
             for (int i = 0; i < 70; ++i) h += "X-" + std::to_string(i) + ": 1\r\n";
             return h + "\r\n";
         }(),
         431},
    };
    const std::string listBefore = get("/quindle/ranking_all.php?").body;
    for (const auto& c : cases) {
        RawConnection conn(server_->port());
        ASSERT_TRUE(conn.send(c.bytes)) << c.what;
        auto a = conn.read(3);
        ASSERT_TRUE(a) << c.what;
        EXPECT_EQ(a->status, c.status) << c.what;
        expectRefusalShape(*a, c.what);
        // Refused at the HTTP level: nothing more is read from this client.
        EXPECT_EQ(a->headers["connection"], "close") << c.what;
        EXPECT_TRUE(conn.closedByServer(3)) << c.what;
    }
    EXPECT_EQ(rank(id), "1");
    EXPECT_EQ(list()[0]["total_score"], 500);
    EXPECT_EQ(get("/quindle/ranking_all.php?").body, listBefore);

    // The lenient forms the standard allows still work: bare LF line ends,
    // empty lines before the request, HTTP/1.0 without Host, the absolute form.
    const std::string fine[] = {
        "GET " + write + " HTTP/1.1\nHost: 127.0.0.1\n\n",
        "\r\n\r\nGET /quindle/noofplayer.php HTTP/1.1\r\n" + host + "\r\n",
        "GET /quindle/noofplayer.php HTTP/1.0\r\n\r\n",
        "GET http://127.0.0.1/quindle/noofplayer.php HTTP/1.1\r\n" + host + "\r\n",
    };
    for (const std::string& bytes : fine) {
        RawConnection conn(server_->port());
        ASSERT_TRUE(conn.send(bytes));
        auto a = conn.read(3);
        ASSERT_TRUE(a) << bytes;
        EXPECT_EQ(a->status, 200) << bytes << a->headers["x-quindle-error"];
    }
    EXPECT_EQ(list()[0]["total_score"], 999);
}

TEST_F(HostileRequests, EveryRefusalHasTheOneShapeWhoeverMakesIt) {
    settings_.registerBurst = 1;
    restart();
    const std::string reg = "/quindle/player_insert.php?flag=1&playername=" + b64("R") + "&country=&withphoto=1";
    ASSERT_EQ(get(reg).status, 200);
    const struct {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        // made by the requests
        {"bad value", rawGet("/quindle/player_insert.php?flag=9"), 400},
        {"no such path", rawGet("/nothing"), 404},
        {"unknown id", rawGet("/quindle/player_rank.php?&playerid=" + std::string(32, 'a')), 404},
        {"another method", "POST /quindle/noofplayer.php HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405},
        {"a write by HEAD", "HEAD " + reg + " HTTP/1.1\r\nHost: x\r\n\r\n", 405},
        {"a body", "GET /quindle/noofplayer.php HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\nx", 413},
        {"over the limit", rawGet(reg), 429},
        // made by the HTTP layer
        {"malformed", "GET /quindle/noofplayer.php HTTP/1.1\r\n\r\n", 400},
        {"too long", rawGet("/quindle/noofplayer.php?" + std::string(9000, 'a')), 414},
        {"too large", rawGet("/quindle/noofplayer.php", "X-A: " + std::string(17000, 'a') + "\r\n"), 431},
        {"another version", "GET /quindle/noofplayer.php HTTP/3.0\r\nHost: x\r\n\r\n", 505},
    };
    for (const auto& c : cases) {
        RawConnection conn(server_->port());
        ASSERT_TRUE(conn.send(c.bytes));
        auto a = conn.read(3);
        ASSERT_TRUE(a) << c.what;
        EXPECT_EQ(a->status, c.status) << c.what;
        expectRefusalShape(*a, c.what);
    }
    // A head that takes too long: the answer comes when its deadline passes.
    RawConnection slow(server_->port());
    ASSERT_TRUE(slow.send("GET /quindle/noofplayer.php HTTP/1.1\r\nHost: x\r\n"));
    std::optional<RawAnswer> late;
    for (unsigned i = 0; i < 2 * settings_.headTimeout && !late; ++i) {
        now_ += 1;
        late = slow.read(0.5);
    }
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status, 408);
    expectRefusalShape(*late, "too slow");
}

}  // namespace
}  // namespace quindle::server::testing
