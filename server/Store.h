// The ranking server's storage, behind one small interface so that a shared
// database (PostgreSQL, for several server instances) can replace the embedded
// SQLite one. Only the writer thread of Ranking calls a Store, one call at a
// time; a Store need not be thread-safe.
//
// Writes come in batches: the writes that arrived together are one
// transaction with one sync, all or none. apply() returns only once the batch
// is durable (as the store's sync setting defines it), because every write in
// it is acknowledged right after.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quindle::server {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct NewPlayer {
  std::string id;
  std::string name;
  std::optional<std::string> country;             // ISO 3166-1 alpha-2, upper case
  int64_t seq = 0;                                // when the starting score of 0 was reached
  int64_t now = 0;                                // Unix seconds
  std::optional<std::string> key = std::nullopt;  // the app's registration key, kept with the id
};

struct Profile {
  std::string name;
  std::optional<std::string> country;
  std::string gender;      // "M" or "F"
  std::optional<int> age;  // none: the player hasn't given one
};

struct ProfileWrite {
  std::string id;
  Profile profile;
  int64_t now = 0;
};

struct ScoreUpdate {
  int64_t score = 0;
  int level = 0;
  int64_t seq = 0;  // unchanged when the score is unchanged
  int64_t at = 0;   // Unix seconds when the score was reached; unchanged with it
};

struct ScoreWrite {
  std::string id;
  ScoreUpdate update;
  int64_t now = 0;
};

// Proves that the store still takes writes (a health check): writes a time
// stamp outside the players' data.
struct HealthProbe {
  int64_t now = 0;
};

using StoreWrite = std::variant<NewPlayer, ProfileWrite, ScoreWrite, HealthProbe>;

struct StoredKey {
  std::string id;
  int64_t score = 0;
  int64_t seq = 0;
  int64_t scoreAt = 0;  // Unix seconds when the score was reached
};

// A row of the public list: never carries the id.
struct ListRow {
  std::string name;
  std::optional<std::string> country;
  std::optional<std::string> gender;
  std::optional<int> age;
  int64_t score = 0;
};

class Store {
 public:
  virtual ~Store() = default;

  // Applies the writes in order, in one transaction, and commits. found[i] is
  // false when write i names a player the store does not hold (that write
  // changes nothing; the others still apply). Throws StoreError, with nothing
  // of the batch stored, when the store fails.
  virtual std::vector<bool> apply(const std::vector<StoreWrite>& writes) = 0;

  virtual void forEachKey(const std::function<void(const StoredKey&)>& visit) = 0;
  // Best first, ties by the lower sequence number.
  virtual std::vector<ListRow> topRows(int limit) = 0;
  // 0 for an empty store.
  virtual int64_t maxSeq() = 0;
  // The id of the player registered with this registration key, if one is.
  virtual std::optional<std::string> idForKey(const std::string& key) = 0;
};

}  // namespace quindle::server
