// The ranking: memory answers the reads, the writer thread commits batches
// and then brings memory up to date. A batch's effects on memory are worked
// out before the commit, against memory as the batch's earlier writes will
// leave it, and applied only once the commit has succeeded.
#include "server/Ranking.h"

#include <chrono>

#include "server/ListJson.h"
#include "server/Log.h"
#include "server/LogThrottle.h"
#include "server/RegistrationKeys.h"

namespace quindle::server {
namespace {

constexpr size_t kMaxBatch = 512;
// How long a committed batch vouches for the store's health.
constexpr double kHealthSeconds = 1.0;

// What one queued write will do to memory once its batch is committed.
struct Effect {
  enum class Kind { Answered, Insert, Move, Keep, Probe };
  Kind kind = Kind::Answered;  // Answered: its result is already known
  PlayerId id;
  RankKey before, after;
  int64_t afterAt = 0;  // when `after` was reached
  size_t write = 0;     // its index in the batch's store writes
};

}  // namespace

Ranking::Ranking(Store& store, RankIndex& index, const Countries& countries, int top, Clock clock,
                 const ScoreRules* rules, UnixClock unixClock, double writeWait)
    : store_(store),
      index_(index),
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
          writeWait) {}

Ranking::~Ranking() { stop(); }

size_t Ranking::load() {
  std::unique_lock lock(mu_);
  players_.clear();
  index_.clear();
  size_t skipped = 0;
  store_.forEachKey([&](const StoredKey& k) {
    auto id = PlayerId::parse(k.id);
    if (!id) {
      ++skipped;  // no request can name such a player; leave the row alone
      return;
    }
    RankKey key{k.score, k.seq};
    players_.emplace(*id, Held{key, k.scoreAt});
    index_.insert(key);
  });
  if (skipped) logLine("%zu stored players have ids of another form and cannot be ranked", skipped);
  nextSeq_ = store_.maxSeq() + 1;
  lock.unlock();
  renderList();
  if (listStale_) throw StoreError("cannot read the ranking list");
  return players_.size();
}

void Ranking::start() { queue_.start(); }

void Ranking::stop() { queue_.stop(); }

void Ranking::write(WriteRequest request, WriteDone done) {
  Pending job{std::move(request), std::move(done)};
  if (!queue_.submit(std::move(job))) job.done(WriteResult{WriteResult::Outcome::Failed, {}, {}});
}

void Ranking::checkHealth(WriteDone done) {
  if (clock_() < healthyUntil_.load()) {
    done(WriteResult{});
    return;
  }
  write(HealthCheck{}, std::move(done));
}

