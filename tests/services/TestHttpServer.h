// A small HTTP/1.1 server on loopback for the HTTP client's tests, one thread per connection.
//   /echo/...       200, the body is the path
//   /status/N       status N, body "status N"
//   /big/N          N bytes with a Content-Length
//   /stream/N       N bytes without a length, ended by closing the connection
//   /redirect       302 to /echo/redirected
//   /hold           answers only after release() (or never, until the server stops)
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    std::string url(const std::string& path) const;
    void release();
    int requests() const { return requests_; }
    // A loopback port with nothing listening.
    static int closedPort();

private:
    void acceptLoop();
    void serve(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::vector<std::thread> connections_;
    std::vector<int> fds_;
    std::thread acceptor_;
};
