// The whole server in one object: storage, country names, ranking, rate
// limit and HTTP. main() runs one; tests run one in-process on a free port.
#pragma once

#include <memory>

#include "api.h"
#include "countries.h"
#include "file_lock.h"
#include "http_server.h"
#include "ranking.h"
#include "rate_limiter.h"
#include "settings.h"
#include "sqlite_store.h"
#include "treap_rank_index.h"

namespace quindle::server {

class QuindleServer {
 public:
  explicit QuindleServer(Settings settings);
  ~QuindleServer();

  // Opens the database, rebuilds the index and starts serving; throws
  // std::runtime_error (or StoreError) naming what failed.
  void start();
  void stop();

  uint16_t port() const { return http_ ? http_->port() : 0; }
  size_t players() const { return ranking_ ? ranking_->playerCount() : 0; }
  unsigned openConnections() const { return http_ ? http_->openConnections() : 0; }
  const Settings& settings() const { return settings_; }

 private:
  Settings settings_;
  std::unique_ptr<FileLock> lock_;  // on the database file, held until the store is closed
  std::unique_ptr<Store> store_;
  std::unique_ptr<RankIndex> index_;
  std::unique_ptr<Countries> countries_;
  std::unique_ptr<Ranking> ranking_;
  std::unique_ptr<Limiter> registrations_, addressWrites_, idWrites_;
  std::unique_ptr<Api> api_;
  std::unique_ptr<HttpServer> http_;
};

}  // namespace quindle::server