void Ranking::commitBatch(std::vector<Pending>& batch) {
  if (batch.empty()) {
    flushFailureLog();
    if (listStale_) renderList();
    return;
  }
  using Kind = Effect::Kind;
  using Outcome = WriteResult::Outcome;
  const int64_t now = unixClock_();
  int64_t seq = nextSeq_;
  // Keys as this batch's earlier writes leave them.
  std::unordered_map<PlayerId, Held, PlayerIdHash> staged;
  auto current = [&](const PlayerId& id) -> std::optional<Held> {
    if (auto s = staged.find(id); s != staged.end()) return s->second;
    if (auto p = players_.find(id); p != players_.end()) return p->second;
    return std::nullopt;
  };

  std::vector<StoreWrite> writes;
  std::vector<Effect> effects(batch.size());
  std::vector<WriteResult> results(batch.size());
  RegistrationKeys keys(store_);
  bool probing = false;
  for (size_t i = 0; i < batch.size(); ++i) {
    Effect& e = effects[i];
    const WriteRequest& r = batch[i].request;
    if (auto* reg = std::get_if<Registration>(&r)) {
      try {
        if (auto given = reg->key ? keys.given(*reg->key) : std::nullopt) {
          auto id = PlayerId::parse(*given);
          if (id && current(*id)) {
            results[i].id = *given;
            results[i].repeated = true;
            continue;  // Answered: the player is there already
          }
        }
      } catch (const StoreError& ex) {
        logLine("cannot look up a registration key: %s", ex.what());
        results[i].outcome = Outcome::Failed;
        continue;
      }
      try {
        do e.id = PlayerId::generate();
        while (current(e.id));  // 2^-128 per draw; checked because it costs nothing
      } catch (const std::exception& ex) {
        logLine("cannot make an id: %s", ex.what());
        results[i].outcome = Outcome::Failed;
        continue;
      }
      e.kind = Kind::Insert;
      e.after = RankKey{0, seq++};
      e.afterAt = now;
      staged[e.id] = Held{e.after, now};
      results[i].id = e.id.text();
      if (reg->key) keys.giving(*reg->key, results[i].id);
      e.write = writes.size();
      writes.push_back(NewPlayer{results[i].id, reg->name, reg->country, e.after.seq, now, reg->key});
      continue;
    }
    if (std::holds_alternative<HealthCheck>(r)) {
      e.kind = Kind::Probe;
      if (!probing) writes.push_back(HealthProbe{now});
      probing = true;
      continue;
    }
    const std::string& idText =
        std::holds_alternative<ScoreChange>(r) ? std::get<ScoreChange>(r).id : std::get<ProfileChange>(r).id;
    auto id = PlayerId::parse(idText);
    std::optional<Held> held = id ? current(*id) : std::nullopt;
    if (!held) {
      results[i].outcome = Outcome::UnknownId;
      continue;
    }
    e.id = *id;
    e.before = e.after = held->key;
    e.afterAt = held->scoreAt;
    if (auto* score = std::get_if<ScoreChange>(&r)) {
      if (auto why = rules_ ? rules_->refuseGain(held->key.score, held->scoreAt, score->score, now) : std::nullopt) {
        results[i] = {Outcome::Refused, {}, std::move(*why)};
        continue;
      }
      e.write = writes.size();
      // Sending the same total again (the board does on every visit) must not
      // make the player look as if they reached it later.
      if (score->score != held->key.score) {
        e.after = RankKey{score->score, seq++};
        e.afterAt = now;
      }
      e.kind = e.after == e.before ? Kind::Keep : Kind::Move;
      staged[e.id] = Held{e.after, e.afterAt};
      writes.push_back(ScoreWrite{idText, ScoreUpdate{e.after.score, score->level, e.after.seq, e.afterAt}, now});
    } else {
      e.write = writes.size();
      e.kind = Kind::Keep;
      writes.push_back(ProfileWrite{idText, std::get<ProfileChange>(r).profile, now});
    }
  }

  std::vector<bool> found;
  bool failed = false;
  if (!writes.empty()) {
    try {
      found = store_.apply(writes);
    } catch (const std::exception& ex) {
      logFailure("storage failed: %s", ex.what());
      failed = true;
    }
  }
  if (failed) {
    healthyUntil_ = 0;
    for (size_t i = 0; i < batch.size(); ++i)
      if (effects[i].kind != Kind::Answered) results[i].outcome = Outcome::Failed;
  } else {
    if (!writes.empty()) healthyUntil_ = clock_() + kHealthSeconds;
    nextSeq_ = seq;
    // The list changes only where a key enters or leaves its first `top`
    // places, or a row there changes; each is checked where it happens.
    bool listChanged = false;
    auto onList = [&](RankKey k) { return index_.position(k) < static_cast<size_t>(top_); };
    std::unique_lock lock(mu_);
    for (size_t i = 0; i < batch.size(); ++i) {
      const Effect& e = effects[i];
      if (e.kind == Kind::Answered || e.kind == Kind::Probe) continue;
      if (!found[e.write]) {
        // Memory knew a player the store does not: memory is left as it is.
        results[i].outcome = Outcome::UnknownId;
        continue;
      }
      if (e.kind == Kind::Insert) {
        players_.emplace(e.id, Held{e.after, e.afterAt});
        index_.insert(e.after);
        listChanged = listChanged || onList(e.after);
      } else if (e.kind == Kind::Move) {
        listChanged = listChanged || onList(e.before);
        index_.erase(e.before);
        index_.insert(e.after);
        players_[e.id] = Held{e.after, e.afterAt};
        listChanged = listChanged || onList(e.after);
      } else if (std::holds_alternative<ProfileChange>(batch[i].request)) {
        listChanged = listChanged || onList(e.after);
      }
    }
    lock.unlock();
    if (listChanged || listStale_) renderList();
  }
  for (size_t i = 0; i < batch.size(); ++i) batch[i].done(results[i]);
}

void Ranking::renderList() {
  std::vector<ListRow> rows;
  try {
    rows = store_.topRows(top_);
  } catch (const std::exception& ex) {
    // The list stays as it was until a render succeeds (retried after the
    // next batch or in a quiet moment).
    logFailure("cannot read the ranking list: %s", ex.what());
    listStale_ = true;
    return;
  }
  auto body = std::make_shared<const std::string>(listBody(rows, countries_));
  std::lock_guard lock(listMu_);
  list_ = std::move(body);
  listStale_ = false;
}

bool Ranking::knows(std::string_view idText) const {
  auto id = PlayerId::parse(idText);
  if (!id) return false;
  std::shared_lock lock(mu_);
  return players_.count(*id) > 0;
}

std::optional<int64_t> Ranking::rank(std::string_view idText) const {
  auto id = PlayerId::parse(idText);
  if (!id) return std::nullopt;
  std::shared_lock lock(mu_);
  auto it = players_.find(*id);
  if (it == players_.end()) return std::nullopt;
  return static_cast<int64_t>(index_.countAbove(it->second.key.score)) + 1;
}

size_t Ranking::playerCount() const {
  std::shared_lock lock(mu_);
  return players_.size();
}

std::shared_ptr<const std::string> Ranking::listJson() const {
  std::lock_guard lock(listMu_);
  return list_;
}

}  // namespace quindle::server
