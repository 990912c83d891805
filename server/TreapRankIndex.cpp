// Treap with subtree counts. Priorities come from a fixed-seed xorshift: they
// only need to be unrelated to the keys, not unpredictable, since keys are
// ordered by score and a sequence number the server itself hands out.
#include "server/TreapRankIndex.h"

#include <limits>

namespace quindle::server {

TreapRankIndex::TreapRankIndex() { nodes_.push_back(Node{}); }

void TreapRankIndex::reserve(size_t n) { nodes_.reserve(n + 1); }

void TreapRankIndex::clear() {
  nodes_.resize(1);
  free_.clear();
  root_ = kNil;
}

uint32_t TreapRankIndex::nextPriority() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return static_cast<uint32_t>(rng_ >> 32);
}

uint32_t TreapRankIndex::newNode(RankKey key) {
  uint32_t n;
  if (!free_.empty()) {
    n = free_.back();
    free_.pop_back();
  } else {
    n = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[n] = Node{key, nextPriority(), kNil, kNil, 1};
  return n;
}

void TreapRankIndex::split(uint32_t t, RankKey key, uint32_t& before, uint32_t& rest) {
  if (t == kNil) {
    before = rest = kNil;
    return;
  }
  if (rankBefore(nodes_[t].key, key)) {
    split(nodes_[t].right, key, nodes_[t].right, rest);
    before = t;
  } else {
    split(nodes_[t].left, key, before, nodes_[t].left);
    rest = t;
  }
  update(t);
}

uint32_t TreapRankIndex::merge(uint32_t a, uint32_t b) {
  if (a == kNil) return b;
  if (b == kNil) return a;
  if (nodes_[a].priority > nodes_[b].priority) {
    nodes_[a].right = merge(nodes_[a].right, b);
    update(a);
    return a;
  }
  nodes_[b].left = merge(a, nodes_[b].left);
  update(b);
  return b;
}

void TreapRankIndex::insert(RankKey key) {
  uint32_t n = newNode(key);
  uint32_t before, rest;
  split(root_, key, before, rest);
  root_ = merge(merge(before, n), rest);
}

bool TreapRankIndex::eraseFrom(uint32_t& t, RankKey key) {
  if (t == kNil) return false;
  if (nodes_[t].key == key) {
    uint32_t gone = t;
    t = merge(nodes_[t].left, nodes_[t].right);
    free_.push_back(gone);
    return true;
  }
  bool found = rankBefore(key, nodes_[t].key) ? eraseFrom(nodes_[t].left, key) : eraseFrom(nodes_[t].right, key);
  if (found) update(t);
  return found;
}

bool TreapRankIndex::erase(RankKey key) { return eraseFrom(root_, key); }

size_t TreapRankIndex::position(RankKey key) const {
  size_t before = 0;
  uint32_t t = root_;
  while (t != kNil) {
    if (rankBefore(nodes_[t].key, key)) {
      before += size_of(nodes_[t].left) + 1;
      t = nodes_[t].right;
    } else {
      t = nodes_[t].left;
    }
  }
  return before;
}

size_t TreapRankIndex::countAbove(int64_t score) const {
  // Every key with a greater score sorts before (score, lowest seq); no key
  // with an equal score does.
  return position(RankKey{score, std::numeric_limits<int64_t>::min()});
}

}  // namespace quindle::server
