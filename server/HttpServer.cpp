// The epoll workers. Each one owns its connections and drives each as far as
// it can go without waiting: read what has arrived, parse a whole head,
// hand it to Api, send the answer, then the next request. Sockets are
// edge-triggered, so every read and write goes on until the kernel says
// EAGAIN. Deadlines are checked four times a second: those a client is held
// to (its request head, its silence) on the settings' clock, virtual in
// tests; the server's own (lingering, stopping) on the steady clock.
#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "server/Log.h"
#include "server/LogThrottle.h"
#include "server/RateLimiter.h"

namespace quindle::server {
namespace {

constexpr uint64_t kListenTag = 1, kWakeTag = 2, kFirstConnection = 16;
constexpr int kSweepMs = 250;
// How long a refused client may go on sending before the connection closes:
// closing with its bytes unread would reset the connection and could lose
// the refusal on the way.
constexpr double kLingerSeconds = 2;
constexpr double kStopGraceSeconds = 5;
constexpr int kAcceptsPerWake = 64;
// Connections looked at, longest silent first, for one to close when all are
// taken: those waiting for or receiving an answer are passed over.
constexpr int kShedScan = 256;
// File descriptors beyond the connections: listening socket, epoll, eventfd
// and spare per worker, the database and its journal, the log.
constexpr rlim_t kSpareDescriptors = 64;

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

// Header values are our own texts; a control byte in one would still split
// the answer, so none gets through.
void appendHeader(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ": ";
  for (char c : value) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
  out += "\r\n";
}

std::string httpDate() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

// Binds the socket ourselves so that a busy port or a bad address gets a
// plain error message.
int listenSocket(const std::string& host, uint16_t port) {
  sockaddr_storage ss{};
  socklen_t len;
  auto* in4 = reinterpret_cast<sockaddr_in*>(&ss);
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
  bool v6 = false;
  if (inet_pton(AF_INET, host.c_str(), &in4->sin_addr) == 1) {
    in4->sin_family = AF_INET;
    in4->sin_port = htons(port);
    len = sizeof *in4;
  } else if (inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    len = sizeof *in6;
    v6 = true;
  } else {
    throw std::runtime_error("not an IP address: " + host);
  }
  int fd = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (v6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 4096) != 0) {
    int e = errno;
    close(fd);
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(e));
  }
  return fd;
}

uint16_t boundPort(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
}

// Raises the soft limit on open files as far as needed (and allowed) for
// `connections`; returns how many connections fit.
unsigned fitDescriptors(unsigned connections, unsigned threads) {
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return connections;
  rlim_t want = connections + kSpareDescriptors + 2 * threads;
  if (rl.rlim_cur < want) {
    rl.rlim_cur = rl.rlim_max == RLIM_INFINITY ? want : std::min(want, rl.rlim_max);
    setrlimit(RLIMIT_NOFILE, &rl);
    getrlimit(RLIMIT_NOFILE, &rl);
  }
  if (rl.rlim_cur >= want) return connections;
  rlim_t fit = rl.rlim_cur > kSpareDescriptors + 2 * threads ? rl.rlim_cur - kSpareDescriptors - 2 * threads : 1;
  logLine("the limit on open files allows %llu connections, not %u", static_cast<unsigned long long>(fit), connections);
  return static_cast<unsigned>(fit);
}

struct Conn {
  enum class State { Reading, Awaiting, Writing, Lingering };
  uint64_t id = 0;
  int fd = -1;
  sockaddr_storage peer{};
  std::string address;    // the peer's limiter key
  bool admitted = false;  // counted in the connection limits
  State state = State::Reading;
  std::string in;  // received and not yet handled
  bool peerClosed = false;
  bool keepAlive = true;
  bool noLinger = false;   // close right after the last answer
  bool moreInput = false;  // the client may still be sending: a body, or the rest of a refused request
  bool http10 = false;
  bool headOnly = false;    // the request is a HEAD: its answer goes without a body, whenever it comes
  double headDeadline = 0;  // 0: no request begun
  double idleDeadline = 0;
  double lingerDeadline = 0;
  std::list<uint64_t>::iterator quiet;  // its place in Worker::quiet_
  // The answer being sent: head, then body.
  std::string outHead;
  std::shared_ptr<const std::string> outShared;
  std::string outBody;
  size_t sent = 0;
  bool dead = false;
};

}  // namespace

