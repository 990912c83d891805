// PostgreSQL storage. Every value travels as a bound parameter of a prepared
// statement. The schema is a list of numbered steps; a database records the
// last one applied, and a server applies the missing ones in one transaction
// under an advisory lock, so servers starting together migrate once.
#include "server/PostgresStore.h"

#include <algorithm>
#include <numeric>

#include "server/PlayerId.h"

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
         // One row, rewritten by health checks to prove that writes still commit.
         "CREATE TABLE health (checked_at BIGINT NOT NULL)",
         "INSERT INTO health (checked_at) VALUES (0)",
     }},
    {2,
     {
         // When each score was reached, for the score rules; the last change
         // of the row is the nearest the first version kept.
         "ALTER TABLE players ADD COLUMN score_at BIGINT",
         "UPDATE players SET score_at = updated_at",
         "ALTER TABLE players ALTER COLUMN score_at SET NOT NULL",
     }},
    {3,
     {
         // The id each app's registration key was given; the key goes in first, so that of two
         // servers registering one key at once the second finds it taken and writes nothing.
         "CREATE TABLE registration_keys ("
         " key TEXT NOT NULL PRIMARY KEY,"
         " id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED)",
         "CREATE INDEX registration_keys_by_id ON registration_keys (id)",
     }},
};

// Any fixed number: servers of this schema take the same lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7412903518830112)";

// A database written by a server of its own (which numbers from max + 1)
// may be ahead of the sequence; moving the sequence on keeps every number
// unique when servers share it afterwards. It never moves back.
constexpr const char* kSyncSequence =
    "SELECT setval('players_score_seq', m) FROM (SELECT max(score_seq) AS m FROM players) t, players_score_seq s"
    " WHERE m >= CASE WHEN s.is_called THEN s.last_value + 1 ELSE s.last_value END";

const PgStatement kInsert{"insert_player",
                          "INSERT INTO players (id, name, country, gender, age, total_score, level_reached,"
                          " score_seq, created_at, updated_at, score_at)"
                          " VALUES ($1, $2, $3, NULL, NULL, 0, 0, $4, $5, $5, $5)"};
const PgStatement kProfile{"update_profile",
                           "UPDATE players SET name = $1, country = $2, gender = $3, age = $4, updated_at = $5"
                           " WHERE id = $6"};
// The same total sent again keeps the time it was first reached.
const PgStatement kScore{"update_score",
                         "UPDATE players SET total_score = $1, level_reached = $2,"
                         " score_seq = CASE WHEN total_score = $1 THEN score_seq ELSE $3 END, updated_at = $4,"
                         " score_at = CASE WHEN total_score = $1 THEN score_at ELSE $4 END"
                         " WHERE id = $5 RETURNING total_score, score_seq"};
// The row a score write is judged by, locked until the batch commits so that
// two servers judge one player's writes one after the other.
const PgStatement kScoreBefore{"score_before", "SELECT total_score, score_at FROM players WHERE id = $1 FOR UPDATE"};
const PgStatement kHealth{"health_probe", "UPDATE health SET checked_at = $1"};
const PgStatement kNumbers{"reserve_seqs", "SELECT nextval('players_score_seq') FROM generate_series(1, $1)"};
const PgStatement kKey{"player_key", "SELECT total_score, score_seq FROM players WHERE id = $1"};
const PgStatement kRows{"player_rows",
                        "SELECT id, name, country, gender, age, total_score FROM players WHERE id = ANY($1::text[])"};
const PgStatement kRemove{"remove_players", "DELETE FROM players WHERE id = ANY($1::text[])"};
const PgStatement kTop{"top_rows",
                       "SELECT name, country, gender, age, total_score FROM players"
                       " ORDER BY total_score DESC, score_seq LIMIT $1"};
const PgStatement kPutKey{"put_registration_key",
                          "INSERT INTO registration_keys (key, id) VALUES ($1, $2) ON CONFLICT (key) DO NOTHING"};
const PgStatement kIdForKey{"id_for_registration_key", "SELECT id FROM registration_keys WHERE key = $1"};
const PgStatement kMaxSeq{"max_seq", "SELECT coalesce(max(score_seq), 0) FROM players"};

std::string num(int64_t v) { return std::to_string(v); }

const std::string& idOf(const StoreWrite& w) {
  static const std::string kNone;
  if (auto* p = std::get_if<NewPlayer>(&w)) return p->id;
  if (auto* p = std::get_if<ProfileWrite>(&w)) return p->id;
  if (auto* s = std::get_if<ScoreWrite>(&w)) return s->id;
  return kNone;
}

// An array literal of ids, one bound parameter. Only ids of the one form
// (32 hex digits) go in, so no element needs quoting.
PgParam idArray(const std::vector<std::string>& ids) {
  std::string a = "{";
  for (const auto& id : ids) {
    if (!PlayerId::parse(id)) continue;
    if (a.size() > 1) a += ',';
    a += id;
  }
  a += '}';
  return a;
}

ListRow readRow(const PgResult& r, int i, int first) {
  ListRow row;
  row.name = r.text(i, first);
  row.country = r.optText(i, first + 1);
  row.gender = r.optText(i, first + 2);
  if (!r.isNull(i, first + 3)) row.age = static_cast<int>(r.integer(i, first + 3));
  row.score = r.integer(i, first + 4);
  return row;
}

