// The ranks of every player in one Redis sorted set that any number of
// servers share. Members sort as the embedded index does: score descending,
// then who reached the score first. The store stays the truth: the set is
// rebuilt from it at start, on a command, and whenever Redis has lost it, and
// servers keep writing while one rebuilds. Thread-safe.
//
// Keys (under "quindle:2:"): ranks (the sorted set; a member is 13 hex digits
// that fall as the sequence number grows, then the id, so that ties run from
// the earliest), members (id -> "score member"), players (their number, kept
// in step with the set), built (the run id of the Redis that holds a complete
// set), list (a counter that moves whenever the top rows change), rebuild
// (the lock and suffix of a rebuild's keys). The ranks and their count are
// read with plain commands, the writes are Lua scripts; the set, the members
// and the count exist only while built is set, so a read that finds nothing
// looks at built before it answers "no such player".
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/RankIndex.h"
#include "server/RedisPool.h"
#include "server/Store.h"

namespace quindle::server {

// The set is missing or incomplete (Redis restarted, a rebuild runs): the
// request fails, and the set must be rebuilt.
struct RanksNotBuilt : RanksError {
  using RanksError::RanksError;
};

// Long enough for a batch of a thousand players read from the store and
// written to Redis, many times over.
inline constexpr std::chrono::milliseconds kRebuildLockTime{5000};

class RedisRanks {
 public:
  // `listLimit`: how deep a change must be to alter a ranking list; the
  // largest list any server shows. `lockTime`: how long a rebuild's lock
  // lasts unless its next batch renews it; a rebuilder that died blocks
  // the others no longer than that.
  RedisRanks(RedisPool& pool, int listLimit, std::chrono::milliseconds lockTime = kRebuildLockTime);

  // Every call throws RanksError (RanksNotBuilt when the set must be rebuilt).
  // 1 + the number of players with a greater score; nullopt for an unknown id.
  std::optional<int64_t> rank(std::string_view id);
  int64_t count();

  // A rank or the count, read in steps of one round trip each, so that the
  // reads of many requests share their round trips: a rank is the player's
  // entry, then the count of greater scores beside the entry once more (two
  // round trips), the count is one GET.
  struct Read {
    enum class Kind { Rank, Count };
    Kind kind = Kind::Rank;
    std::string id;  // for Rank
    // Set once done: the rank (nullopt for an unknown id) or the count, or
    // the failure (RanksError, RanksNotBuilt).
    bool done = false;
    std::optional<int64_t> value;
    std::exception_ptr error;

   private:
    friend class RedisRanks;
    enum class Step { Look, Count, Confirm };
    Step step_ = Step::Look;
    std::string entry_, score_;
    int rounds_ = 0;
  };
  // Takes every read not yet done one step on, all in one round trip on one
  // connection. Never throws: a failure ends the reads it concerns.
  void advance(const std::vector<Read*>& reads);
  // A number that changes whenever the top rows (order, scores or what the
  // store holds for them) may have changed.
  int64_t listVersion();
  struct Top {
    int64_t version = 0;
    std::vector<std::pair<std::string, int64_t>> players;  // id and score, best first
  };
  Top top(int limit);

  // Sets a player's key unless Redis holds a later one (a higher sequence
  // number) already, so writes that arrive out of order, repeated or during a
  // rebuild all end in the latest.
  void put(std::string_view id, RankKey key);
  // The player's row in the store changed (a profile): moves the list version
  // when the player is near the top.
  void touch(std::string_view id);
  void remove(std::string_view id);

  // Several of the above in one round trip. Each one is whole, but when the
  // call throws, any of them may or may not have been made.
  struct Change {
    enum class Kind { Put, Touch, Remove };
    Kind kind;
    std::string id;
    RankKey key;  // for Put
  };
  void apply(const std::vector<Change>& changes);

  // Refills the set from the store's keys; returns the number of players.
  // If another server is rebuilding, waits up to `wait` for it to end
  // instead, and returns nothing if it has not.
  std::optional<size_t> rebuild(Store& store, std::chrono::milliseconds wait = std::chrono::minutes(5));
  // False when the set must be rebuilt: missing, or filled in an earlier run of Redis
  // (one restarted from a snapshot older than the store).
  bool built();

  static std::string member(std::string_view id, RankKey key);

 private:
  RedisReply run(RedisPool::Lease& c, const RedisScript& script, const std::vector<std::string_view>& keys,
                 const std::vector<std::string_view>& args);
  RedisPool::Lease lease();
  // The players' entries as last seen in Redis (or loaded by a rebuild). A
  // rank starts from one with the count and the entry read after it, in one
  // round trip, and stands only when Redis still holds that entry: an entry
  // only ever moves on to a later sequence number or goes, so one that reads
  // the same after the count held while the count was made.
  std::optional<std::string> seenEntry(const std::string& id) const;
  void see(const std::string& id, const std::string& entry);
  void unsee(const std::string& id);

  RedisPool& pool_;
  mutable std::mutex seenMu_;
  std::unordered_map<std::string, std::string> seen_;
  std::string limit_;
  std::string lockMs_;
};

}  // namespace quindle::server
