// HTTP/1.1 in front of Api, on epoll: a few worker threads, each serving its
// own connections. Every request head has a deadline for the whole of it,
// beside the timeout for silence, so a client that sends a byte now and then
// is dropped all the same; connections are counted in all and per address
// (ConnectionLimits.h). A write is answered later, from the writer thread:
// the worker sends that answer when it comes and handles nothing more of the
// connection meanwhile, so answers keep the order of their requests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "server/Api.h"
#include "server/ConnectionLimits.h"
#include "server/RequestHead.h"
#include "server/Settings.h"

namespace quindle::server {

class HttpServer {
 public:
  HttpServer(const Settings& settings, Api& api);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts serving; throws std::runtime_error with the reason.
  void start();
  // Stops accepting, gives the requests in progress a few seconds to be
  // answered (a write's answer needs the writer thread still running), then
  // closes every connection. Idempotent.
  void stop();
  uint16_t port() const { return port_; }
  unsigned openConnections() const { return limits_ ? limits_->open() : 0; }

  class Worker;

 private:
  friend class Worker;
  // A worker that is full and has no connection to close asks another.
  void askToShed(Worker* from);

  const Settings& settings_;
  Api& api_;
  HeadLimits headLimits_;
  std::unique_ptr<ConnectionLimits> limits_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<unsigned> shedTurn_{0};
};

}  // namespace quindle::server
