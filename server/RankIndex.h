// The rank order of the players' keys, behind one interface so that a shared
// rank set (for several server instances) can replace the in-memory one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::server {

// Order of the ranking list: higher score first, then whoever reached that
// score first (lower sequence number). seq is unique, so keys are too.
struct RankKey {
  int64_t score = 0;
  int64_t seq = 0;
  bool operator==(const RankKey&) const = default;
};

inline bool rankBefore(const RankKey& a, const RankKey& b) {
  if (a.score != b.score) return a.score > b.score;
  return a.seq < b.seq;
}

// What Ranking needs of the rank order. Ranking changes it only from its
// writer thread, holding its lock exclusively, and reads it from any thread
// holding the lock shared, so the const methods must not change anything.
class RankIndex {
 public:
  virtual ~RankIndex() = default;

  virtual void reserve(size_t n) = 0;
  virtual void clear() = 0;
  // Keys must be unique; inserting a key already present is a programming error.
  virtual void insert(RankKey key) = 0;
  virtual bool erase(RankKey key) = 0;
  virtual size_t size() const = 0;

  // Number of keys with a score strictly greater than `score`.
  virtual size_t countAbove(int64_t score) const = 0;
  // Number of keys ordered before `key` (its 0-based position if present).
  virtual size_t position(RankKey key) const = 0;
};

}  // namespace quindle::server
