// The ranking: the players' keys and the rank order in memory, the store
// behind them, and the rendered list. Reads are answered from memory under a
// shared lock and never wait for the disk. Writes go to one writer thread
// that commits them in batches (one transaction and one sync for the writes
// that arrived together), then applies them to memory and only then
// acknowledges each one: an acknowledged write is on disk, and the next read
// sees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "server/Clock.h"
#include "server/Countries.h"
#include "server/PlayerId.h"
#include "server/RankIndex.h"
#include "server/RankingService.h"
#include "server/ScoreRules.h"
#include "server/Store.h"
#include "server/WriteQueue.h"

namespace quindle::server {

class Ranking final : public RankingService {
 public:
  // `rules`: the scores real play can reach; none accepts any.
  Ranking(Store& store, RankIndex& index, const Countries& countries, int top, Clock clock,
          const ScoreRules* rules = nullptr, UnixClock unixClock = unixNow, double writeWait = 0);
  ~Ranking() override;
  Ranking(const Ranking&) = delete;
  Ranking& operator=(const Ranking&) = delete;

  // Rebuilds memory from the store, before start(); returns the number of
  // players. Throws StoreError.
  size_t load() override;
  void start() override;
  // Commits and acknowledges every write already queued, then ends the
  // writer thread. A write after that is answered Failed at once.
  void stop() override;

  void write(WriteRequest request, WriteDone done) override;
  // Done at once when a batch was committed within the last second, else
  // after a probe write of its own.
  void checkHealth(WriteDone done) override;

  bool knows(std::string_view id) const override;
  std::optional<int64_t> rank(std::string_view id) const override;
  size_t playerCount() const override;
  std::shared_ptr<const std::string> listJson() const override;

 private:
  struct Pending {
    WriteRequest request;
    WriteDone done;
  };
  void commitBatch(std::vector<Pending>& batch);
  // Writer thread only: renders the list from the store and publishes it.
  void renderList();

  Store& store_;
  RankIndex& index_;
  const Countries& countries_;
  const int top_;
  Clock clock_;
  const ScoreRules* rules_;
  UnixClock unixClock_;

  // Readers hold it shared; the writer thread holds it exclusively only to
  // change memory, and reads memory without it since it is the only writer.
  mutable std::shared_mutex mu_;
  struct Held {
    RankKey key;
    int64_t scoreAt = 0;  // Unix seconds when the score was reached
  };
  std::unordered_map<PlayerId, Held, PlayerIdHash> players_;

  int64_t nextSeq_ = 1;     // writer thread only
  bool listStale_ = false;  // writer thread only: a render failed, try again

  mutable std::mutex listMu_;
  std::shared_ptr<const std::string> list_;

  std::atomic<double> healthyUntil_{0};

  WriteQueue<Pending> queue_;
};

}  // namespace quindle::server
