// Slow clients against a running quindle-server on loopback: many
// connections that each send one header line every few seconds and never
// finish their request, while one normal client asks for the player count
// every 100 ms from another address and times the answers. Then the siege:
// --siege connections from --addresses addresses (127.0.0.2 on) that each
// trickle one byte a second and connect again whenever the server drops
// them, so that the server is always full of them, while the normal client
// asks every 20 ms; its p99 must stay under a second. Bounded: every
// scenario ends after --duration seconds.
//
//   bench_server_slow_clients --port P [--connections 200 (0: only the siege)] [--interval 3] [--duration 12]
//                             [--siege 1000] [--addresses 100]
#include <arpa/inet.h>
#include <fcntl.h>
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

// A TCP connection to the server from the loopback address `source`.
int connectFrom(const std::string& source) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A server whose queue is full leaves connect() waiting: give up after 1 s.
    timeval limit{1, 0};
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

bool sendAll(int fd, const std::string& s) {
    return send(fd, s.data(), s.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(s.size());
}

// True once the server has closed (or reset) the connection.
bool closedByServer(int fd) {
    char buf[512];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
        // a response (an error page) before closing: keep reading
    }
}

// One complete request from 127.0.0.1; seconds until the whole answer was
// read, or a negative number when it failed or took over 5 s.
double normalRequest() {
    auto t0 = Clock::now();
    int fd = connectFrom("127.0.0.1");
    if (fd < 0) return -1;
    std::string req = "GET /quindle/noofplayer.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (!sendAll(fd, req)) {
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

double percentileMs(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    size_t at = std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())));
    return sorted[at] * 1000;
}

// The normal client: a request every `pauseMs` until `stop`, its latencies
// (seconds) and failures counted.
struct NormalClient {
    std::atomic<bool> stop{false};
    std::vector<double> latencies;
    int failures = 0;
    std::thread thread;

