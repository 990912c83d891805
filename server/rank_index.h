// In-memory order-statistic index over the players' scores: a treap whose
// nodes count their subtrees, so "how many players score more than s" costs
// O(log n) instead of a count(*) over an index. Not thread-safe: the owner
// guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

class RankIndex {
 public:
  RankIndex();

  void reserve(size_t n);
  void clear();
  // Keys must be unique; inserting a key already present is a programming error.
  void insert(RankKey key);
  bool erase(RankKey key);
  size_t size() const { return size_of(root_); }

  // Number of keys with a score strictly greater than `score`.
  size_t countAbove(int64_t score) const;
  // Number of keys ordered before `key` (its 0-based position if present).
  size_t position(RankKey key) const;

 private:
  static constexpr uint32_t kNil = 0;  // node 0 is a sentinel
  struct Node {
    RankKey key;
    uint32_t priority = 0;
    uint32_t left = kNil, right = kNil;
    uint32_t count = 0;
  };

  uint32_t size_of(uint32_t n) const { return nodes_[n].count; }
  void update(uint32_t n) { nodes_[n].count = 1 + size_of(nodes_[n].left) + size_of(nodes_[n].right); }
  // Splits t into keys before `key` and keys from `key` on.
  void split(uint32_t t, RankKey key, uint32_t& before, uint32_t& rest);
  uint32_t merge(uint32_t a, uint32_t b);
  bool eraseFrom(uint32_t& t, RankKey key);
  uint32_t newNode(RankKey key);
  uint32_t nextPriority();

  std::vector<Node> nodes_;
  std::vector<uint32_t> free_;
  uint32_t root_ = kNil;
  uint64_t rng_ = 0x2545F4914F6CDD1Dull;
};

}  // namespace quindle::server
