// The ranking server's storage, behind one small interface so that a shared
// database (PostgreSQL, for several server instances) can replace the embedded
// SQLite one. Callers serialise their calls; a Store is not thread-safe.
// Every method either succeeds, with its write committed, or throws StoreError
// and leaves the stored data as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quindle::server {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct NewPlayer {
  std::string id;
  std::string name;
  std::optional<std::string> country;  // ISO 3166-1 alpha-2, upper case
  int64_t seq = 0;                     // when the starting score of 0 was reached
  int64_t now = 0;                     // Unix seconds
};

struct Profile {
  std::string name;
  std::optional<std::string> country;
  std::string gender;      // "M" or "F"
  std::optional<int> age;  // none: the player hasn't given one
};

struct ScoreUpdate {
  int64_t score = 0;
  int level = 0;
  int64_t seq = 0;  // unchanged when the score is unchanged
};

struct StoredKey {
  std::string id;
  int64_t score = 0;
  int64_t seq = 0;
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

  // All or none, in one transaction.
  virtual void addPlayers(const std::vector<NewPlayer>& players) = 0;
  // False when no player has this id (nothing is written then).
  virtual bool updateProfile(std::string_view id, const Profile& profile, int64_t now) = 0;
  virtual bool updateScore(std::string_view id, const ScoreUpdate& update, int64_t now) = 0;

  virtual void forEachKey(const std::function<void(const StoredKey&)>& visit) = 0;
  // Best first, ties by the lower sequence number.
  virtual std::vector<ListRow> topRows(int limit) = 0;
  // 0 for an empty store.
  virtual int64_t maxSeq() = 0;
};

}  // namespace quindle::server
