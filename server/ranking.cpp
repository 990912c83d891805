// The ranking: store first, then memory. Only writers touch players_ and
// index_, and they hold writeMu_, so a writer may read both without indexMu_;
// it takes indexMu_ exclusively only to change them.
#include "ranking.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace quindle::server {

int64_t unixNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

Ranking::Ranking(Store& store, const Countries& countries, int top) : store_(store), countries_(countries), top_(top) {}

size_t Ranking::load() {
  std::lock_guard w(writeMu_);
  std::unique_lock i(indexMu_);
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
    players_.emplace(*id, key);
    index_.insert(key);
  });
  if (skipped)
    std::fprintf(stderr, "quindle-server: %zu stored players have ids of another form and cannot be ranked\n", skipped);
  nextSeq_ = store_.maxSeq() + 1;
  invalidateList();
  return players_.size();
}

void Ranking::invalidateList() {
  std::lock_guard c(cacheMu_);
  list_.reset();
}

std::optional<PlayerId> Ranking::known(std::string_view id) const {
  auto parsed = PlayerId::parse(id);
  if (!parsed || !players_.count(*parsed)) return std::nullopt;
  return parsed;
}

std::string Ranking::registerPlayer(const std::string& name, const std::optional<std::string>& country) {
  std::lock_guard w(writeMu_);
  PlayerId id;
  do id = PlayerId::generate();
  while (players_.count(id));  // 2^-128 per draw; checked because it costs nothing
  RankKey key{0, nextSeq_};
  store_.addPlayers({NewPlayer{id.text(), name, country, key.seq, unixNow()}});
  ++nextSeq_;
  bool onList;
  {
    std::unique_lock i(indexMu_);
    players_.emplace(id, key);
    index_.insert(key);
    onList = index_.position(key) < static_cast<size_t>(top_);
  }
  if (onList) invalidateList();
  return id.text();
}

bool Ranking::updateProfile(std::string_view idText, const Profile& profile) {
  std::lock_guard w(writeMu_);
  auto id = known(idText);
  if (!id) return false;
  if (!store_.updateProfile(idText, profile, unixNow())) return false;
  if (index_.position(players_.at(*id)) < static_cast<size_t>(top_)) invalidateList();
  return true;
}

bool Ranking::updateScore(std::string_view idText, int64_t score, int level) {
  std::lock_guard w(writeMu_);
  auto id = known(idText);
  if (!id) return false;
  RankKey old = players_.at(*id);
  // Sending the same total again (the board does on every visit) must not
  // make the player look as if they reached it later.
  bool changed = score != old.score;
  RankKey key{score, changed ? nextSeq_ : old.seq};
  if (!store_.updateScore(idText, ScoreUpdate{key.score, level, key.seq}, unixNow())) return false;
  if (!changed) return true;
  ++nextSeq_;
  bool onList;
  {
    std::unique_lock i(indexMu_);
    onList = index_.position(old) < static_cast<size_t>(top_);
    index_.erase(old);
    index_.insert(key);
    players_[*id] = key;
    onList = onList || index_.position(key) < static_cast<size_t>(top_);
  }
  if (onList) invalidateList();
  return true;
}

std::optional<int64_t> Ranking::rank(std::string_view idText) const {
  auto id = PlayerId::parse(idText);
  if (!id) return std::nullopt;
  std::shared_lock i(indexMu_);
  auto it = players_.find(*id);
  if (it == players_.end()) return std::nullopt;
  return static_cast<int64_t>(index_.countAbove(it->second.score)) + 1;
}

size_t Ranking::playerCount() const {
  std::shared_lock i(indexMu_);
  return players_.size();
}

std::shared_ptr<const std::string> Ranking::listJson() {
  {
    std::lock_guard c(cacheMu_);
    if (list_) return list_;
  }
  // Rendering under writeMu_ means no write can land between reading the rows
  // and publishing them, so a published list is never older than the store.
  std::lock_guard w(writeMu_);
  {
    std::lock_guard c(cacheMu_);
    if (list_) return list_;
  }
  auto rows = store_.topRows(top_);
  auto out = nlohmann::ordered_json::array();
  for (const auto& r : rows) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    if (r.country) {
      if (auto name = countries_.name(*r.country)) {
        row["country"] = *r.country;
        row["country_name"] = *name;
      }
    }
    row["playername"] = r.name;
    if (r.gender) row["gender"] = *r.gender;
    if (r.age) row["age"] = *r.age;
    row["total_score"] = r.score;
    out.push_back(std::move(row));
  }
  auto body = std::make_shared<const std::string>(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  std::lock_guard c(cacheMu_);
  list_ = body;
  return body;
}

}  // namespace quindle::server
