// A real HTTP server on loopback for tests: answers each GET with what the test's handler says,
// and remembers every URL it was asked for.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct MHD_Daemon;

namespace qtest {

struct StubAnswer {
    int status = 200;
    std::string body;
    int delayMs = 0;  // real time before answering
};

class HttpStub {
public:
    // `handler` gets the path and the raw query (without "?"), exactly as sent.
    explicit HttpStub(std::function<StubAnswer(const std::string& path, const std::string& query)> handler);
    ~HttpStub();
    // "http://127.0.0.1:PORT/"
    std::string base() const;
    std::vector<std::string> seen();  // the raw target ("/path?query") of every request, in order

private:
    friend struct HttpStubAccess;
    std::function<StubAnswer(const std::string&, const std::string&)> handler_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;
    std::mutex mu_;
    std::vector<std::string> seen_;
};

}  // namespace qtest