class HttpServer::Worker {
 public:
  Worker(HttpServer& server, int listenFd) : server_(server), listenFd_(listenFd) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    spare_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (epoll_ < 0 || wake_ < 0) throw std::runtime_error(std::string("epoll: ") + std::strerror(errno));
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLEXCLUSIVE;
    ev.data.u64 = kListenTag;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, listenFd_, &ev) != 0)
      throw std::runtime_error(std::string("epoll: ") + std::strerror(errno));
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeTag;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  }

  ~Worker() {
    join();
    for (auto& [id, c] : conns_) closeConn(*c);
    if (spare_ >= 0) close(spare_);
    close(wake_);
    close(epoll_);
  }

  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void requestStop() {
    stopping_ = true;
    wakeUp();
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  // From another worker that was full and had no connection to close: this
  // one closes its longest silent, so the client's next try gets in.
  void shedOne() {
    ++shedWanted_;
    wakeUp();
  }

  // From any thread: the answer to the request of connection `id`.
  void deliver(uint64_t id, Response r) {
    if (std::this_thread::get_id() == threadId_ && handling_ == id) {
      immediate_ = std::move(r);
      return;
    }
    bool wake;
    {
      std::lock_guard lock(inboxMu_);
      // Answers already waiting have their wake-up on the way: a batch of
      // answers costs one.
      wake = inbox_.empty();
      inbox_.emplace_back(id, std::move(r));
    }
    if (wake) wakeUp();
  }

 private:
  double clientNow() const { return server_.settings_.clock(); }

  void wakeUp() {
    uint64_t one = 1;
    ssize_t n = write(wake_, &one, sizeof one);
    (void)n;  // a full counter still wakes the worker
  }

  void run() {
    threadId_ = std::this_thread::get_id();
    epoll_event events[256];
    double lastSweep = now();
    double stopDeadline = 0;
    for (;;) {
      int n = epoll_wait(epoll_, events, 256, kSweepMs);
      for (int i = 0; i < n; ++i) {
        uint64_t tag = events[i].data.u64;
        if (tag == kListenTag) {
          if (!stopping_) acceptSome();
        } else if (tag == kWakeTag) {
          uint64_t count;
          while (read(wake_, &count, sizeof count) > 0) {}
          drainInbox();
          for (; shedWanted_ > 0; --shedWanted_) shedQuietest();
        } else if (auto it = conns_.find(tag); it != conns_.end() && !it->second->dead) {
          Conn& c = *it->second;
          if (events[i].events & EPOLLERR) closeConn(c);
          else
            advance(c);
        }
      }
      double t = now();
      if (t - lastSweep >= kSweepMs / 1000.0) {
        sweep(clientNow(), t);
        lastSweep = t;
      }
      if (stopping_) {
        if (stopDeadline == 0) {
          stopDeadline = t + kStopGraceSeconds;
          epoll_ctl(epoll_, EPOLL_CTL_DEL, listenFd_, nullptr);
          // Requests that are being answered may finish; nothing new starts.
          for (auto& [id, c] : conns_) {
            c->keepAlive = false;
            if (c->state == Conn::State::Reading || c->state == Conn::State::Lingering) closeConn(*c);
          }
        }
        reap();
        if (conns_.empty() || t > stopDeadline) break;
      }
      reap();
    }
    for (auto& [id, c] : conns_) closeConn(*c);
    reap();
  }

  void acceptSome() {
    const Settings& s = server_.settings_;
    for (int i = 0; i < kAcceptsPerWake; ++i) {
      sockaddr_storage ss{};
      socklen_t len = sizeof ss;
      int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && spare_ >= 0) {
          // Out of descriptors: take the connection with the spare one and
          // close it, or it would stay in the queue and wake us forever.
          close(spare_);
          int drop = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
          if (drop >= 0) close(drop);
          spare_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
          continue;
        }
        return;  // EAGAIN: none left
      }
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto c = std::make_unique<Conn>();
      c->id = nextId_++;
      c->fd = fd;
      c->peer = ss;
      const auto* peer = reinterpret_cast<const sockaddr*>(&c->peer);
      c->address = clientKey(peer);
      double t = clientNow();
      c->headDeadline = t + s.headTimeout;
      c->idleDeadline = t + s.connectionTimeout;
      epoll_event ev{};
      ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
      ev.data.u64 = c->id;
      if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        close(fd);
        continue;
      }
      Conn& conn = *c;
      conn.quiet = quiet_.insert(quiet_.end(), conn.id);
      conns_.emplace(conn.id, std::move(c));
      const bool unlimited = s.trustedProxies.contains(peer);
      auto verdict = server_.limits_->admit(conn.address, unlimited);
      // Full: the connection silent longest gives its place, so that
      // holding idle connections cannot keep a real request out.
      if (verdict == ConnectionLimits::Verdict::AllTaken) {
        if (Conn* quiet = quietest(conn.id)) {
          verdict = server_.limits_->takeOver(quiet->address, conn.address, unlimited);
          if (verdict == ConnectionLimits::Verdict::Admitted) {
            quiet->admitted = false;  // its place is the newcomer's now
            closeConn(*quiet);
          }
        } else {
          server_.askToShed(this);
        }
      }
      if (verdict == ConnectionLimits::Verdict::Admitted) {
        conn.admitted = true;
        advance(conn);  // the request may be there already
      } else if (verdict == ConnectionLimits::Verdict::AddressFull) {
        refuse(conn, refusal(429, "too many connections from this address"));
      } else {
        Response r = refusal(503, "too many connections");
        r.headers.emplace_back("Retry-After", "5");
        refuse(conn, std::move(r));
      }
    }
  }

  // Drives the connection as far as it goes without waiting.
  void advance(Conn& c) {
    while (!c.dead) {
      switch (c.state) {
        case Conn::State::Lingering: discardInput(c); return;
        case Conn::State::Awaiting: readInput(c); return;  // keeps what a pipelining client sends
        case Conn::State::Writing:
          if (!flush(c)) return;
          continue;
        case Conn::State::Reading:
          readInput(c);
          if (c.dead || !handleHead(c)) return;
          continue;
      }
    }
  }

  // Reads what has arrived, up to what one head may hold.
  void readInput(Conn& c) {
    const size_t cap = server_.headLimits_.maxHead + 1;
    char buf[16384];
    while (!c.peerClosed && c.in.size() < cap) {
      ssize_t n = recv(c.fd, buf, std::min(sizeof buf, cap - c.in.size()), 0);
      if (n > 0) {
        c.in.append(buf, static_cast<size_t>(n));
        c.idleDeadline = clientNow() + server_.settings_.connectionTimeout;
        heard(c);
      } else if (n == 0) {
        c.peerClosed = true;
      } else if (errno == EINTR) {
        continue;
      } else {
        if (errno != EAGAIN && errno != EWOULDBLOCK) closeConn(c);
        return;
      }
    }
  }

  void discardInput(Conn& c) {
    char buf[16384];
    for (;;) {
      ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closeConn(c);
      return;
    }
  }

  // Parses the head in the buffer and hands it on; true when the connection
  // has something to send now.
  bool handleHead(Conn& c) {
    if (c.in.empty()) {
      if (c.peerClosed) closeConn(c);
      return false;
    }
    if (c.headDeadline == 0) c.headDeadline = clientNow() + server_.settings_.headTimeout;
    HeadParse p = parseRequestHead(c.in, server_.headLimits_);
    if (p.state == HeadParse::State::Incomplete) {
      if (c.peerClosed) closeConn(c);
      return false;
    }
    if (p.state == HeadParse::State::Refused) {
      if (server_.settings_.verbose) logLine("refused %d: %s", p.status, p.reason.c_str());
      c.keepAlive = false;
      c.moreInput = true;
      c.headOnly = false;
      answer(c, refusal(p.status, std::move(p.reason)), false);
      return true;
    }
    Request req;
    req.method = p.head.method;
    req.rawUri = p.head.target;
    req.hasBody = p.head.hasBody;
    const Settings& s = server_.settings_;
    req.client = s.trustedProxies.empty()
                     ? c.address
                     : s.trustedProxies.clientOf(reinterpret_cast<const sockaddr*>(&c.peer), p.head.forwardedFor);
    // A body is refused unread, so nothing after it can be taken as a request.
    c.keepAlive = p.head.keepAlive && !p.head.hasBody;
    c.moreInput = p.head.hasBody;
    c.http10 = !p.head.http11;
    c.headOnly = p.head.method == "HEAD";
    c.state = Conn::State::Awaiting;
    c.headDeadline = 0;

    handling_ = c.id;
    immediate_.reset();
    try {
      server_.api_.handle(req, [this, id = c.id](Response r) { deliver(id, std::move(r)); });
    } catch (const std::exception& e) {
      logFailure("request failed: %s", e.what());
      if (!immediate_) immediate_ = refusal(500, "internal error");
    }
    handling_ = 0;
    c.in.erase(0, p.length);  // only now: req viewed into it
    if (!immediate_) return false;
    Response r = std::move(*immediate_);
    immediate_.reset();
    answer(c, std::move(r), c.headOnly);
    return true;
  }

  void drainInbox() {
    std::vector<std::pair<uint64_t, Response>> answers;
    {
      std::lock_guard lock(inboxMu_);
      answers.swap(inbox_);
    }
    for (auto& [id, r] : answers) {
      auto it = conns_.find(id);
      if (it == conns_.end() || it->second->dead || it->second->state != Conn::State::Awaiting) continue;
      answer(*it->second, std::move(r), it->second->headOnly);
      advance(*it->second);
    }
  }

  // Queues the answer; advance() or flush() sends it.
  void answer(Conn& c, Response r, bool headOnly) {
    std::string_view body = r.content();
    std::string& h = c.outHead;
    h.clear();
    h += "HTTP/1.1 ";
    h += std::to_string(r.status);
    h += ' ';
    h += reasonPhrase(r.status);
    h += "\r\n";
    appendHeader(h, "Date", httpDate());
    appendHeader(h, "Content-Type", r.contentType);
    appendHeader(h, "Content-Length", std::to_string(body.size()));
    appendHeader(h, "Cache-Control", "no-store");
    appendHeader(h, "X-Content-Type-Options", "nosniff");
    for (const auto& [k, v] : r.headers) appendHeader(h, k, v);
    if (!c.keepAlive) appendHeader(h, "Connection", "close");
    else if (c.http10)
      appendHeader(h, "Connection", "keep-alive");
    h += "\r\n";
    c.outShared.reset();
    c.outBody.clear();
    if (!headOnly) {
      if (r.sharedBody) c.outShared = std::move(r.sharedBody);
      else
        c.outBody = std::move(r.body);
    }
    c.sent = 0;
    c.state = Conn::State::Writing;
    c.idleDeadline = clientNow() + server_.settings_.connectionTimeout;
  }

  // Sends what it can; true once the whole answer is sent (and the
  // connection moved on to its next state).
  bool flush(Conn& c) {
    std::string_view body = c.outShared ? std::string_view(*c.outShared) : std::string_view(c.outBody);
    size_t total = c.outHead.size() + body.size();
    // Read before sending: the client may act on the answer at once.
    const double t = clientNow();
    while (c.sent < total) {
      iovec iov[2];
      int count = 0;
      if (c.sent < c.outHead.size()) {
        iov[count++] = {c.outHead.data() + c.sent, c.outHead.size() - c.sent};
        if (!body.empty()) iov[count++] = {const_cast<char*>(body.data()), body.size()};
      } else {
        size_t off = c.sent - c.outHead.size();
        iov[count++] = {const_cast<char*>(body.data()) + off, body.size() - off};
      }
      msghdr msg{};
      msg.msg_iov = iov;
      msg.msg_iovlen = static_cast<size_t>(count);
      ssize_t n = sendmsg(c.fd, &msg, MSG_NOSIGNAL);
      if (n > 0) {
        c.sent += static_cast<size_t>(n);
        c.idleDeadline = t + server_.settings_.connectionTimeout;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closeConn(c);
        return false;
      }
    }
    c.outHead.clear();
    c.outShared.reset();
    c.outBody.clear();
    if (!c.keepAlive) {
      // A client that asked for the close and sent nothing more can have
      // nothing reset: closed at once, it is counted out before it connects
      // again. Any other lingers.
      bool clean = !c.moreInput && c.in.empty() && nothingUnread(c);
      if (c.noLinger || stopping_ || clean) closeConn(c);
      else
        linger(c);
      return false;
    }
    c.state = Conn::State::Reading;
    return true;
  }

  // Sends what the refusal's first try can and closes: for connections that
  // were not admitted or ran out of time, which get no more of our time.
  // What the client sent is read first, since closing with bytes unread
  // would reset the connection and could lose the refusal.
  void refuse(Conn& c, Response r) {
    c.keepAlive = false;
    c.noLinger = true;
    answer(c, std::move(r), false);
    flush(c);
    if (c.dead) return;
    discardInput(c);
    closeConn(c);
  }

  // True when no byte of the client's waits to be read.
  static bool nothingUnread(const Conn& c) {
    char byte;
    ssize_t n = recv(c.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }

  // Closes our side and reads until the client closes too (or the linger
  // time ends), so the last answer is not lost to a reset.
  void linger(Conn& c) {
    shutdown(c.fd, SHUT_WR);
    c.state = Conn::State::Lingering;
    c.lingerDeadline = now() + kLingerSeconds;
    discardInput(c);
  }

  void sweep(double t, double real) {
    const Settings& s = server_.settings_;
    for (auto& [id, cp] : conns_) {
      Conn& c = *cp;
      if (c.dead) continue;
      switch (c.state) {
        case Conn::State::Reading:
          // What has arrived is read first: a head that came whole while this
          // thread was busy is the server's delay, not the client's.
          if (c.headDeadline != 0 && t > c.headDeadline) advance(c);
          if (c.dead || c.state != Conn::State::Reading) break;
          if (c.headDeadline != 0 && t > c.headDeadline) {
            if (s.verbose) logLine("refused 408: request head took over %u s", s.headTimeout);
            refuse(c, refusal(408, "the request head took too long"));
          } else if (c.headDeadline == 0 && t > c.idleDeadline) {
            closeConn(c);  // a kept-alive connection left silent
          }
          break;
        case Conn::State::Writing:
          if (t > c.idleDeadline) closeConn(c);  // a client that reads nothing
          break;
        case Conn::State::Lingering:
          if (real > c.lingerDeadline) closeConn(c);
          break;
        case Conn::State::Awaiting: break;  // the writer thread answers
      }
    }
  }

  // The client sent something: its connection goes to the end of the line
  // of those to close when all are taken.
  void heard(Conn& c) { quiet_.splice(quiet_.end(), quiet_, c.quiet); }

  // The admitted connection that has sent nothing longest, but `spare`,
  // and not one waiting for or receiving its answer; null when none is.
  Conn* quietest(uint64_t spare) {
    int looked = 0;
    for (auto it = quiet_.begin(); it != quiet_.end() && looked < kShedScan; ++it, ++looked) {
      auto c = conns_.find(*it);
      if (*it == spare || c == conns_.end() || c->second->dead || !c->second->admitted) continue;
      Conn::State st = c->second->state;
      if (st == Conn::State::Awaiting || st == Conn::State::Writing) continue;
      return c->second.get();
    }
    return nullptr;
  }

  // Closes the connection that has sent nothing longest (for another worker).
  void shedQuietest() {
    if (Conn* c = quietest(0)) closeConn(*c);
  }

  void closeConn(Conn& c) {
    if (c.dead) return;
    c.dead = true;
    quiet_.erase(c.quiet);
    // Counted out before the client can see the close.
    if (c.admitted) server_.limits_->release(c.address);
    close(c.fd);  // also takes it out of the epoll set
    dead_.push_back(c.id);
  }

  void reap() {
    for (uint64_t id : dead_) conns_.erase(id);
    dead_.clear();
  }

  HttpServer& server_;
  const int listenFd_;
  int epoll_ = -1, wake_ = -1, spare_ = -1;
  std::thread thread_;
  std::thread::id threadId_;
  std::atomic<bool> stopping_{false};
  uint64_t nextId_ = kFirstConnection;
  std::unordered_map<uint64_t, std::unique_ptr<Conn>> conns_;
  std::list<uint64_t> quiet_;       // the open connections, longest silent first
  std::atomic<int> shedWanted_{0};  // asked by another worker that had none to close
  std::vector<uint64_t> dead_;
  // The answer Api gave before handle() returned.
  uint64_t handling_ = 0;
  std::optional<Response> immediate_;
  std::mutex inboxMu_;
  std::vector<std::pair<uint64_t, Response>> inbox_;
};

