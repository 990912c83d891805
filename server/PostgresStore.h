// The shared storage: one PostgreSQL database that any number of servers use
// at once, through a pool of connections. The server creates the schema and
// brings an older one up to date at start. Thread-safe: each call takes a
// connection of its own from the pool.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "server/PgPool.h"
#include "server/RankIndex.h"
#include "server/Store.h"

namespace quindle::server {

// What one write of a batch did.
struct AppliedWrite {
  bool found = false;   // false: no player has the write's id
  RankKey key;          // a registration's or score write's key after it
  std::string refused;  // set: a score write the check refused, which changed nothing
};

// Judges a score write against the player's stored total and when it was
// reached: why it is refused, or nothing.
using ScoreCheck = std::function<std::optional<std::string>(int64_t total, int64_t totalAt, const ScoreWrite& write)>;

class PostgresStore final : public Store {
 public:
  // Connects `poolSize` connections to `url` and creates or migrates the
  // schema; throws StoreError naming what failed (never the password).
  // `timeout`: the longest any call may take (PgPool).
  PostgresStore(const std::string& url, size_t poolSize, std::chrono::milliseconds timeout = kDefaultStoreTimeout);

  std::vector<bool> apply(const std::vector<StoreWrite>& writes) override;
  void forEachKey(const std::function<void(const StoredKey&)>& visit) override;
  std::vector<ListRow> topRows(int limit) override;
  int64_t maxSeq() override;
  std::optional<std::string> idForKey(const std::string& key) override;

  // For servers that share the database. As apply(), but the sequence
  // numbers of registrations and changed scores come from the database, in
  // the order of the writes, so that every server numbers from one count
  // (the ones in `writes` are ignored). Rows are written in the order of
  // their ids, so batches of two servers never wait for each other in a
  // circle.
  // A score write that `check` refuses is left out.
  std::vector<AppliedWrite> applyShared(const std::vector<StoreWrite>& writes, const ScoreCheck& check = {});
  std::optional<StoredKey> key(std::string_view id);
  // The rows of the players named (ids of any other form are skipped).
  std::vector<std::pair<std::string, ListRow>> rows(const std::vector<std::string>& ids);
  // Takes back registrations that were never answered.
  void removePlayers(const std::vector<std::string>& ids);

  PgPool& pool() { return pool_; }

 private:
  void migrate();
  PgPool pool_;
};

// The version of the schema this build writes.
extern const int kPostgresSchemaVersion;

}  // namespace quindle::server
