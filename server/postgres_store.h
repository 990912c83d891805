// The shared storage: one PostgreSQL database that any number of servers use
// at once, through a pool of connections. The server creates the schema and
// brings an older one up to date at start.
#pragma once

#include <memory>
#include <string>

#include "pg_pool.h"
#include "store.h"

namespace quindle::server {

class PostgresStore final : public Store {
 public:
  // Connects `poolSize` connections to `url` and creates or migrates the
  // schema; throws StoreError naming what failed (never the password).
  PostgresStore(const std::string& url, size_t poolSize);

  void addPlayers(const std::vector<NewPlayer>& players) override;
  bool updateProfile(std::string_view id, const Profile& profile, int64_t now) override;
  bool updateScore(std::string_view id, const ScoreUpdate& update, int64_t now) override;
  void forEachKey(const std::function<void(const StoredKey&)>& visit) override;
  std::vector<ListRow> topRows(int limit) override;
  int64_t maxSeq() override;

  PgPool& pool() { return pool_; }

 private:
  void migrate();
  PgPool pool_;
};

// The version of the schema this build writes.
extern const int kPostgresSchemaVersion;

}  // namespace quindle::server
