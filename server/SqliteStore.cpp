// SQLite storage. The schema and statements keep to SQL that PostgreSQL reads
// as well: plain types, "$n" parameters (SQLite binds "$1", "$2", ... by their
// order of first appearance, PostgreSQL by number, and each appears in order
// here), no SQLite-only clauses. Every value is a bound parameter.
#include "server/SqliteStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace quindle::server {
namespace {

constexpr int kSchemaVersion = 2;

constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS players ("
    " id TEXT NOT NULL PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " country TEXT,"
    " gender TEXT,"
    " age INTEGER,"
    " total_score BIGINT NOT NULL,"
    " level_reached INTEGER NOT NULL,"
    " score_seq BIGINT NOT NULL,"
    " created_at BIGINT NOT NULL,"
    " updated_at BIGINT NOT NULL,"
    " score_at BIGINT NOT NULL)",
    // The list's order; unique because the in-memory index needs unique keys.
    "CREATE UNIQUE INDEX IF NOT EXISTS players_by_rank ON players (total_score DESC, score_seq)",
    // One row, rewritten by health checks to prove that writes still reach the disk.
    "CREATE TABLE IF NOT EXISTS health (checked_at BIGINT NOT NULL)",
    "INSERT INTO health (checked_at) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM health)",
    // The id each app's registration key was given. A table of its own, so a server before it
    // reads the same file as it always has.
    "CREATE TABLE IF NOT EXISTS registration_keys (key TEXT NOT NULL PRIMARY KEY, id TEXT NOT NULL)",
};

}  // namespace

struct SqliteStore::Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

namespace {

// Resets a statement however the use of it ends, so no statement stays
// half-stepped and holds a read lock.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  sqlite3_stmt* operator*() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

void bindText(sqlite3_stmt* s, int i, std::string_view v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

void bindOptText(sqlite3_stmt* s, int i, const std::optional<std::string>& v) {
  if (v) bindText(s, i, *v);
  else
    sqlite3_bind_null(s, i);
}

std::optional<std::string> columnOptText(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i)));
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path, SyncMode sync) {
  int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open database " + path + ": " + msg);
  }
  sqlite3_extended_result_codes(db_, 1);
  // SQLite falls back to reading a file it may not write; a server that
  // could not store anything would refuse every write, so it does not start.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot write to database " + path);
  }
  sqlite3_busy_timeout(db_, 5000);
  try {
    exec("PRAGMA journal_mode=WAL");
    // FULL syncs the WAL on every commit, so an acknowledged write survives a
    // power loss too; NORMAL survives only a crash of the process.
    exec(sync == SyncMode::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    // IMMEDIATE: the schema is read and then written in one transaction, and a
    // deferred one could not take the write lock after another connection's
    // commit (SQLITE_BUSY at once, which no busy timeout waits out).
    exec("BEGIN IMMEDIATE");
    for (const char* sql : kSchema) exec(sql);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT max(version) FROM schema_version", -1, &s, nullptr) != SQLITE_OK)
      fail("schema");
    int version = 0;
    if (sqlite3_step(s) == SQLITE_ROW) version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    if (version > kSchemaVersion)
      throw StoreError("database " + path + " has a newer schema (version " + std::to_string(version) + ")");
    if (version == 1) {
      // When each score was reached, for the score rules; the last change
      // of the row is the nearest a first version kept.
      exec("ALTER TABLE players ADD COLUMN score_at BIGINT NOT NULL DEFAULT 0");
      exec("UPDATE players SET score_at = updated_at");
      exec("UPDATE schema_version SET version = 2");
    }
    if (version == 0) exec("INSERT INTO schema_version (version) VALUES (2)");
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteStore::~SqliteStore() {
  insert_.reset();
  health_.reset();
  profile_.reset();
  score_.reset();
  keys_.reset();
  putKey_.reset();
  idForKey_.reset();
  top_.reset();
  maxSeq_.reset();
  // The last connection to close checkpoints the WAL into the main file.
  sqlite3_close(db_);
}

void SqliteStore::fail(const char* what) { throw StoreError(std::string(what) + ": " + sqlite3_errmsg(db_)); }

void SqliteStore::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw StoreError(std::string(sql) + ": " + msg);
  }
}

