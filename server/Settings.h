// The server's settings, from its command line and its config file. Every
// limit has a default that suits one small server facing the internet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "server/Clock.h"
#include "server/Countries.h"
#include "server/SqliteStore.h"
#include "server/TrustedProxies.h"

namespace quindle::server {

// The longest ranking list a server shows (--top).
inline constexpr int kMaxTop = 10000;

struct Settings {
  std::string host = "127.0.0.1";  // an IPv4 or IPv6 address literal
  uint16_t port = 8765;            // 0 picks a free port
  std::string dbPath = "quindle-ranking.sqlite";
  // The players in a shared PostgreSQL (a postgresql:// URL) instead of the
  // SQLite file at dbPath, through this many connections.
  std::string store;
  unsigned storeConnections = 8;
  // The longest a call to PostgreSQL may take (its statement timeout, and the
  // server's wait for any answer); a write waits in line no longer either.
  unsigned storeTimeout = 5;
  // The ranks in a shared Redis (a redis:// URL) instead of memory; needs
  // the PostgreSQL store. With both, any number of servers answer as one.
  std::string ranks;
  bool rebuildRanks = false;  // only rebuild the ranks in Redis from the store, then exit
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
  // The most right answers a second a child gives: bounds the points of a
  // level and how fast a player's total may grow (ScoreRules); 0 accepts any score.
  unsigned answersPerSecond = 6;
  std::string logPath;                    // empty: standard error
  size_t logMaxBytes = 10 * 1024 * 1024;  // then the log file starts anew
  bool verbose = false;                   // also log refusals
  bool logAddresses = false;              // name the client's address in the log

  Clock clock;          // for the rate limit; a steady clock when empty
  UnixClock unixClock;  // for the store's time stamps and the score rules; the wall clock when empty
};

struct ParseOutcome {
  std::optional<Settings> settings;  // set when the server should run (or back up)
  std::string backupTo;              // set: copy the database there instead of serving
  std::string message;               // help text, version or error
  int exitCode = 0;
};

// The command line, over the settings of the file that --config names: an
// option given in both takes the command line's value.
ParseOutcome parseCommandLine(int argc, char** argv);
std::string usageText();
std::string versionText();
const char* versionNumber();  // "X.Y", the project's version

}  // namespace quindle::server
