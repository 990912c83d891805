// The embedded storage: one SQLite file in WAL mode.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "store.h"

namespace quindle::server {

enum class SyncMode { Full, Normal };

class SqliteStore final : public Store {
 public:
  // Opens or creates the database and its schema; throws StoreError.
  SqliteStore(const std::string& path, SyncMode sync);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  void addPlayers(const std::vector<NewPlayer>& players) override;
  bool updateProfile(std::string_view id, const Profile& profile, int64_t now) override;
  bool updateScore(std::string_view id, const ScoreUpdate& update, int64_t now) override;
  void forEachKey(const std::function<void(const StoredKey&)>& visit) override;
  std::vector<ListRow> topRows(int limit) override;
  int64_t maxSeq() override;

 private:
  struct Statement;
  void exec(const char* sql);
  [[noreturn]] void fail(const char* what);
  Statement& prepared(std::unique_ptr<Statement>& slot, const char* sql);

  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> insert_, profile_, score_, keys_, top_, maxSeq_;
};

}  // namespace quindle::server
