// The embedded storage: one SQLite file in WAL mode.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "server/Store.h"

namespace quindle::server {

enum class SyncMode { Full, Normal };

class SqliteStore final : public Store {
 public:
  // Opens or creates the database and its schema; throws StoreError.
  SqliteStore(const std::string& path, SyncMode sync);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::vector<bool> apply(const std::vector<StoreWrite>& writes) override;
  void forEachKey(const std::function<void(const StoredKey&)>& visit) override;
  std::vector<ListRow> topRows(int limit) override;
  int64_t maxSeq() override;
  std::optional<std::string> idForKey(const std::string& key) override;

 private:
  struct Statement;
  void exec(const char* sql);
  [[noreturn]] void fail(const char* what);
  Statement& prepared(std::unique_ptr<Statement>& slot, const char* sql);
  // One write inside the open transaction; false when its player is missing.
  bool write(const NewPlayer& p);
  bool write(const ProfileWrite& w);
  bool write(const ScoreWrite& w);
  bool write(const HealthProbe& p);

  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> insert_, profile_, score_, health_, keys_, top_, maxSeq_, putKey_, idForKey_;
};

// Copies the database at `from` to `to` with SQLite's online backup, safe
// while a server writes to it: the copy is one consistent snapshot, taken in
// one read transaction that the server's writes do not wait for. Writes it
// to a temporary file beside `to`, checks it (PRAGMA integrity_check),
// then renames it into place. Returns the number of players in the copy;
// throws StoreError.
int64_t backupDatabase(const std::string& from, const std::string& to);

}  // namespace quindle::server
