#include "tests/services/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

void sendAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client went away: fine for these tests
        done += size_t(n);
    }
}

std::string answer(int status, const std::string& body, bool withLength = true) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
    if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

int loopbackSocket(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

TestHttpServer::TestHttpServer() {
    listenFd_ = loopbackSocket(port_);
    ::listen(listenFd_, 128);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    stop_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_.notify_all();
    }
    acceptor_.join();
    for (std::thread& t : connections_) t.join();
    ::close(listenFd_);
}

std::string TestHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
    released_.notify_all();
}

int TestHttpServer::closedPort() {
    int port = 0;
    int fd = loopbackSocket(port);
    ::close(fd);
    return port;
}

void TestHttpServer::acceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void TestHttpServer::serve(int fd) {
    std::string req;
    char buf[2048];
    while (req.find("\r\n\r\n") == std::string::npos && req.size() < 16384) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) {
            if (stop_) break;
            continue;
        }
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, size_t(n));
    }
    ++requests_;
    size_t sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
    std::string path = sp1 == std::string::npos || sp2 == std::string::npos ? "" : req.substr(sp1 + 1, sp2 - sp1 - 1);
    auto after = [&](const char* prefix) { return path.substr(std::strlen(prefix)); };

    if (path.rfind("/echo/", 0) == 0) {
        sendAll(fd, answer(200, path));
    } else if (path.rfind("/status/", 0) == 0) {
        sendAll(fd, answer(std::stoi(after("/status/")), "status " + after("/status/")));
    } else if (path.rfind("/big/", 0) == 0) {
        sendAll(fd, answer(200, std::string(std::stoul(after("/big/")), 'b')));
    } else if (path.rfind("/stream/", 0) == 0) {
        sendAll(fd, answer(200, "", false));
        size_t left = std::stoul(after("/stream/"));
        while (left > 0 && !stop_) {
            size_t n = std::min<size_t>(left, 1000);
            sendAll(fd, std::string(n, 's'));
            left -= n;
        }
    } else if (path == "/redirect") {
        sendAll(
            fd,
            "HTTP/1.1 302 Found\r\nLocation: /echo/redirected\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved");
    } else if (path == "/hold") {
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [this] { return release_ || stop_.load(); });
        lock.unlock();
        if (!stop_) sendAll(fd, answer(200, "held"));
    } else {
        sendAll(fd, answer(404, "unknown"));
    }
    ::close(fd);
}
