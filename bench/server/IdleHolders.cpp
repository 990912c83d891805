// Connections held open in silence against a running quindle-server: first a
// normal client alone (the anchor), then the same client while --holders
// connections, each from its own loopback address (127.1.0.1 on), connect
// and send nothing, every one connecting again at once when the server
// closes it. The normal client, from 127.0.0.1, opens a new connection for
// each request every 20 ms; its p50 and p99 in both phases, and their
// ratio, are printed (a failed request counts as 5 s). Bounded: each phase
// ends after --duration seconds.
//
//   bench_server_idle_holders --port P [--holders 3000] [--duration 10]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

uint16_t gPort = 0;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int connectFrom(const std::string& source) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval limit{1, 0};  // a full accept queue leaves connect() waiting
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(gPort);
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool closedByServer(int fd) {
    char buf[512];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

// One request on a new connection; seconds for the whole answer, or -1.
double normalRequest() {
    auto t0 = Clock::now();
    int fd = connectFrom("127.0.0.1");
    if (fd < 0) return -1;
    const std::string req = "GET /quindle/noofplayer.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) {
        close(fd);
        return -1;
    }
    std::string answer;
    char buf[1024];
    for (;;) {
        double left = 5.0 - secondsSince(t0);
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left * 1000)) <= 0) {
            close(fd);
            return -1;
        }
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return answer.rfind("HTTP/1.1 200", 0) == 0 ? secondsSince(t0) : -1;
}

struct Figures {
    size_t requests = 0;
    int failures = 0;
    double p50 = 0, p99 = 0, slowest = 0;
};

Figures normalClient(double duration, const std::atomic<bool>& stop) {
    std::vector<double> latencies;
    Figures f;
    auto start = Clock::now();
    while (!stop && secondsSince(start) < duration) {
        double s = normalRequest();
        if (s < 0) ++f.failures;
        latencies.push_back(s < 0 ? 5.0 : s);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double p) {
        return latencies.empty()
                   ? 0.0
                   : latencies[std::min(latencies.size() - 1, size_t(p * double(latencies.size())))] * 1000;
    };
    f.requests = latencies.size();
    f.p50 = at(0.5);
    f.p99 = at(0.99);
    f.slowest = latencies.empty() ? 0 : latencies.back() * 1000;
    return f;
}

void print(const char* phase, const Figures& f) {
    std::printf("  %-34s %6zu requests, %4d failed: p50 %8.2f ms, p99 %8.2f ms, slowest %8.2f ms\n", phase, f.requests,
                f.failures, f.p50, f.p99, f.slowest);
}

}  // namespace

int main(int argc, char** argv) {
    int holders = 3000;
    double duration = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--port")) gPort = static_cast<uint16_t>(std::stoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--holders"))
            holders = std::clamp(std::stoi(argv[i + 1]), 1, 8000);
        else if (!std::strcmp(argv[i], "--duration"))
            duration = std::clamp(std::stod(argv[i + 1]), 1.0, 120.0);
    }
    if (gPort == 0) {
        std::fprintf(stderr, "usage: bench_server_idle_holders --port P [--holders N] [--duration S]\n");
        return 2;
    }
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    std::atomic<bool> stop{false};
    Figures alone = normalClient(duration, stop);

    auto source = [](int i) { return "127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250); };
    std::vector<int> fds(static_cast<size_t>(holders), -1);
    long reconnects = 0, refusedAtConnect = 0;
    for (int i = 0; i < holders; ++i) fds[size_t(i)] = connectFrom(source(i));
    std::thread siege([&] {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (int i = 0; i < holders; ++i) {
                int& fd = fds[size_t(i)];
                if (fd >= 0 && !closedByServer(fd)) continue;
                if (fd >= 0) close(fd);
                fd = connectFrom(source(i));
                ++reconnects;
                if (fd < 0) ++refusedAtConnect;
            }
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));  // all of them in
    Figures besieged = normalClient(duration, stop);
    stop = true;
    siege.join();
    int open = 0;
    for (int fd : fds)
        if (fd >= 0) {
            ++open;
            close(fd);
        }
    std::printf("idle holders: %d silent connections from %d addresses, reconnecting at once when closed\n", holders,
                holders);
    print("normal client alone:", alone);
    print("normal client among the holders:", besieged);
    std::printf("  holders reconnected %ld times (%ld refused at connect), %d open at the end; p99 ratio %.2fx\n",
                reconnects, refusedAtConnect, open, alone.p99 > 0 ? besieged.p99 / alone.p99 : 0.0);
    return 0;
}
