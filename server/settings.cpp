// Command line of quindle-server.
#include "settings.h"

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <map>

#include "query.h"

namespace quindle::server {
namespace {

bool parseListen(const std::string& v, Settings& s) {
  std::string host, port;
  if (!v.empty() && v[0] == '[') {
    auto close = v.find("]:");
    if (close == std::string::npos) return false;
    host = v.substr(1, close - 1);
    port = v.substr(close + 2);
  } else {
    auto colon = v.rfind(':');
    if (colon == std::string::npos) return false;
    host = v.substr(0, colon);
    port = v.substr(colon + 1);
  }
  unsigned char buf[sizeof(in6_addr)];
  if (inet_pton(AF_INET, host.c_str(), buf) != 1 && inet_pton(AF_INET6, host.c_str(), buf) != 1) return false;
  auto p = parseBoundedInt(port, 0, 65535);
  if (!p) return false;
  s.host = host;
  s.port = static_cast<uint16_t>(*p);
  return true;
}

template <typename T>
std::function<bool(const std::string&, Settings&)> number(T Settings::*field, int64_t lo, int64_t hi) {
  return [=](const std::string& v, Settings& s) {
    auto n = parseBoundedInt(v, lo, hi);
    if (!n) return false;
    s.*field = static_cast<T>(*n);
    return true;
  };
}

}  // namespace

std::string usageText() {
  return "Usage: quindle-server [OPTION]...\n"
         "The ranking server of Quindle: registers players, keeps their scores and\n"
         "answers their ranks and the ranking list over HTTP.\n"
         "\n"
         "  --listen ADDR:PORT        address to serve on (default 127.0.0.1:8765;\n"
         "                            IPv6 as [::1]:8765; port 0 picks a free one)\n"
         "  --db PATH                 SQLite database, created when missing\n"
         "                            (default quindle-ranking.sqlite)\n"
         "  --top N                   rows in the ranking list (default 100)\n"
         "  --base-path PATH          path of the app's base address (default /)\n"
         "  --iso-codes PATH          ISO 3166-1 country names\n"
         "                            (default /usr/share/iso-codes/json/iso_3166-1.json)\n"
         "  --sync full|normal        fsync every commit (full, default), or only\n"
         "                            survive a crash of the process (normal)\n"
         "  --threads N               HTTP worker threads (default 4)\n"
         "  --max-connections N       open connections in all (default 2048); a quarter of\n"
         "                            them is kept for addresses that hold none\n"
         "  --max-connections-per-ip N  open connections per client address (default 32)\n"
         "  --timeout SECONDS         close a connection silent this long (default 10)\n"
         "  --head-timeout SECONDS    time a client has for the whole head of a request,\n"
         "                            however it trickles (default 5)\n"
         "  --connection-memory BYTES  the largest request head (default 16384)\n"
         "  --trusted-proxy LIST      reverse proxies whose X-Forwarded-For names the\n"
         "                            client: addresses or networks, comma-separated\n"
         "                            (e.g. 127.0.0.1,10.0.0.0/8; default none)\n"
         "  --register-burst N        registrations one address may make at once (default 5)\n"
         "  --register-per-minute N   how fast that allowance refills (default 6)\n"
         "  --address-write-burst N   score and profile writes one address may make\n"
         "                            at once (default 300)\n"
         "  --address-writes-per-minute N  how fast that allowance refills (default 600)\n"
         "  --write-burst N           score and profile writes for one player at once\n"
         "                            (default 20)\n"
         "  --writes-per-minute N     how fast that allowance refills (default 20)\n"
         "  --log-addresses           name the client's address in the log\n"
         "  --verbose                 also log refused requests\n"
         "  --help                    show this text\n"
         "\n"
         "SIGTERM or SIGINT stops the server; every answered write is already on disk.\n";
}

ParseOutcome parseCommandLine(int argc, char** argv) {
  using Setter = std::function<bool(const std::string&, Settings&)>;
  const std::map<std::string, Setter> options = {
      {"--listen", parseListen},
      {"--db",
       [](const std::string& v, Settings& s) {
         s.dbPath = v;
         return !v.empty();
       }},
      {"--top", number(&Settings::top, 1, 10000)},
      {"--base-path",
       [](const std::string& v, Settings& s) {
         s.basePath = v;
         return !v.empty() && v.front() == '/' && v.back() == '/';
       }},
      {"--iso-codes",
       [](const std::string& v, Settings& s) {
         s.isoCodesPath = v;
         return !v.empty();
       }},
      {"--sync",
       [](const std::string& v, Settings& s) {
         if (v == "full") s.sync = SyncMode::Full;
         else if (v == "normal")
           s.sync = SyncMode::Normal;
         else
           return false;
         return true;
       }},
      {"--threads", number(&Settings::threads, 1, 256)},
      {"--max-connections", number(&Settings::maxConnections, 1, 1000000)},
      {"--max-connections-per-ip", number(&Settings::maxConnectionsPerIp, 1, 1000000)},
      {"--timeout", number(&Settings::connectionTimeout, 1, 3600)},
      {"--head-timeout", number(&Settings::headTimeout, 1, 3600)},
      {"--connection-memory", number(&Settings::connectionMemory, 4096, 16 * 1024 * 1024)},
      {"--trusted-proxy",
       [](const std::string& v, Settings& s) {
         auto proxies = TrustedProxies::parse(v);
         if (!proxies) return false;
         s.trustedProxies = std::move(*proxies);
         return true;
       }},
      {"--register-burst", number(&Settings::registerBurst, 1, 1000000)},
      {"--register-per-minute", number(&Settings::registerPerMinute, 0, 1000000)},
      {"--address-write-burst", number(&Settings::addressWriteBurst, 1, 1000000)},
      {"--address-writes-per-minute", number(&Settings::addressWritesPerMinute, 0, 1000000)},
      {"--write-burst", number(&Settings::writeBurst, 1, 1000000)},
      {"--writes-per-minute", number(&Settings::writesPerMinute, 0, 1000000)},
  };
  ParseOutcome out;
  Settings s;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      out.message = usageText();
      return out;
    }
    if (arg == "--verbose") {
      s.verbose = true;
      continue;
    }
    if (arg == "--log-addresses") {
      s.logAddresses = true;
      continue;
    }
    std::string value;
    bool inlineValue = false;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    auto it = options.find(arg);
    if (it == options.end()) {
      out.message = "quindle-server: unknown option " + arg + "\nTry 'quindle-server --help'.\n";
      out.exitCode = 2;
      return out;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        out.message = "quindle-server: " + arg + " needs a value\n";
        out.exitCode = 2;
        return out;
      }
      value = argv[++i];
    }
    if (!it->second(value, s)) {
      out.message = "quindle-server: bad value for " + arg + ": " + value + "\n";
      out.exitCode = 2;
      return out;
    }
  }
  out.settings = std::move(s);
  return out;
}

}  // namespace quindle::server
