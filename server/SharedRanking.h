// The ranking that any number of servers share: the players in PostgreSQL,
// the ranks in Redis, nothing of either in this process but a cached list.
// Writes go to one writer thread that commits the writes that arrived
// together in one transaction (store first), then brings Redis up to date
// in one round trip, and only then answers each. A write whose Redis step
// fails is answered with a failure and set right from the store afterwards
// by a keeper thread, which also rebuilds Redis from the store whenever it
// has lost the ranks, so a lost Redis loses nothing.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/Clock.h"
#include "server/Countries.h"
#include "server/PipelinedReads.h"
#include "server/PostgresStore.h"
#include "server/RankingService.h"
#include "server/RedisRanks.h"
#include "server/ScoreRules.h"
#include "server/WriteQueue.h"

namespace quindle::server {

class SharedRanking final : public RankingService {
 public:
  // `rules`: the scores real play can reach; none accepts any.
  SharedRanking(PostgresStore& store, RedisRanks& ranks, const Countries& countries, int top, Clock clock,
                const ScoreRules* rules = nullptr, UnixClock unixClock = unixNow, double writeWait = 0);
  ~SharedRanking() override;
  SharedRanking(const SharedRanking&) = delete;
  SharedRanking& operator=(const SharedRanking&) = delete;

  // Rebuilds Redis from the store, or waits for another server that is
  // doing so. Throws StoreError.
  size_t load() override;
  void start() override;
  void stop() override;

  void write(WriteRequest request, WriteDone done) override;
  // Done when the store commits a probe and Redis holds the ranks.
  void checkHealth(WriteDone done) override;

  // Whether Redis ranks a player of this id (so a write for an unknown one
  // costs no allowance); the store still decides when the write comes.
  bool knows(std::string_view id) const override;
  std::optional<int64_t> rank(std::string_view id) const override;
  size_t playerCount() const override;
  // Pipelined with the reads of other requests (PipelinedReads).
  void readRank(std::string_view id, ReadDone done) const override;
  void readPlayerCount(ReadDone done) const override;
  std::shared_ptr<const std::string> listJson() const override;
  // The cached list when Redis says it is current, else rendered by the
  // lister thread: a slow store holds up none of the caller's threads.
  void readList(ListDone done) const override;

  // Has the keeper rebuild Redis from the store, while writes go on.
  void rebuildRanks();
  // For tests: true once no repair and no rebuild is waiting.
  bool settled() const;

 private:
  struct Pending {
    WriteRequest request;
    WriteDone done;
  };
  enum class Repair { Resync, Discard };

  void commitBatch(std::vector<Pending>& batch);
  void keep();
  void repair(const std::string& id, Repair how);
  void repairLater(const std::string& id, Repair how);
  // Notes a failure of Redis; one that lost the ranks calls for a rebuild.
  void failed(const StoreError& e) const;
  void submitRead(RedisRanks::Read read, ReadDone done) const;

  PostgresStore& store_;
  RedisRanks& ranks_;
  const Countries& countries_;
  const int top_;
  Clock clock_;
  const ScoreRules* rules_;
  UnixClock unixClock_;

  mutable std::mutex keepMu_;
  mutable std::condition_variable keepWake_;
  mutable bool rebuildWanted_ = false;
  bool rebuildForced_ = false;  // on command: even when Redis has the ranks
  std::map<std::string, Repair> repairs_;
  bool stopping_ = false;
  std::thread keeper_;

  void listLoop();
  mutable std::mutex listerMu_;
  mutable std::condition_variable listerWake_;
  mutable std::vector<ListDone> listWaiting_;
  bool listerStopping_ = false;
  std::thread lister_;

  mutable std::mutex listMu_;
  mutable std::mutex renderMu_;  // one render at a time
  mutable std::shared_ptr<const std::string> list_;
  mutable int64_t listVersion_ = -1;

  WriteQueue<Pending> queue_;
  mutable PipelinedReads reads_;
};

}  // namespace quindle::server
