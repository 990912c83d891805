// The built quindle-server as a child process, its stdout and stderr on one
// pipe: for what only the real program shows (start-up, signals, its lock,
// its command line and config file, its backup command).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quindle::server::testing {

class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Reads output until `marker` shows up, the program ends, or 20 s pass.
    bool waitFor(const std::string& marker);
    // The port from its "listening on 127.0.0.1:" line; 0 when none came.
    uint16_t port();
    // Sends `sig` (none for 0), waits for the end and reads the rest of the
    // output. The exit status, or -1 for death by a signal.
    int stop(int sig);
    int wait() { return stop(0); }
    const std::string& output() const { return text_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

}  // namespace quindle::server::testing
