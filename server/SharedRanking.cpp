// The shared ranking. The store is the truth: Redis is only ever set from
// what the store has committed, with the sequence numbers the store gave,
// so that a write applied late, twice or during a rebuild ends the same.
#include "server/SharedRanking.h"

#include <chrono>

#include "server/ListJson.h"
#include "server/Log.h"
#include "server/LogThrottle.h"
#include "server/PlayerId.h"
#include "server/RegistrationKeys.h"

namespace quindle::server {
namespace {

constexpr size_t kMaxBatch = 512;
// Ids waiting for repair beyond this many are forgotten and Redis rebuilt.
constexpr size_t kMaxRepairs = 100000;
constexpr auto kRetry = std::chrono::milliseconds(250);
// One thread carries all the reads: every round trip then takes all that
// came meanwhile (some 20 to 35 reads under load), where more threads each
// wait out round trips of a few and answer fewer requests a second.
constexpr unsigned kReadThreads = 1;

}  // namespace

SharedRanking::SharedRanking(PostgresStore& store, RedisRanks& ranks, const Countries& countries, int top, Clock clock,
                             const ScoreRules* rules, UnixClock unixClock, double writeWait)
    : store_(store),
      ranks_(ranks),
      countries_(countries),
      top_(top),
      clock_(std::move(clock)),
      rules_(rules),
      unixClock_(std::move(unixClock)),
      queue_(
          kMaxBatch, 1.0, [this](std::vector<Pending>& batch) { commitBatch(batch); },
          [](Pending& p) {
            p.done(WriteResult{WriteResult::Outcome::Failed, {}, {}});
          },
          writeWait),
      reads_(ranks, kReadThreads) {}

SharedRanking::~SharedRanking() { stop(); }

size_t SharedRanking::load() {
  auto n = ranks_.rebuild(store_, std::chrono::minutes(5));
  if (!n) throw RanksError("another server's rebuild of the ranks did not end within 5 minutes");
  return *n;
}

void SharedRanking::start() {
  queue_.start();
  reads_.start();
  {
    std::lock_guard lock(listerMu_);
    if (!lister_.joinable() && !listerStopping_) lister_ = std::thread([this] { listLoop(); });
  }
  std::lock_guard lock(keepMu_);
  if (!keeper_.joinable() && !stopping_) keeper_ = std::thread([this] { keep(); });
}

void SharedRanking::stop() {
  reads_.stop();
  queue_.stop();  // answers what is queued, and may leave repairs for the keeper
  {
    std::lock_guard lock(keepMu_);
    stopping_ = true;
  }
  keepWake_.notify_all();
  if (keeper_.joinable()) keeper_.join();
  // Repairs not made now are made by the next start's rebuild.
  {
    std::lock_guard lock(listerMu_);
    listerStopping_ = true;
  }
  listerWake_.notify_all();
  if (lister_.joinable()) lister_.join();
}

void SharedRanking::readList(ListDone done) const {
  try {
    int64_t version = ranks_.listVersion();
    std::shared_ptr<const std::string> cached;
    {
      std::lock_guard lock(listMu_);
      if (list_ && listVersion_ == version) cached = list_;
    }
    if (cached) return done(std::move(cached));
  } catch (const StoreError& e) {
    failed(e);
    logFailure("cannot read the ranking list: %s", e.what());
    return done(nullptr);
  }
  {
    std::lock_guard lock(listerMu_);
    if (!listerStopping_ && lister_.joinable()) {
      listWaiting_.push_back(std::move(done));
      listerWake_.notify_one();
      return;
    }
  }
  done(nullptr);
}

void SharedRanking::listLoop() {
  std::unique_lock lock(listerMu_);
  for (;;) {
    listerWake_.wait(lock, [&] { return listerStopping_ || !listWaiting_.empty(); });
    std::vector<ListDone> waiting;
    waiting.swap(listWaiting_);
    if (listerStopping_) {
      lock.unlock();
      for (auto& w : waiting) w(nullptr);
      return;
    }
    lock.unlock();
    // One render answers every request that came while the last one ran.
    auto list = listJson();
    for (auto& w : waiting) w(list);
    lock.lock();
  }
}

void SharedRanking::write(WriteRequest request, WriteDone done) {
  Pending job{std::move(request), std::move(done)};
  if (!queue_.submit(std::move(job))) job.done(WriteResult{WriteResult::Outcome::Failed, {}, {}});
}

void SharedRanking::checkHealth(WriteDone done) { write(HealthCheck{}, std::move(done)); }

bool SharedRanking::knows(std::string_view id) const { return rank(id).has_value(); }

void SharedRanking::failed(const StoreError& e) const {
  if (!dynamic_cast<const RanksNotBuilt*>(&e)) return;
  {
    std::lock_guard lock(keepMu_);
    if (rebuildWanted_) return;
    rebuildWanted_ = true;
  }
  logLine("Redis has lost the ranks: rebuilding them from the store");
  keepWake_.notify_all();
}

std::optional<int64_t> SharedRanking::rank(std::string_view id) const {
  if (!PlayerId::parse(id)) return std::nullopt;
  try {
    return ranks_.rank(id);
  } catch (const StoreError& e) {
    failed(e);
    throw;
  }
}

size_t SharedRanking::playerCount() const {
  try {
    return static_cast<size_t>(ranks_.count());
  } catch (const StoreError& e) {
    failed(e);
    throw;
  }
}

void SharedRanking::readRank(std::string_view id, ReadDone done) const {
  if (!PlayerId::parse(id)) return done(ReadResult{});
  RedisRanks::Read read;
  read.id.assign(id);
  submitRead(std::move(read), std::move(done));
}

void SharedRanking::readPlayerCount(ReadDone done) const {
  RedisRanks::Read read;
  read.kind = RedisRanks::Read::Kind::Count;
  submitRead(std::move(read), std::move(done));
}

void SharedRanking::submitRead(RedisRanks::Read read, ReadDone done) const {
  reads_.submit(std::move(read), [this, done = std::move(done)](const RedisRanks::Read& r) {
    if (r.error) {
      try {
        std::rethrow_exception(r.error);
      } catch (const StoreError& e) {
        failed(e);
      } catch (...) {
        // only StoreErrors are made there
      }
    }
    done(ReadResult{r.value, r.error});
  });
}

std::shared_ptr<const std::string> SharedRanking::listJson() const {
  try {
    int64_t version = ranks_.listVersion();
    {
      std::lock_guard lock(listMu_);
      if (list_ && listVersion_ == version) return list_;
    }
    std::lock_guard render(renderMu_);
    {
      std::lock_guard lock(listMu_);
      if (list_ && listVersion_ == version) return list_;
    }
    RedisRanks::Top top = ranks_.top(top_);
    std::vector<std::string> ids;
    for (const auto& p : top.players) ids.push_back(p.first);
    std::map<std::string, ListRow> byId;
    for (auto& [id, row] : store_.rows(ids)) byId.emplace(id, std::move(row));
    std::vector<ListRow> rows;
    for (const auto& [id, score] : top.players) {
      auto it = byId.find(id);
      if (it == byId.end()) continue;  // a registration being taken back
      // The score as Redis orders it, so that the list and the ranks agree.
      it->second.score = score;
      rows.push_back(std::move(it->second));
    }
    auto body = std::make_shared<const std::string>(listBody(rows, countries_));
    std::lock_guard lock(listMu_);
    list_ = body;
    listVersion_ = top.version;
    return body;
  } catch (const StoreError& e) {
    failed(e);
    logFailure("cannot read the ranking list: %s", e.what());
    return nullptr;
  }
}

void SharedRanking::commitBatch(std::vector<Pending>& batch) {
  if (batch.empty()) {
    flushFailureLog();
    return;
  }
  using Outcome = WriteResult::Outcome;
  using Change = RedisRanks::Change;
  const int64_t now = unixClock_();
  std::vector<StoreWrite> writes;
  std::vector<WriteResult> results(batch.size());
  std::vector<size_t> writeOf(batch.size(), SIZE_MAX);
  bool probing = false;
  size_t probe = SIZE_MAX;
  RegistrationKeys keys(store_);
  for (size_t i = 0; i < batch.size(); ++i) {
    const WriteRequest& r = batch[i].request;
    if (auto* reg = std::get_if<Registration>(&r)) {
      try {
        if (auto given = reg->key ? keys.given(*reg->key) : std::nullopt) {
          results[i].id = *given;
          results[i].repeated = true;
          continue;  // nothing to write: the player is there already
        }
      } catch (const StoreError& e) {
        logLine("cannot look up a registration key: %s", e.what());
        results[i].outcome = Outcome::Failed;
        continue;
      }
      try {
        results[i].id = PlayerId::generate().text();
      } catch (const std::exception& ex) {
        logLine("cannot make an id: %s", ex.what());
        results[i].outcome = Outcome::Failed;
        continue;
      }
      if (reg->key) keys.giving(*reg->key, results[i].id);
      writeOf[i] = writes.size();
      writes.push_back(NewPlayer{results[i].id, reg->name, reg->country, 0, now, reg->key});
    } else if (auto* p = std::get_if<ProfileChange>(&r)) {
      writeOf[i] = writes.size();
      writes.push_back(ProfileWrite{p->id, p->profile, now});
    } else if (auto* s = std::get_if<ScoreChange>(&r)) {
      writeOf[i] = writes.size();
      writes.push_back(ScoreWrite{s->id, ScoreUpdate{s->score, s->level, 0}, now});
    } else {
      if (!probing) {
        probe = writes.size();
        writes.push_back(HealthProbe{now});
      }
      probing = true;
      writeOf[i] = probe;
    }
  }
  auto idOf = [&](size_t i) -> const std::string& {
    const WriteRequest& r = batch[i].request;
    if (auto* p = std::get_if<ProfileChange>(&r)) return p->id;
    if (auto* s = std::get_if<ScoreChange>(&r)) return s->id;
    return results[i].id;
  };

  std::vector<AppliedWrite> applied;
  bool stored = false;
  try {
    ScoreCheck check;
    if (rules_)
      check = [this, now](int64_t total, int64_t totalAt, const ScoreWrite& w) {
        return rules_->refuseGain(total, totalAt, w.update.score, now);
      };
    applied = store_.applyShared(writes, check);
    stored = true;
  } catch (const StoreError& e) {
    logFailure("storage failed: %s", e.what());
  }
  if (!stored) {
    // The commit may have gone through unseen: what was asked is set right
    // (or taken back) from the store once it answers again.
    for (size_t i = 0; i < batch.size(); ++i) {
      if (writeOf[i] == SIZE_MAX) continue;
      results[i].outcome = Outcome::Failed;
      if (std::holds_alternative<Registration>(batch[i].request)) repairLater(results[i].id, Repair::Discard);
      else if (!std::holds_alternative<HealthCheck>(batch[i].request))
        repairLater(idOf(i), Repair::Resync);
    }
    for (size_t i = 0; i < batch.size(); ++i) batch[i].done(results[i]);
    return;
  }

  std::vector<Change> changes;
  for (size_t i = 0; i < batch.size(); ++i) {
    if (writeOf[i] == SIZE_MAX) continue;
    const AppliedWrite& a = applied[writeOf[i]];
    const WriteRequest& r = batch[i].request;
    if (std::holds_alternative<HealthCheck>(r)) continue;
    if (!a.found) {
      results[i].outcome = Outcome::UnknownId;
      continue;
    }
    if (!a.refused.empty()) {
      results[i].outcome = Outcome::Refused;
      results[i].reason = a.refused;
      continue;
    }
    if (std::holds_alternative<ProfileChange>(r)) changes.push_back({Change::Kind::Touch, idOf(i), {}});
    else
      changes.push_back({Change::Kind::Put, idOf(i), a.key});
  }
  bool ranked = true;
  try {
    ranks_.apply(changes);
    if (probing) ranks_.count();  // Redis holds the ranks
  } catch (const StoreError& e) {
    logFailure("ranks failed: %s", e.what());
    failed(e);
    ranked = false;
  }
  if (!ranked) {
    std::vector<std::string> unanswered;
    for (size_t i = 0; i < batch.size(); ++i) {
      if (writeOf[i] == SIZE_MAX || results[i].outcome != Outcome::Done) continue;
      results[i].outcome = Outcome::Failed;
      const WriteRequest& r = batch[i].request;
      if (std::holds_alternative<Registration>(r)) unanswered.push_back(results[i].id);
      else if (!std::holds_alternative<HealthCheck>(r))
        repairLater(idOf(i), Repair::Resync);
    }
    // Nobody will ever know these ids; their rows go, and Redis forgets
    // any of them the failed round trip may have set.
    try {
      store_.removePlayers(unanswered);
      for (const auto& id : unanswered) repairLater(id, Repair::Resync);
    } catch (const StoreError&) {
      for (const auto& id : unanswered) repairLater(id, Repair::Discard);
    }
  }
  for (size_t i = 0; i < batch.size(); ++i) batch[i].done(results[i]);
}

void SharedRanking::repairLater(const std::string& id, Repair how) {
  {
    std::lock_guard lock(keepMu_);
    if (repairs_.size() >= kMaxRepairs && !repairs_.count(id)) {
      // A rebuild sets every player right at once. Unanswered registrations
      // left in the store then stay, as players nobody can name.
      repairs_.clear();
      rebuildWanted_ = true;
    } else {
      auto [it, added] = repairs_.emplace(id, how);
      if (!added && how == Repair::Discard) it->second = how;
    }
  }
  keepWake_.notify_all();
}

void SharedRanking::repair(const std::string& id, Repair how) {
  if (how == Repair::Discard) store_.removePlayers({id});
  if (auto key = store_.key(id)) {
    ranks_.apply(
        {{RedisRanks::Change::Kind::Put, id, {key->score, key->seq}}, {RedisRanks::Change::Kind::Touch, id, {}}});
  } else {
    ranks_.remove(id);
  }
}

void SharedRanking::keep() {
  std::unique_lock lock(keepMu_);
  bool failing = false;
  for (;;) {
    auto pending = [&] { return rebuildWanted_ || !repairs_.empty(); };
    if (failing) keepWake_.wait_for(lock, kRetry, [&] { return stopping_; });
    else
      keepWake_.wait(lock, [&] { return stopping_ || pending(); });
    if (stopping_) return;
    failing = false;
    if (rebuildWanted_) {
      bool forced = rebuildForced_;
      lock.unlock();
      std::optional<size_t> n;
      try {
        // Ranks lost from Redis may have been rebuilt by another server
        // meanwhile. Not waiting for another server's rebuild: the next
        // round looks again.
        if (!forced && ranks_.built()) n = 0;
        else
          n = ranks_.rebuild(store_, std::chrono::milliseconds(0));
        if (n && (forced || *n > 0)) logLine("ranks rebuilt from the store: %zu players", *n);
      } catch (const StoreError& e) {
        logFailure("cannot rebuild the ranks yet: %s", e.what());
      }
      lock.lock();
      if (n) {
        // A command that came during a rebuild not made for it still wants one.
        rebuildForced_ = rebuildForced_ && !forced;
        rebuildWanted_ = rebuildForced_;
      } else {
        failing = true;
      }
      continue;
    }
    std::map<std::string, Repair> work;
    work.swap(repairs_);
    lock.unlock();
    for (auto it = work.begin(); it != work.end();) {
      try {
        repair(it->first, it->second);
        it = work.erase(it);
      } catch (const StoreError& e) {
        failed(e);
        failing = true;
        break;
      }
    }
    lock.lock();
    for (auto& [id, how] : work) repairs_.emplace(id, how);
  }
}

void SharedRanking::rebuildRanks() {
  {
    std::lock_guard lock(keepMu_);
    rebuildWanted_ = rebuildForced_ = true;
  }
  keepWake_.notify_all();
}

bool SharedRanking::settled() const {
  std::lock_guard lock(keepMu_);
  return !rebuildWanted_ && repairs_.empty();
}

}  // namespace quindle::server