SqliteStore::Statement& SqliteStore::prepared(std::unique_ptr<Statement>& slot, const char* sql) {
  if (!slot) {
    auto st = std::make_unique<Statement>();
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st->stmt, nullptr) != SQLITE_OK) fail("prepare");
    slot = std::move(st);
  }
  return *slot;
}

bool SqliteStore::write(const NewPlayer& p) {
  auto& st = prepared(insert_,
                      "INSERT INTO players (id, name, country, gender, age, total_score, level_reached,"
                      " score_seq, created_at, updated_at, score_at)"
                      " VALUES ($1, $2, $3, NULL, NULL, 0, 0, $4, $5, $5, $5)");
  Use u(st.stmt);
  bindText(*u, 1, p.id);
  bindText(*u, 2, p.name);
  bindOptText(*u, 3, p.country);
  sqlite3_bind_int64(*u, 4, p.seq);
  sqlite3_bind_int64(*u, 5, p.now);
  if (sqlite3_step(*u) != SQLITE_DONE) fail("insert player");
  if (!p.key) return true;
  auto& kst = prepared(putKey_,
                       "INSERT INTO registration_keys (key, id) VALUES ($1, $2)"
                       " ON CONFLICT (key) DO UPDATE SET id = excluded.id");
  Use k(kst.stmt);
  bindText(*k, 1, *p.key);
  bindText(*k, 2, p.id);
  if (sqlite3_step(*k) != SQLITE_DONE) fail("insert registration key");
  return true;
}

std::optional<std::string> SqliteStore::idForKey(const std::string& key) {
  auto& st = prepared(idForKey_, "SELECT k.id FROM registration_keys k JOIN players p ON p.id = k.id WHERE k.key = $1");
  Use u(st.stmt);
  bindText(*u, 1, key);
  int rc = sqlite3_step(*u);
  if (rc == SQLITE_ROW) return columnOptText(*u, 0);
  if (rc != SQLITE_DONE) fail("read registration key");
  return std::nullopt;
}

bool SqliteStore::write(const ProfileWrite& w) {
  auto& st = prepared(profile_,
                      "UPDATE players SET name = $1, country = $2, gender = $3, age = $4, updated_at = $5"
                      " WHERE id = $6");
  Use u(st.stmt);
  bindText(*u, 1, w.profile.name);
  bindOptText(*u, 2, w.profile.country);
  bindText(*u, 3, w.profile.gender);
  if (w.profile.age) sqlite3_bind_int(*u, 4, *w.profile.age);
  else
    sqlite3_bind_null(*u, 4);
  sqlite3_bind_int64(*u, 5, w.now);
  bindText(*u, 6, w.id);
  if (sqlite3_step(*u) != SQLITE_DONE) fail("update profile");
  return sqlite3_changes(db_) > 0;
}

bool SqliteStore::write(const ScoreWrite& w) {
  auto& st = prepared(score_,
                      "UPDATE players SET total_score = $1, level_reached = $2, score_seq = $3, updated_at = $4,"
                      " score_at = $5 WHERE id = $6");
  Use u(st.stmt);
  sqlite3_bind_int64(*u, 1, w.update.score);
  sqlite3_bind_int(*u, 2, w.update.level);
  sqlite3_bind_int64(*u, 3, w.update.seq);
  sqlite3_bind_int64(*u, 4, w.now);
  sqlite3_bind_int64(*u, 5, w.update.at);
  bindText(*u, 6, w.id);
  if (sqlite3_step(*u) != SQLITE_DONE) fail("update score");
  return sqlite3_changes(db_) > 0;
}

bool SqliteStore::write(const HealthProbe& p) {
  auto& st = prepared(health_, "UPDATE health SET checked_at = $1");
  Use u(st.stmt);
  sqlite3_bind_int64(*u, 1, p.now);
  if (sqlite3_step(*u) != SQLITE_DONE) fail("health check");
  return true;
}