    explicit NormalClient(int pauseMs) {
        thread = std::thread([this, pauseMs] {
            while (!stop) {
                double s = normalRequest();
                // A failure counts as the 5 s the request was given.
                if (s < 0) ++failures;
                latencies.push_back(s < 0 ? 5.0 : s);
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        });
    }
    // Stops and prints the figures.
    void report() {
        stop = true;
        thread.join();
        std::sort(latencies.begin(), latencies.end());
        bool withinSecond = !latencies.empty() && percentileMs(latencies, 0.99) < 1000;
        std::printf(
            "  meanwhile %zu normal requests, %d failed (counted as 5 s): p50 %.2f ms, p99 %.2f ms, slowest %.2f ms"
            " -> %s\n",
            latencies.size(), failures, percentileMs(latencies, 0.5), percentileMs(latencies, 0.99),
            latencies.empty() ? 0 : latencies.back() * 1000, withinSecond ? "p99 within 1 s" : "p99 NOT within 1 s");
    }
};

struct Scenario {
    const char* name;
    bool manyAddresses;  // one source address per connection, or all from 127.0.0.2
    bool silent;         // request line only, then nothing
};

void run(const Scenario& sc, int connections, double interval, double duration) {
    std::vector<int> fds;
    int refusedAtConnect = 0;
    for (int i = 0; i < connections; ++i) {
        std::string source = sc.manyAddresses ? "127.0.0." + std::to_string(2 + i % 250) : "127.0.0.2";
        int fd = connectFrom(source);
        if (fd < 0) {
            ++refusedAtConnect;
            continue;
        }
        sendAll(fd, "GET /quindle/noofplayer.php HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        fds.push_back(fd);
    }

    NormalClient normal(100);

    auto start = Clock::now();
    std::vector<double> closedAt(fds.size(), -1);
    int line = 0;
    double nextLine = interval;
    while (secondsSince(start) < duration) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bool sendNow = !sc.silent && secondsSince(start) >= nextLine;
        if (sendNow) {
            nextLine += interval;
            ++line;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (closedAt[i] >= 0) continue;
            if (closedByServer(fds[i]) || (sendNow && !sendAll(fds[i], "X-Slow-" + std::to_string(line) + ": 1\r\n")))
                closedAt[i] = secondsSince(start);
        }
    }
    for (int fd : fds) close(fd);

    int closedSoon = 0, closedLater = 0, open = 0;
    double lastClose = 0;
    for (double t : closedAt) {
        if (t < 0) ++open;
        else if (t < 1.0)
            ++closedSoon;
        else {
            ++closedLater;
            lastClose = std::max(lastClose, t);
        }
    }
    std::printf(
        "%s: %d connections (%d refused at connect), %d closed by the server within 1 s, %d closed later"
        " (last at %.1f s), %d still open after %.0f s\n",
        sc.name, connections, refusedAtConnect, closedSoon, closedLater, lastClose, open, duration);
    normal.report();
}

// `connections` from `addresses` addresses, each trickling a byte a second
// and reconnecting at once when dropped.
void siege(int connections, int addresses, double duration) {
    std::vector<int> fds(static_cast<size_t>(connections), -1);
    std::vector<size_t> sent(fds.size(), 0);
    const std::string head = "GET /quindle/noofplayer.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    long reconnects = 0, refusedAtConnect = 0;
    auto source = [&](size_t i) { return "127.0.0." + std::to_string(2 + i % static_cast<size_t>(addresses)); };
    auto connectOne = [&](size_t i) {
        fds[i] = connectFrom(source(i));
        sent[i] = 0;
        if (fds[i] < 0) ++refusedAtConnect;
    };
    for (size_t i = 0; i < fds.size(); ++i) connectOne(i);

    NormalClient normal(20);
    auto start = Clock::now();
    double nextByte = 0;
    int open = 0;
    while (secondsSince(start) < duration) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bool sendNow = secondsSince(start) >= nextByte;
        if (sendNow) nextByte += 1.0;
        open = 0;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] >= 0 && closedByServer(fds[i])) {
                close(fds[i]);
                fds[i] = -1;
            }
            if (fds[i] < 0) {
                ++reconnects;
                connectOne(i);
                if (fds[i] < 0) continue;
            }
            ++open;
            if (!sendNow) continue;
            // One byte of a head that never ends.
            char byte = sent[i] < head.size() ? head[sent[i]] : 'x';
            if (sendAll(fds[i], std::string(1, byte))) ++sent[i];
        }
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
    std::printf(
        "siege: %d connections from %d addresses, one byte a second each, reconnecting when dropped: "
        "%ld reconnects (%ld refused at connect), %d open at the end\n",
        connections, addresses, reconnects - refusedAtConnect, refusedAtConnect, open);
    normal.report();
}

}  // namespace

int main(int argc, char** argv) {
    int connections = 200, siegeConnections = 1000, addresses = 100;
    double interval = 3, duration = 12;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--port")) gPort = static_cast<uint16_t>(std::stoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--connections"))
            connections = std::clamp(std::stoi(argv[i + 1]), 0, 1000);
        else if (!std::strcmp(argv[i], "--interval"))
            interval = std::clamp(std::stod(argv[i + 1]), 0.1, 60.0);
        else if (!std::strcmp(argv[i], "--siege"))
            siegeConnections = std::clamp(std::stoi(argv[i + 1]), 0, 4000);
        else if (!std::strcmp(argv[i], "--addresses"))
            addresses = std::clamp(std::stoi(argv[i + 1]), 1, 250);
        else if (!std::strcmp(argv[i], "--duration"))
            duration = std::clamp(std::stod(argv[i + 1]), 1.0, 120.0);
    }
    if (gPort == 0) {
        std::fprintf(stderr,
                     "usage: bench_server_slow_clients --port P [--connections N] [--interval S] [--duration S]"
                     " [--siege N] [--addresses N]\n");
        return 2;
    }
    // The siege's connections and the normal client's, beside stdio's.
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    if (connections > 0) {
        std::printf("slow clients: one header line every %.0f s per connection, normal client on 127.0.0.1\n",
                    interval);
        run({"slow, all from 127.0.0.2", false, false}, connections, interval, duration);
        run({"slow, each from its own 127.0.0.x", true, false}, connections, interval, duration);
        // Longer than the server's default 10 s timeout, so its end shows.
        run({"silent after the request line, each from its own 127.0.0.x", true, true}, connections, interval,
            std::max(duration, 14.0));
    }
    if (siegeConnections > 0) siege(siegeConnections, addresses, std::max(duration, 15.0));
    return 0;
}
