// The whole server in one object: storage, country names, ranking, rate
// limits and HTTP. main() runs one; tests run one in-process on a free port.
// The settings choose the embedded parts (SQLite or one server's PostgreSQL,
// ranks and limits in memory) or the shared ones (PostgreSQL and Redis).
#pragma once

#include <memory>
#include <string>

#include "server/Api.h"
#include "server/Countries.h"
#include "server/FileLock.h"
#include "server/HttpServer.h"
#include "server/RankIndex.h"
#include "server/RankingService.h"
#include "server/RateLimiter.h"
#include "server/RedisPool.h"
#include "server/RedisRanks.h"
#include "server/ScoreRules.h"
#include "server/Settings.h"
#include "server/Store.h"

namespace quindle::server {

class SharedRanking;

class QuindleServer {
 public:
  explicit QuindleServer(Settings settings);
  ~QuindleServer();

  // Opens the store, rebuilds the ranks and starts serving; throws
  // std::runtime_error (or StoreError) naming what failed.
  void start();
  void stop();

  uint16_t port() const { return http_ ? http_->port() : 0; }
  // 0 when the ranks cannot be read.
  size_t players() const;
  unsigned openConnections() const { return http_ ? http_->openConnections() : 0; }
  const Settings& settings() const { return settings_; }
  // Where the players and the ranks are, without passwords.
  std::string storeName() const;

  // Rebuilds the shared ranks from the store while the server runs (SIGHUP);
  // false when the ranks are in memory, which a rebuild would not change.
  bool rebuildRanks();
  // For tests: the shared ranking, or null for the embedded one.
  SharedRanking* shared() const { return shared_; }

  // --rebuild-ranks: rebuilds the shared ranks without serving; returns the
  // number of players. Throws StoreError.
  static size_t rebuildRanksOnce(const Settings& settings);

 private:
  Settings settings_;
  std::unique_ptr<FileLock> lock_;  // on the database file, held until the store is closed
  bool virtualClock_;               // the settings came with a clock of their own (tests)
  std::unique_ptr<Store> store_;
  std::unique_ptr<RankIndex> index_;
  std::unique_ptr<RedisPool> redis_;
  std::unique_ptr<RedisRanks> ranks_;
  std::unique_ptr<Countries> countries_;
  std::unique_ptr<ScoreRules> rules_;
  std::unique_ptr<RankingService> ranking_;
  SharedRanking* shared_ = nullptr;
  std::unique_ptr<Limiter> registrations_, addressWrites_, idWrites_;
  std::unique_ptr<Api> api_;
  std::unique_ptr<HttpServer> http_;
};

}  // namespace quindle::server