std::vector<bool> SqliteStore::apply(const std::vector<StoreWrite>& writes) {
  std::vector<bool> found;
  found.reserve(writes.size());
  exec("BEGIN IMMEDIATE");
  try {
    for (const auto& w : writes) found.push_back(std::visit([this](const auto& x) { return write(x); }, w));
    // With synchronous=FULL the commit syncs the WAL once for the whole batch.
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return found;
}

void SqliteStore::forEachKey(const std::function<void(const StoredKey&)>& visit) {
  auto& st = prepared(keys_, "SELECT id, total_score, score_seq, score_at FROM players");
  Use u(st.stmt);
  StoredKey key;
  int rc;
  while ((rc = sqlite3_step(*u)) == SQLITE_ROW) {
    key.id.assign(reinterpret_cast<const char*>(sqlite3_column_text(*u, 0)),
                  static_cast<size_t>(sqlite3_column_bytes(*u, 0)));
    key.score = sqlite3_column_int64(*u, 1);
    key.seq = sqlite3_column_int64(*u, 2);
    key.scoreAt = sqlite3_column_int64(*u, 3);
    visit(key);
  }
  if (rc != SQLITE_DONE) fail("read players");
}

std::vector<ListRow> SqliteStore::topRows(int limit) {
  auto& st = prepared(top_,
                      "SELECT name, country, gender, age, total_score FROM players"
                      " ORDER BY total_score DESC, score_seq LIMIT $1");
  Use u(st.stmt);
  sqlite3_bind_int(*u, 1, limit);
  std::vector<ListRow> rows;
  int rc;
  while ((rc = sqlite3_step(*u)) == SQLITE_ROW) {
    ListRow row;
    row.name = columnOptText(*u, 0).value_or("");
    row.country = columnOptText(*u, 1);
    row.gender = columnOptText(*u, 2);
    if (sqlite3_column_type(*u, 3) != SQLITE_NULL) row.age = sqlite3_column_int(*u, 3);
    row.score = sqlite3_column_int64(*u, 4);
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) fail("read ranking");
  return rows;
}

int64_t SqliteStore::maxSeq() {
  auto& st = prepared(maxSeq_, "SELECT max(score_seq) FROM players");
  Use u(st.stmt);
  if (sqlite3_step(*u) != SQLITE_ROW) fail("read sequence");
  return sqlite3_column_type(*u, 0) == SQLITE_NULL ? 0 : sqlite3_column_int64(*u, 0);
}

namespace {

// A connection that closes itself.
struct Db {
  sqlite3* db = nullptr;
  ~Db() { sqlite3_close(db); }
  [[noreturn]] void fail(const std::string& what) const {
    throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
  }
};

void syncPath(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

int64_t backupDatabase(const std::string& from, const std::string& to) {
  Db src, dest;
  if (sqlite3_open_v2(from.c_str(), &src.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    src.fail("cannot open database " + from);
  sqlite3_busy_timeout(src.db, 5000);
  // A file that is no database would give an empty copy: read it first.
  if (sqlite3_exec(src.db, "SELECT count(*) FROM players", nullptr, nullptr, nullptr) != SQLITE_OK)
    src.fail("cannot read database " + from);

  std::string tmp = to + ".partial";
  std::remove(tmp.c_str());
  if (sqlite3_open_v2(tmp.c_str(), &dest.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    dest.fail("cannot create " + tmp);
  sqlite3_backup* b = sqlite3_backup_init(dest.db, "main", src.db, "main");
  if (!b) dest.fail("cannot back up to " + tmp);
  // All pages in one step: one read transaction, so one snapshot. A step
  // that finds the source busy for a moment is tried again.
  int rc;
  for (int tries = 0; (rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED; ++tries) {
    if (tries == 50) break;
    sqlite3_sleep(100);
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    std::remove(tmp.c_str());
    dest.fail("backup of " + from + " failed");
  }

  sqlite3_stmt* st = nullptr;
  std::string verdict;
  if (sqlite3_prepare_v2(dest.db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  int64_t players = -1;
  if (sqlite3_prepare_v2(dest.db, "SELECT count(*) FROM players", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    players = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  // Closed, the copy is one file (its journal, if any, is gone).
  sqlite3_close(dest.db);
  dest.db = nullptr;
  if (verdict != "ok" || players < 0) {
    std::remove(tmp.c_str());
    throw StoreError("the copy of " + from + " failed its check: " + (verdict.empty() ? "unreadable" : verdict));
  }
  syncPath(tmp, O_RDONLY);
  if (std::rename(tmp.c_str(), to.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw StoreError("cannot rename the copy to " + to);
  }
  std::string folder = to.find('/') == std::string::npos ? "." : to.substr(0, to.rfind('/') + 1);
  syncPath(folder, O_RDONLY | O_DIRECTORY);
  return players;
}

}  // namespace quindle::server
