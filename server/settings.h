// The server's settings and their command line. Every limit has a default
// that suits one small server facing the internet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "clock.h"
#include "countries.h"
#include "sqlite_store.h"
#include "trusted_proxies.h"

namespace quindle::server {

struct Settings {
  std::string host = "127.0.0.1";  // an IPv4 or IPv6 address literal
  uint16_t port = 8765;            // 0 picks a free port
  std::string dbPath = "quindle-ranking.sqlite";
  int top = 100;
  std::string isoCodesPath = kDefaultIsoCodesPath;
  std::string basePath = "/";  // the app's base address path, ending in "/"
  SyncMode sync = SyncMode::Full;

  unsigned threads = 4;
  unsigned maxConnections = 2048;
  unsigned maxConnectionsPerIp = 32;
  unsigned connectionTimeout = 10;      // seconds without traffic
  unsigned headTimeout = 5;             // seconds for a whole request head
  size_t connectionMemory = 16 * 1024;  // bytes of a request head
  TrustedProxies trustedProxies;        // whose X-Forwarded-For is believed
  double registerBurst = 5;             // registrations at once, per address
  double registerPerMinute = 6;         // refill of that allowance
  // Score and profile writes. Per address they allow for a classroom behind
  // one address; per player, for far more games than anyone plays.
  double addressWriteBurst = 300;
  double addressWritesPerMinute = 600;
  double writeBurst = 20;
  double writesPerMinute = 20;
  bool verbose = false;       // also log refusals
  bool logAddresses = false;  // name the client's address in the log

  Clock clock;  // for the rate limits and request deadlines; a steady clock when empty
};

struct ParseOutcome {
  std::optional<Settings> settings;  // set when the server should run
  std::string message;               // help text or error
  int exitCode = 0;
};

ParseOutcome parseCommandLine(int argc, char** argv);
std::string usageText();

}  // namespace quindle::server
