// PostgreSQL storage. Every value travels as a bound parameter of a prepared
// statement. The schema is a list of numbered steps; a database records the
// last one applied, and a server applies the missing ones in one transaction
// under an advisory lock, so servers starting together migrate once.
#include "postgres_store.h"

namespace quindle::server {
namespace {

struct Migration {
  int version;
  std::vector<const char*> statements;
};

const Migration kMigrations[] = {
    {1,
     {
         "CREATE TABLE players ("
         " id TEXT NOT NULL PRIMARY KEY,"
         " name TEXT NOT NULL,"
         " country TEXT,"
         " gender TEXT,"
         " age INTEGER,"
         " total_score BIGINT NOT NULL,"
         " level_reached INTEGER NOT NULL,"
         " score_seq BIGINT NOT NULL,"
         " created_at BIGINT NOT NULL,"
         " updated_at BIGINT NOT NULL)",
         // The list's order, unique because ranks are keyed by it.
         "CREATE UNIQUE INDEX players_by_rank ON players (total_score DESC, score_seq)",
         // When a score was reached, for servers that share the database.
         "CREATE SEQUENCE players_score_seq OWNED BY players.score_seq",
     }},
};

// Any fixed number: servers of this schema take the same lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7412903518830112)";

const PgStatement kInsert{"insert_player",
                          "INSERT INTO players (id, name, country, gender, age, total_score, level_reached,"
                          " score_seq, created_at, updated_at)"
                          " VALUES ($1, $2, $3, NULL, NULL, 0, 0, $4, $5, $5)"};
const PgStatement kProfile{"update_profile",
                           "UPDATE players SET name = $1, country = $2, gender = $3, age = $4, updated_at = $5"
                           " WHERE id = $6"};
const PgStatement kScore{"update_score",
                         "UPDATE players SET total_score = $1, level_reached = $2, score_seq = $3, updated_at = $4"
                         " WHERE id = $5"};
const PgStatement kTop{"top_rows",
                       "SELECT name, country, gender, age, total_score FROM players"
                       " ORDER BY total_score DESC, score_seq LIMIT $1"};
const PgStatement kMaxSeq{"max_seq", "SELECT coalesce(max(score_seq), 0) FROM players"};

std::string num(int64_t v) { return std::to_string(v); }

}  // namespace

const int kPostgresSchemaVersion = kMigrations[std::size(kMigrations) - 1].version;

PostgresStore::PostgresStore(const std::string& url, size_t poolSize) : pool_(url, poolSize) { migrate(); }

void PostgresStore::migrate() {
  auto c = pool_.lease();
  c.exec("BEGIN");
  c.exec(kMigrationLock);
  c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  PgResult r = c.exec("SELECT coalesce(max(version), 0) FROM schema_version");
  int64_t version = r.integer(0, 0);
  if (version > kPostgresSchemaVersion)
    throw StoreError("database " + pool_.name() + " has a newer schema (version " + num(version) +
                     ") than this server (" + num(kPostgresSchemaVersion) + ")");
  for (const Migration& m : kMigrations) {
    if (m.version <= version) continue;
    for (const char* sql : m.statements) c.exec(sql);
  }
  if (version < kPostgresSchemaVersion) {
    c.exec("DELETE FROM schema_version");
    c.run({"set_version", "INSERT INTO schema_version (version) VALUES ($1)"}, {num(kPostgresSchemaVersion)});
  }
  c.exec("COMMIT");
}

void PostgresStore::addPlayers(const std::vector<NewPlayer>& players) {
  auto c = pool_.lease();
  c.exec("BEGIN");
  for (const auto& p : players) c.run(kInsert, {p.id, p.name, p.country, num(p.seq), num(p.now)});
  c.exec("COMMIT");
}

bool PostgresStore::updateProfile(std::string_view id, const Profile& profile, int64_t now) {
  auto c = pool_.lease();
  PgParam age = profile.age ? PgParam(num(*profile.age)) : std::nullopt;
  return c.run(kProfile, {profile.name, profile.country, profile.gender, age, num(now), std::string(id)}).affected() >
         0;
}

bool PostgresStore::updateScore(std::string_view id, const ScoreUpdate& update, int64_t now) {
  auto c = pool_.lease();
  return c.run(kScore, {num(update.score), num(update.level), num(update.seq), num(now), std::string(id)}).affected() >
         0;
}

void PostgresStore::forEachKey(const std::function<void(const StoredKey&)>& visit) {
  auto c = pool_.lease();
  // One snapshot for the whole walk, read in batches so a million players
  // never sit in memory twice.
  c.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  c.exec("DECLARE player_keys NO SCROLL CURSOR FOR SELECT id, total_score, score_seq FROM players");
  StoredKey key;
  for (;;) {
    PgResult r = c.exec("FETCH FORWARD 10000 FROM player_keys");
    if (r.rows() == 0) break;
    for (int i = 0; i < r.rows(); ++i) {
      key.id.assign(r.text(i, 0));
      key.score = r.integer(i, 1);
      key.seq = r.integer(i, 2);
      visit(key);
    }
  }
  c.exec("COMMIT");
}

std::vector<ListRow> PostgresStore::topRows(int limit) {
  auto c = pool_.lease();
  PgResult r = c.run(kTop, {num(limit)});
  std::vector<ListRow> rows;
  rows.reserve(static_cast<size_t>(r.rows()));
  for (int i = 0; i < r.rows(); ++i) {
    ListRow row;
    row.name = r.text(i, 0);
    row.country = r.optText(i, 1);
    row.gender = r.optText(i, 2);
    if (!r.isNull(i, 3)) row.age = static_cast<int>(r.integer(i, 3));
    row.score = r.integer(i, 4);
    rows.push_back(std::move(row));
  }
  return rows;
}

int64_t PostgresStore::maxSeq() {
  auto c = pool_.lease();
  return c.run(kMaxSeq).integer(0, 0);
}

}  // namespace quindle::server
