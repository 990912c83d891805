// quindle-server: runs until SIGTERM or SIGINT, then stops cleanly; SIGHUP
// has a server on shared ranks rebuild them from the store. With --backup it
// copies the database and exits, with --rebuild-ranks it rebuilds the ranks
// and exits.
#include <signal.h>

#include <cstdio>
#include <exception>

#include "server/Log.h"
#include "server/QuindleServer.h"

using namespace quindle::server;

namespace {

int backup(const Settings& s, const std::string& to) {
  try {
    int64_t players = backupDatabase(s.dbPath, to);
    std::printf("quindle-server: copied %s to %s: %lld players, integrity ok\n", s.dbPath.c_str(), to.c_str(),
                static_cast<long long>(players));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quindle-server: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ParseOutcome parsed = parseCommandLine(argc, argv);
  if (!parsed.settings) {
    std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
    return parsed.exitCode;
  }
  if (!parsed.backupTo.empty()) return backup(*parsed.settings, parsed.backupTo);
  if (parsed.settings->rebuildRanks) {
    try {
      size_t n = QuindleServer::rebuildRanksOnce(*parsed.settings);
      logLine("ranks rebuilt from the store: %zu players", n);
      return 0;
    } catch (const std::exception& e) {
      logLine("cannot rebuild the ranks: %s", e.what());
      return 1;
    }
  }

  // Blocked before any thread starts, so every thread inherits the mask and
  // the signals reach only the sigwait below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const Settings& s = *parsed.settings;
  if (!openLog(s.logPath, s.logMaxBytes)) {
    std::fprintf(stderr, "quindle-server: cannot write the log file %s\n", s.logPath.c_str());
    return 1;
  }
  QuindleServer server(s);
  try {
    server.start();
  } catch (const std::exception& e) {
    logLine("cannot start: %s", e.what());
    // Also where whoever started it looks first.
    if (!s.logPath.empty()) std::fprintf(stderr, "quindle-server: cannot start: %s\n", e.what());
    return 1;
  }
  bool v6 = s.host.find(':') != std::string::npos;
  logLine("version %s listening on %s%s%s:%u, %zu players in %s", versionNumber(), v6 ? "[" : "", s.host.c_str(),
          v6 ? "]" : "", static_cast<unsigned>(server.port()), server.players(), server.storeName().c_str());

  int sig = 0;
  for (;;) {
    sigwait(&signals, &sig);
    if (sig != SIGHUP) break;
    if (server.rebuildRanks()) logLine("rebuilding the ranks from the store on SIGHUP");
  }
  logLine("stopping on %s", sig == SIGTERM ? "SIGTERM" : "SIGINT");
  server.stop();
  logLine("stopped");
  closeLog();
  return 0;
}
