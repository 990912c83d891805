// Assembly of the server's parts, and their order of shutdown: HTTP first,
// then the writer thread, so no request is running when the store closes.
#include "server/QuindleServer.h"

#include "server/PostgresStore.h"
#include "server/Ranking.h"
#include "server/RedisLimiter.h"
#include "server/ServiceUrl.h"
#include "server/SharedRanking.h"
#include "server/SqliteStore.h"
#include "server/TreapRankIndex.h"

namespace quindle::server {

QuindleServer::QuindleServer(Settings settings) : settings_(std::move(settings)), virtualClock_(settings_.clock) {
  if (!settings_.clock) settings_.clock = steadyClock();
  if (!settings_.unixClock) settings_.unixClock = unixNow;
}

QuindleServer::~QuindleServer() { stop(); }

void QuindleServer::start() {
  const Settings& s = settings_;
  countries_ = std::make_unique<Countries>(Countries::load(s.isoCodesPath));
  if (s.answersPerSecond > 0) rules_ = std::make_unique<ScoreRules>(ScoreRules::builtIn(s.answersPerSecond));
  if (!s.ranks.empty()) {
    auto store = std::make_unique<PostgresStore>(s.store, s.storeConnections, std::chrono::seconds(s.storeTimeout));
    // One connection for each HTTP thread, the writer thread, the keeper and
    // the thread of pipelined reads.
    redis_ = std::make_unique<RedisPool>(s.ranks, s.threads + 3);
    ranks_ = std::make_unique<RedisRanks>(*redis_, kMaxTop);
    auto shared = std::make_unique<SharedRanking>(*store, *ranks_, *countries_, s.top, s.clock, rules_.get(),
                                                  s.unixClock, s.storeTimeout);
    shared_ = shared.get();
    store_ = std::move(store);
    ranking_ = std::move(shared);
    // Redis's clock is the one all servers share; tests bring their own.
    Clock limitClock = virtualClock_ ? s.clock : Clock{};
    registrations_ =
        std::make_unique<RedisLimiter>(*redis_, "register", s.registerBurst, s.registerPerMinute, limitClock);
    addressWrites_ = std::make_unique<RedisLimiter>(*redis_, "address_writes", s.addressWriteBurst,
                                                    s.addressWritesPerMinute, limitClock);
    idWrites_ = std::make_unique<RedisLimiter>(*redis_, "player_writes", s.writeBurst, s.writesPerMinute, limitClock);
  } else {
    if (s.store.empty()) {
      // Before the database is opened: a second server on it would keep its
      // own ranking in memory and the two would drift apart.
      lock_ = std::make_unique<FileLock>(s.dbPath);
      store_ = std::make_unique<SqliteStore>(s.dbPath, s.sync);
    } else {
      store_ = std::make_unique<PostgresStore>(s.store, s.storeConnections, std::chrono::seconds(s.storeTimeout));
    }
    index_ = std::make_unique<TreapRankIndex>();
    ranking_ = std::make_unique<Ranking>(*store_, *index_, *countries_, s.top, s.clock, rules_.get(), s.unixClock,
                                         s.storeTimeout);
    registrations_ = std::make_unique<TokenBucketLimiter>(s.registerBurst, s.registerPerMinute, s.clock);
    addressWrites_ = std::make_unique<TokenBucketLimiter>(s.addressWriteBurst, s.addressWritesPerMinute, s.clock);
    idWrites_ = std::make_unique<TokenBucketLimiter>(s.writeBurst, s.writesPerMinute, s.clock);
  }
  ranking_->load();
  ranking_->start();
  api_ = std::make_unique<Api>(*ranking_, *countries_, Limits{*registrations_, *addressWrites_, *idWrites_}, s.basePath,
                               s.verbose, s.logAddresses, rules_.get());
  http_ = std::make_unique<HttpServer>(settings_, *api_);
  http_->start();
}

void QuindleServer::stop() {
  if (http_) http_->stop();
  // Commits and answers the writes still queued before anything they use goes.
  if (ranking_) ranking_->stop();
  http_.reset();
  api_.reset();
  idWrites_.reset();
  addressWrites_.reset();
  registrations_.reset();
  ranking_.reset();
  shared_ = nullptr;
  index_.reset();
  ranks_.reset();
  redis_.reset();
  store_.reset();
  lock_.reset();
}

size_t QuindleServer::players() const {
  if (!ranking_) return 0;
  try {
    return ranking_->playerCount();
  } catch (const StoreError&) {
    return 0;
  }
}

std::string QuindleServer::storeName() const {
  const Settings& s = settings_;
  if (s.store.empty()) return s.dbPath;
  std::string name = withoutPassword(s.store);
  if (!s.ranks.empty()) name += ", ranks in " + withoutPassword(s.ranks);
  return name;
}

bool QuindleServer::rebuildRanks() {
  if (!shared_) return false;
  shared_->rebuildRanks();
  return true;
}

size_t QuindleServer::rebuildRanksOnce(const Settings& s) {
  PostgresStore store(s.store, 1, std::chrono::seconds(s.storeTimeout));
  RedisPool redis(s.ranks, 1);
  RedisRanks ranks(redis, kMaxTop);
  auto n = ranks.rebuild(store, std::chrono::minutes(5));
  if (!n) throw RanksError("another server's rebuild of the ranks did not end within 5 minutes");
  return *n;
}

}  // namespace quindle::server
