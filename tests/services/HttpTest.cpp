// The curl client against a loopback server. Waits here are on real network events (arrival,
// curl's own time-out), never on a fixed sleep.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "engine/core/EventLog.h"
#include "engine/http/Http.h"
#include "tests/services/TestHttpServer.h"

using namespace eng;

namespace {

struct Outcome {
    int calls = 0;
    HttpResult result;
};

HttpCallback into(Outcome& o) {
    return [&o](const HttpResult& r) {
        ++o.calls;
        o.result = r;
    };
}

// Starts one request, waits for it and delivers it.
Outcome fetch(Http& http, const std::string& url) {
    Outcome o;
    http.get(url, into(o));
    EXPECT_EQ(http.waitArrived(10000), 0u);
    http.poll();
    EXPECT_EQ(o.calls, 1);
    return o;
}

TEST(Http, AnswersArriveOnlyThroughPoll) {
    TestHttpServer server;
    auto http = makeCurlHttp();
    Outcome first, second;
    http->get(server.url("/echo/one"), [&](const HttpResult& r) {
        into(first)(r);
        http->get(server.url("/echo/two"), into(second));  // a callback may start the next request
    });
    EXPECT_EQ(http->inFlight(), 1u);
    EXPECT_EQ(http->waitArrived(10000), 0u);
    EXPECT_EQ(first.calls, 0) << "arrived, but not delivered before poll()";
    EXPECT_EQ(http->inFlight(), 1u);
    http->poll();
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(first.result.ok);
    EXPECT_EQ(first.result.status, 200);
    EXPECT_EQ(first.result.body, "/echo/one");
    EXPECT_EQ(http->inFlight(), 1u);
    EXPECT_EQ(http->waitArrived(10000), 0u);
    http->poll();
    http->poll();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.result.body, "/echo/two");
    EXPECT_EQ(http->inFlight(), 0u);
}

TEST(Http, OutcomesOfAnswersAndFailures) {
    TestHttpServer server;
    HttpLimits limits;
    limits.maxBodyBytes = 1000;
    auto http = makeCurlHttp(limits);
    const std::string refused = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/";
    struct Case {
        std::string url;
        bool ok;
        long status;
        std::string body;
    } cases[] = {
        {server.url("/status/404"), true, 404, "status 404"},  // any status is an answer
        {server.url("/status/500"), true, 500, "status 500"},
        {server.url("/redirect"), true, 302, "moved"},  // redirects are not followed
        {server.url("/big/1000"), true, 200, std::string(1000, 'b')},
        {server.url("/big/1001"), false, 0, ""},     // over the cap, announced
        {server.url("/stream/5000"), false, 0, ""},  // over the cap, found while reading
        {refused, false, 0, ""},
        {"file:///etc/passwd", false, 0, ""},  // only http and https
        {"ftp://127.0.0.1/x", false, 0, ""},
        {"not a url", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Outcome o = fetch(*http, c.url);
        EXPECT_EQ(o.result.ok, c.ok);
        EXPECT_EQ(o.result.status, c.status);
        EXPECT_EQ(o.result.body, c.body);
        EXPECT_EQ(o.result.error.empty(), c.ok) << o.result.error;
    }
}

TEST(Http, AnAnswerTooSlowIsAFailure) {
    TestHttpServer server;
    HttpLimits limits;
    limits.totalTimeoutMs = 300;
    auto http = makeCurlHttp(limits);
    Outcome o = fetch(*http, server.url("/hold"));
    EXPECT_FALSE(o.result.ok);
    EXPECT_NE(o.result.error.find("imed out"), std::string::npos) << o.result.error;
}

TEST(Http, CancelledCallbacksNeverFire) {
    TestHttpServer server;
    auto http = makeCurlHttp();
    Outcome running, arrived, queued, kept;
    RequestId held = http->get(server.url("/hold"), into(running));
    RequestId done = http->get(server.url("/echo/done"), into(arrived));
    http->get(server.url("/echo/kept"), into(kept));
    EXPECT_EQ(http->waitArrived(200), 1u) << "only the held request is still out";
    http->cancel(held);
    http->cancel(done);  // arrived, not yet delivered
    EXPECT_EQ(http->inFlight(), 1u);
    EXPECT_EQ(http->waitArrived(10000), 0u);
    RequestId late = http->get(server.url("/echo/late"), into(queued));
    http->cancel(late);   // possibly before the worker has even started it
    http->cancel(12345);  // unknown: nothing happens
    server.release();
    http->poll();
    EXPECT_EQ(http->waitArrived(10000), 0u);
    http->poll();
    EXPECT_EQ(running.calls + arrived.calls + queued.calls, 0);
    EXPECT_EQ(kept.calls, 1);
    EXPECT_EQ(http->inFlight(), 0u);
}

TEST(Http, ManyConcurrentRequestsAllArriveIntact) {
    TestHttpServer server;
    auto http = makeCurlHttp();
    constexpr int kCount = 64;
    std::map<int, std::string> bodies;
    for (int i = 0; i < kCount; ++i)
        http->get(server.url("/echo/" + std::to_string(i)), [&bodies, i](const HttpResult& r) {
            EXPECT_TRUE(r.ok) << r.error;
            bodies[i] = r.body;
        });
    EXPECT_EQ(http->inFlight(), size_t(kCount));
    EXPECT_EQ(http->waitArrived(20000), 0u);
    http->poll();
    ASSERT_EQ(bodies.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(bodies[i], "/echo/" + std::to_string(i));
}

TEST(Http, ClosingWithRequestsOutStopsAtOnceAndSilently) {
    TestHttpServer server;
    Outcome o;
    auto start = std::chrono::steady_clock::now();
    {
        auto http = makeCurlHttp();
        http->get(server.url("/hold"), into(o));
        http->get(server.url("/echo/x"), into(o));
        http->waitArrived(100);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(o.calls, 0);
}

TEST(Http, RecordingClientLogsEachUrlWhenSent) {
    TestHttpServer server;
    EventLog log;
    auto http = makeRecordingHttp(makeCurlHttp(), log);
    Outcome a, b;
    http->get(server.url("/echo/a?x=1"), into(a));
    http->get(server.url("/echo/b"), into(b));
    EXPECT_EQ(log.drain()["requests"], (nlohmann::json{server.url("/echo/a?x=1"), server.url("/echo/b")}));
    EXPECT_EQ(http->waitArrived(10000), 0u);
    http->poll();
    EXPECT_EQ(a.result.body, "/echo/a?x=1");
    EXPECT_EQ(b.calls, 1);
    EXPECT_TRUE(log.drain()["requests"].empty());
}

}  // namespace
