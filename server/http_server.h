// HTTP in front of Api, on GNU libmicrohttpd: its own epoll threads, its
// connection limits, timeout and per-connection memory limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "api.h"
#include "settings.h"

struct MHD_Daemon;

namespace quindle::server {

class HttpServer {
 public:
  HttpServer(const Settings& settings, Api& api);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts serving; throws std::runtime_error with the reason.
  void start();
  // Stops accepting, finishes the requests being handled and closes every
  // connection. Idempotent.
  void stop();
  uint16_t port() const { return port_; }

  struct LogGate {
    bool verbose = false;
    std::atomic<bool> started{false};
  };

 private:
  const Settings& settings_;
  Api& api_;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t port_ = 0;
  LogGate gate_;
};

}  // namespace quindle::server
