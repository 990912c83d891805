// quindle-server: runs until SIGTERM or SIGINT, then stops cleanly.
#include <signal.h>

#include <cstdio>
#include <exception>

#include "log.h"
#include "quindle_server.h"

using namespace quindle::server;

int main(int argc, char** argv) {
  ParseOutcome parsed = parseCommandLine(argc, argv);
  if (!parsed.settings) {
    std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
    return parsed.exitCode;
  }

  // Blocked before any thread starts, so every thread inherits the mask and
  // the signals reach only the sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  QuindleServer server(*parsed.settings);
  try {
    server.start();
  } catch (const std::exception& e) {
    logLine("cannot start: %s", e.what());
    return 1;
  }
  const Settings& s = server.settings();
  bool v6 = s.host.find(':') != std::string::npos;
  logLine("listening on %s%s%s:%u, %zu players in %s", v6 ? "[" : "", s.host.c_str(), v6 ? "]" : "",
          static_cast<unsigned>(server.port()), server.players(), s.dbPath.c_str());

  int sig = 0;
  sigwait(&stopSignals, &sig);
  logLine("stopping on %s", sig == SIGTERM ? "SIGTERM" : "SIGINT");
  server.stop();
  logLine("stopped");
  return 0;
}