void HttpServer::askToShed(Worker* from) {
  if (workers_.size() < 2) return;
  size_t at = 0;
  while (at < workers_.size() && workers_[at].get() != from) ++at;
  workers_[(at + 1 + shedTurn_++ % (workers_.size() - 1)) % workers_.size()]->shedOne();
}

HttpServer::HttpServer(const Settings& settings, Api& api) : settings_(settings), api_(api) {
  headLimits_.maxHead = settings.connectionMemory;
  headLimits_.maxRequestLine = std::min<size_t>(8192, settings.connectionMemory);
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::start() {
  listenFd_ = listenSocket(settings_.host, settings_.port);
  port_ = boundPort(listenFd_);
  unsigned total = fitDescriptors(settings_.maxConnections, settings_.threads);
  limits_ = std::make_unique<ConnectionLimits>(total, settings_.maxConnectionsPerIp);
  try {
    for (unsigned i = 0; i < settings_.threads; ++i) workers_.push_back(std::make_unique<Worker>(*this, listenFd_));
  } catch (...) {
    workers_.clear();
    close(listenFd_);
    listenFd_ = -1;
    throw;
  }
  for (auto& w : workers_) w->start();
}

void HttpServer::stop() {
  if (listenFd_ < 0) return;
  for (auto& w : workers_) w->requestStop();
  for (auto& w : workers_) w->join();
  close(listenFd_);
  listenFd_ = -1;
}

}  // namespace quindle::server
