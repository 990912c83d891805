// What the requests ask of the ranking, whoever keeps it: the embedded one
// (memory in front of SQLite, or of one server's PostgreSQL) or the one that
// many servers share (PostgreSQL for the players, Redis for the ranks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "server/Store.h"

namespace quindle::server {

struct Registration {
  std::string name;
  std::optional<std::string> country;
  // Made once by the app and sent with every registration it makes: the same key is answered
  // with the same id, so an app that quit before its answer is still one player.
  std::optional<std::string> key = std::nullopt;
};

struct ProfileChange {
  std::string id;
  Profile profile;
};

struct ScoreChange {
  std::string id;
  int64_t score = 0;
  int level = 0;
};

// A write that changes no player, to learn whether the store takes writes.
struct HealthCheck {};

using WriteRequest = std::variant<Registration, ProfileChange, ScoreChange, HealthCheck>;

struct WriteResult {
  // Refused: a score no real play can have reached (ScoreRules); nothing changed.
  enum class Outcome { Done, UnknownId, Refused, Failed };
  Outcome outcome = Outcome::Done;
  std::string id;         // the new player's id, after a registration
  std::string reason;     // why it was refused
  bool repeated = false;  // a registration whose key already had this id: nothing was written
};

// Called once per write, on the writer thread, after its batch was committed
// (or failed); keep it short, since the next batch waits for it.
using WriteDone = std::function<void(const WriteResult&)>;

// A read's answer: the value (a rank, nullopt for an unknown id; or the
// number of players), or the failure, a StoreError.
struct ReadResult {
  std::optional<int64_t> value;
  std::exception_ptr error;
};
using ReadDone = std::function<void(const ReadResult&)>;

// Thread-safe. The reads of a shared ranking ask Redis and may throw
// StoreError when it cannot answer; the embedded one never throws from them.
class RankingService {
 public:
  virtual ~RankingService() = default;

  // Before start(): makes the ranks agree with the store; returns the number
  // of players. Throws StoreError.
  virtual size_t load() = 0;
  virtual void start() = 0;
  // Commits and acknowledges every write already queued; a write after that
  // is answered Failed at once.
  virtual void stop() = 0;

  virtual void write(WriteRequest request, WriteDone done) = 0;
  virtual void checkHealth(WriteDone done) = 0;

  // False for an id that can name no player (a write for it is refused at once).
  virtual bool knows(std::string_view id) const = 0;
  // 1 + the number of players with a strictly greater score.
  virtual std::optional<int64_t> rank(std::string_view id) const = 0;
  virtual size_t playerCount() const = 0;
  // As rank() and playerCount(), answered to `done` at once or, for a
  // ranking that reads for many requests together, from a thread of its own
  // (keep it short). Never throw.
  virtual void readRank(std::string_view id, ReadDone done) const {
    ReadResult r;
    try {
      r.value = rank(id);
    } catch (const StoreError&) {
      r.error = std::current_exception();
    }
    done(r);
  }
  virtual void readPlayerCount(ReadDone done) const {
    ReadResult r;
    try {
      r.value = static_cast<int64_t>(playerCount());
    } catch (const StoreError&) {
      r.error = std::current_exception();
    }
    done(r);
  }
  // The JSON list of the best `top` players, without ids; null when it
  // cannot be had.
  virtual std::shared_ptr<const std::string> listJson() const = 0;
  // As listJson(), to `done`: at once, or from a thread of the ranking's own
  // when the list must be read from the store, which the caller's thread
  // never waits for.
  using ListDone = std::function<void(std::shared_ptr<const std::string>)>;
  virtual void readList(ListDone done) const { done(listJson()); }
};

}  // namespace quindle::server
