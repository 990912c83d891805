// The ranking itself: the store, plus the in-memory rank index and the id
// table kept in step with it, plus the rendered list. Thread-safe: writes are
// serialised and reach memory only after the store has committed them; rank
// and count lookups run concurrently under a shared lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "countries.h"
#include "player_id.h"
#include "rank_index.h"
#include "store.h"

namespace quindle::server {

class Ranking {
 public:
  Ranking(Store& store, const Countries& countries, int top);

  // Rebuilds the index from the store; returns the number of players.
  size_t load();

  // Each write throws StoreError when the store fails; memory is unchanged then.
  std::string registerPlayer(const std::string& name, const std::optional<std::string>& country);
  // False for an id no player has: nothing changes then.
  bool updateProfile(std::string_view id, const Profile& profile);
  bool updateScore(std::string_view id, int64_t score, int level);

  // 1 + the number of players with a strictly greater score.
  std::optional<int64_t> rank(std::string_view id) const;
  size_t playerCount() const;
  // The JSON list of the best `top` players, without ids.
  std::shared_ptr<const std::string> listJson();

 private:
  void invalidateList();
  std::optional<PlayerId> known(std::string_view id) const;  // call with writeMu_ held

  Store& store_;
  const Countries& countries_;
  int top_;

  std::mutex writeMu_;  // orders every store access
  mutable std::shared_mutex indexMu_;
  std::unordered_map<PlayerId, RankKey, PlayerIdHash> players_;
  RankIndex index_;
  int64_t nextSeq_ = 1;

  std::mutex cacheMu_;
  std::shared_ptr<const std::string> list_;
};

int64_t unixNow();

}  // namespace quindle::server
