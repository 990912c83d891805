// In-memory order-statistic index over the players' scores: a treap whose
// nodes count their subtrees, so "how many players score more than s" costs
// O(log n) instead of a count(*) over an index. Not thread-safe: the owner
// guards it.
#pragma once

#include <vector>

#include "server/RankIndex.h"

namespace quindle::server {

class TreapRankIndex final : public RankIndex {
 public:
  TreapRankIndex();

  void reserve(size_t n) override;
  void clear() override;
  void insert(RankKey key) override;
  bool erase(RankKey key) override;
  size_t size() const override { return size_of(root_); }
  size_t countAbove(int64_t score) const override;
  size_t position(RankKey key) const override;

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