AppliedWrite runWrite(PgPool::Lease& c, const StoreWrite& write) {
  if (auto* p = std::get_if<NewPlayer>(&write)) {
    // A key another server has just given an id: this registration is not made (answered as
    // not found; the app asks again and gets that id).
    if (p->key && c.run(kPutKey, {*p->key, p->id}).affected() == 0) return {false, {}, {}};
    c.run(kInsert, {p->id, p->name, p->country, num(p->seq), num(p->now)});
    return {true, {0, p->seq}, {}};
  }
  if (auto* w = std::get_if<ProfileWrite>(&write)) {
    const Profile& profile = w->profile;
    PgParam age = profile.age ? PgParam(num(*profile.age)) : std::nullopt;
    bool found =
        c.run(kProfile, {profile.name, profile.country, profile.gender, age, num(w->now), w->id}).affected() > 0;
    return {found, {}, {}};
  }
  if (auto* s = std::get_if<ScoreWrite>(&write)) {
    PgResult r = c.run(kScore, {num(s->update.score), num(s->update.level), num(s->update.seq), num(s->now), s->id});
    if (r.rows() == 0) return {false, {}, {}};
    return {true, {r.integer(0, 0), r.integer(0, 1)}, {}};
  }
  c.run(kHealth, {num(std::get<HealthProbe>(write).now)});
  return {true, {}, {}};
}

}  // namespace

const int kPostgresSchemaVersion = kMigrations[std::size(kMigrations) - 1].version;

PostgresStore::PostgresStore(const std::string& url, size_t poolSize, std::chrono::milliseconds timeout)
    : pool_(url, poolSize, std::chrono::seconds(10), timeout) {
  migrate();
}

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
  c.exec(kSyncSequence);
  c.exec("COMMIT");
}

std::vector<bool> PostgresStore::apply(const std::vector<StoreWrite>& writes) {
  auto c = pool_.lease();
  std::vector<bool> found;
  found.reserve(writes.size());
  c.exec("BEGIN");
  for (const auto& w : writes) found.push_back(runWrite(c, w).found);
  c.exec("COMMIT");
  return found;
}

std::vector<AppliedWrite> PostgresStore::applyShared(const std::vector<StoreWrite>& writes, const ScoreCheck& check) {
  auto c = pool_.lease();
  c.exec("BEGIN");
  std::vector<StoreWrite> numbered = writes;
  int64_t wanted = 0;
  for (const auto& w : writes) wanted += std::holds_alternative<NewPlayer>(w) || std::holds_alternative<ScoreWrite>(w);
  if (wanted > 0) {
    PgResult seqs = c.run(kNumbers, {num(wanted)});
    std::vector<int64_t> next;
    for (int i = 0; i < seqs.rows(); ++i) next.push_back(seqs.integer(i, 0));
    std::sort(next.begin(), next.end());
    size_t at = 0;
    for (auto& w : numbered) {
      if (auto* p = std::get_if<NewPlayer>(&w)) p->seq = next.at(at++);
      else if (auto* s = std::get_if<ScoreWrite>(&w))
        s->update.seq = next.at(at++);
    }
  }
  std::vector<size_t> order(numbered.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return idOf(numbered[a]) < idOf(numbered[b]); });
  std::vector<AppliedWrite> out(numbered.size());
  for (size_t i : order) {
    if (auto* s = std::get_if<ScoreWrite>(&numbered[i]); s && check) {
      PgResult before = c.run(kScoreBefore, {s->id});
      if (before.rows() == 0) continue;  // not found
      if (auto why = check(before.integer(0, 0), before.integer(0, 1), *s)) {
        out[i] = {true, {}, std::move(*why)};
        continue;
      }
    }
    out[i] = runWrite(c, numbered[i]);
  }
  c.exec("COMMIT");
  return out;
}

std::optional<StoredKey> PostgresStore::key(std::string_view id) {
  auto c = pool_.lease();
  PgResult r = c.run(kKey, {std::string(id)});
  if (r.rows() == 0) return std::nullopt;
  return StoredKey{std::string(id), r.integer(0, 0), r.integer(0, 1)};
}

std::vector<std::pair<std::string, ListRow>> PostgresStore::rows(const std::vector<std::string>& ids) {
  auto c = pool_.lease();
  PgResult r = c.run(kRows, {idArray(ids)});
  std::vector<std::pair<std::string, ListRow>> out;
  for (int i = 0; i < r.rows(); ++i) out.emplace_back(std::string(r.text(i, 0)), readRow(r, i, 1));
  return out;
}

void PostgresStore::removePlayers(const std::vector<std::string>& ids) {
  auto c = pool_.lease();
  c.run(kRemove, {idArray(ids)});
}

void PostgresStore::forEachKey(const std::function<void(const StoredKey&)>& visit) {
  auto c = pool_.lease();
  // One snapshot for the whole walk, read in batches so a million players
  // never sit in memory twice.
  c.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  c.exec("DECLARE player_keys NO SCROLL CURSOR FOR SELECT id, total_score, score_seq, score_at FROM players");
  StoredKey key;
  for (;;) {
    PgResult r = c.exec("FETCH FORWARD 10000 FROM player_keys");
    if (r.rows() == 0) break;
    for (int i = 0; i < r.rows(); ++i) {
      key.id.assign(r.text(i, 0));
      key.score = r.integer(i, 1);
      key.seq = r.integer(i, 2);
      key.scoreAt = r.integer(i, 3);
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
  for (int i = 0; i < r.rows(); ++i) rows.push_back(readRow(r, i, 0));
  return rows;
}

std::optional<std::string> PostgresStore::idForKey(const std::string& key) {
  auto c = pool_.lease();
  PgResult r = c.run(kIdForKey, {key});
  if (r.rows() == 0) return std::nullopt;
  return std::string(r.text(0, 0));
}

int64_t PostgresStore::maxSeq() {
  auto c = pool_.lease();
  return c.run(kMaxSeq).integer(0, 0);
}

}  // namespace quindle::server
