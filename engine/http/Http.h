// Asynchronous HTTP GET. Requests run on one worker thread; completions are delivered on the
// main thread only, from poll(), which the frame loop calls between frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace eng {

class EventLog;

struct HttpResult {
    bool ok = false;  // false: a network-level failure (no answer, time-out, body too large)
    long status = 0;  // HTTP status when ok
    std::string body;
    std::string error;  // what failed, for the console
};

using HttpCallback = std::function<void(const HttpResult&)>;
using RequestId = uint64_t;

struct HttpLimits {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    size_t maxBodyBytes = 1 << 20;
};

class Http {
public:
    virtual ~Http() = default;
    // Starts a GET and returns at once. The callback fires exactly once, from poll(), unless the
    // request is cancelled first.
    virtual RequestId get(const std::string& url, HttpCallback done) = 0;
    // The callback of a cancelled request never fires.
    virtual void cancel(RequestId id) = 0;
    // Delivers every completion that has arrived. Main thread.
    virtual void poll() = 0;
    // Requests started and not yet delivered.
    virtual size_t inFlight() const = 0;
    // Blocks in real time, up to timeoutMs, until every request in flight has arrived (not yet
    // delivered). Returns the number still in flight. For the driver's `settle`.
    virtual size_t waitArrived(int timeoutMs) = 0;
};

// `userAgent`: what the servers are told the client is; empty sends none.
std::unique_ptr<Http> makeCurlHttp(const HttpLimits& limits = {}, std::string userAgent = "");
// Wraps another client and records every URL sent in `log` ("requests").
std::unique_ptr<Http> makeRecordingHttp(std::unique_ptr<Http> inner, EventLog& log);

}  // namespace eng
