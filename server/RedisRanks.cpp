// The shared ranks. Every operation is one Lua script, so each runs whole or
// not at all, and a reader never sees a write half done.
#include "server/RedisRanks.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <thread>

#include "server/PlayerId.h"

namespace quindle::server {
namespace {

// Under a prefix of their own: the first layout (members without their
// scores, no player count) is removed by the first rebuild into this one.
constexpr std::string_view kRanks = "quindle:2:ranks";
constexpr std::string_view kMembers = "quindle:2:members";
constexpr std::string_view kPlayers = "quindle:2:players";
constexpr std::string_view kBuilt = "quindle:2:built";
constexpr std::string_view kList = "quindle:2:list";
constexpr std::string_view kRebuild = "quindle:2:rebuild";
constexpr std::string_view kFirstLayout[] = {"quindle:ranks", "quindle:members", "quindle:built", "quindle:list"};

// A member starts with (2^52 - 1 - seq) in 13 hex digits: ZREVRANGE puts
// equal scores in falling member order, so the lowest sequence comes first,
// and Lua reads 13 digits back exactly (2^52 is within a double's 53 bits).
constexpr int64_t kMaxSeq = (int64_t{1} << 52) - 1;

// The members hash holds "score member" for each id, so that a rank is two
// plain reads: the entry, then the count of greater scores.
// put(z, h, n, id, score, member): true when it changed the set.
#define QUINDLE_LUA_PUT                                                                        \
  "local function seqOf(m) return 4503599627370495 - tonumber(string.sub(m, 1, 13), 16) end\n" \
  "local function memberOf(e) return string.sub(e, string.find(e, ' ', 1, true) + 1) end\n"    \
  "local function put(z, h, n, id, score, member)\n"                                           \
  "  local old = redis.call('HGET', h, id)\n"                                                  \
  "  if old then old = memberOf(old) end\n"                                                    \
  "  if old and seqOf(old) >= seqOf(member) then return false, old end\n"                      \
  "  if old then redis.call('ZREM', z, old) else redis.call('INCR', n) end\n"                  \
  "  redis.call('ZADD', z, score, member)\n"                                                   \
  "  redis.call('HSET', h, id, score .. ' ' .. member)\n"                                      \
  "  return true, old\n"                                                                       \
  "end\n"

#define QUINDLE_LUA_NEAR_TOP                         \
  "local function nearTop(z, m, limit)\n"            \
  "  if not m then return false end\n"               \
  "  local r = redis.call('ZREVRANK', z, m)\n"       \
  "  return r ~= false and r ~= nil and r < limit\n" \
  "end\n"

#define QUINDLE_LUA_NOT_BUILT \
  "if redis.call('EXISTS', KEYS[3]) == 0 then return redis.error_reply('NOTBUILT the ranks are not built') end\n"

// KEYS: ranks, members, built, list, rebuild, players. ARGV: id, score, member, limit.
const RedisScript kPut{"put", QUINDLE_LUA_PUT QUINDLE_LUA_NEAR_TOP
                       "local tmp = redis.call('GET', KEYS[5])\n"
                       "if tmp then\n"
                       "  put(KEYS[1] .. tmp, KEYS[2] .. tmp, KEYS[6] .. tmp, ARGV[1], ARGV[2], ARGV[3])\n"
                       "end\n"
                       // The rebuild's copy first: a write the rebuild's snapshot missed must reach it
                       // even while the set itself is not there.
                       QUINDLE_LUA_NOT_BUILT
                       "local limit = tonumber(ARGV[4])\n"
                       "local oldNear = false\n"
                       "local old = redis.call('HGET', KEYS[2], ARGV[1])\n"
                       "if old then oldNear = nearTop(KEYS[1], memberOf(old), limit) end\n"
                       "local changed = put(KEYS[1], KEYS[2], KEYS[6], ARGV[1], ARGV[2], ARGV[3])\n"
                       "if changed and (oldNear or nearTop(KEYS[1], ARGV[3], limit)) then\n"
                       "  redis.call('INCR', KEYS[4])\n"
                       "end\n"
                       "return changed and 1 or 0\n"};

// KEYS: ranks, members, built, list. ARGV: id, limit.
const RedisScript kTouch{"touch", QUINDLE_LUA_NEAR_TOP QUINDLE_LUA_NOT_BUILT
                         "local e = redis.call('HGET', KEYS[2], ARGV[1])\n"
                         "if e then e = string.sub(e, string.find(e, ' ', 1, true) + 1) end\n"
                         "if nearTop(KEYS[1], e, tonumber(ARGV[2])) then\n"
                         "  redis.call('INCR', KEYS[4])\n"
                         "  return 1\n"
                         "end\n"
                         "return 0\n"};

// KEYS: ranks, members, built, list, rebuild, players. ARGV: id.
const RedisScript kRemove{"remove",
                          "local function rm(z, h, n)\n"
                          "  local old = redis.call('HGET', h, ARGV[1])\n"
                          "  if not old then return false end\n"
                          "  redis.call('ZREM', z, string.sub(old, string.find(old, ' ', 1, true) + 1))\n"
                          "  redis.call('HDEL', h, ARGV[1])\n"
                          "  redis.call('DECR', n)\n"
                          "  return true\n"
                          "end\n"
                          "local tmp = redis.call('GET', KEYS[5])\n"
                          "if tmp then rm(KEYS[1] .. tmp, KEYS[2] .. tmp, KEYS[6] .. tmp) end\n" QUINDLE_LUA_NOT_BUILT
                          "if rm(KEYS[1], KEYS[2], KEYS[6]) then redis.call('INCR', KEYS[4]) return 1 end\n"
                          "return 0\n"};

// KEYS: ranks, members, built, list. ARGV: limit or 0 for the version alone.
const RedisScript kTop{"top", QUINDLE_LUA_NOT_BUILT
                       "local v = redis.call('GET', KEYS[4]) or '0'\n"
                       "local n = tonumber(ARGV[1])\n"
                       "if n == 0 then return {v} end\n"
                       "return {v, redis.call('ZREVRANGE', KEYS[1], 0, n - 1, 'WITHSCORES')}\n"};

// KEYS: the rebuild's ranks, members and players, rebuild. ARGV: the
// rebuild's suffix, the lock's time in ms, then id, score, member for each
// player. Each batch renews the lock, so it lapses a few seconds after its
// holder died.
const RedisScript kLoad{"load", QUINDLE_LUA_PUT
                        "if redis.call('GET', KEYS[4]) ~= ARGV[1] then\n"
                        "  return redis.error_reply('LOSTLOCK the rebuild took too long and was given up')\n"
                        "end\n"
                        "for i = 3, #ARGV, 3 do put(KEYS[1], KEYS[2], KEYS[3], ARGV[i], ARGV[i + 1], ARGV[i + 2]) end\n"
                        "redis.call('PEXPIRE', KEYS[4], ARGV[2])\n"
                        "redis.call('PEXPIRE', KEYS[1], ARGV[2])\n"
                        "redis.call('PEXPIRE', KEYS[2], ARGV[2])\n"
                        "redis.call('PEXPIRE', KEYS[3], ARGV[2])\n"
                        "return 0\n"};

// KEYS: ranks, members, built, list, rebuild, players, the rebuild's ranks,
// members and players, then the first layout's keys. ARGV: the rebuild's
// suffix, the run id of this Redis.
const RedisScript kFinish{"finish",
                          "if redis.call('GET', KEYS[5]) ~= ARGV[1] then\n"
                          "  return redis.error_reply('LOSTLOCK the rebuild took too long and was given up')\n"
                          "end\n"
                          "redis.call('UNLINK', KEYS[1], KEYS[2], KEYS[9])\n"
                          "for i = 10, #KEYS do redis.call('UNLINK', KEYS[i]) end\n"
                          "if redis.call('EXISTS', KEYS[7]) == 1 then\n"
                          "  redis.call('RENAME', KEYS[7], KEYS[1])\n"
                          "  redis.call('PERSIST', KEYS[1])\n"
                          "end\n"
                          "if redis.call('EXISTS', KEYS[8]) == 1 then\n"
                          "  redis.call('RENAME', KEYS[8], KEYS[2])\n"
                          "  redis.call('PERSIST', KEYS[2])\n"
                          "end\n"
                          "local n = redis.call('ZCARD', KEYS[1])\n"
                          "redis.call('SET', KEYS[6], n)\n"
                          "redis.call('SET', KEYS[3], ARGV[2])\n"
                          "redis.call('INCR', KEYS[4])\n"
                          "redis.call('DEL', KEYS[5])\n"
                          "return n\n"};

// KEYS: rebuild, the rebuild's ranks, members and players. ARGV: the rebuild's suffix.
const RedisScript kAbandon{"abandon",
                           "if redis.call('GET', KEYS[1]) == ARGV[1] then\n"
                           "  redis.call('DEL', KEYS[1])\n"
                           "  redis.call('UNLINK', KEYS[2], KEYS[3], KEYS[4])\n"
                           "end\n"
                           "return 0\n"};

// KEYS: built, ranks, members, players. ARGV: the stale run id. Forgets a set
// filled by an earlier run of Redis, unless someone rebuilt it meanwhile.
// The set goes with the mark: reads are plain commands that find a player
// only where the set is whole.
const RedisScript kForget{"forget",
                          "if redis.call('GET', KEYS[1]) == ARGV[1] then\n"
                          "  redis.call('DEL', KEYS[1])\n"
                          "  redis.call('UNLINK', KEYS[2], KEYS[3], KEYS[4])\n"
                          "end\n"
                          "return 0\n"};

int64_t parseInteger(std::string_view s, const char* what) {
  int64_t v = 0;
  // Redis gives scores as doubles in text; ours are whole numbers.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size())
    throw RanksError(std::string("Redis answered no number for ") + what);
  return v;
}

}  // namespace

RedisRanks::RedisRanks(RedisPool& pool, int listLimit, std::chrono::milliseconds lockTime)
    : pool_(pool), limit_(std::to_string(listLimit)), lockMs_(std::to_string(std::max<int64_t>(lockTime.count(), 1))) {}

std::string RedisRanks::member(std::string_view id, RankKey key) {
  if (key.seq < 0 || key.seq > kMaxSeq) throw RanksError("sequence number out of range");
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%013llx", static_cast<unsigned long long>(kMaxSeq - key.seq));
  std::string m(prefix, 13);
  m += id;
  return m;
}

RedisPool::Lease RedisRanks::lease() {
  RedisPool::Lease c = pool_.lease();
  if (c.fresh()) {
    // A new connection may mean a new Redis: one restarted from an old
    // snapshot holds a set that misses later writes.
    RedisReply built = c.command({"GET", kBuilt});
    if (built.isError()) throw RanksError("GET: " + std::string(built.text()));
    if (!built.isNil() && built.text() != c.runId()) {
      std::string stale(built.text());
      run(c, kForget, {kBuilt, kRanks, kMembers, kPlayers}, {stale});
    }
  }
  return c;
}

RedisReply RedisRanks::run(RedisPool::Lease& c, const RedisScript& script, const std::vector<std::string_view>& keys,
                           const std::vector<std::string_view>& args) {
  RedisReply r = c.eval(script, keys, args);
  if (r.isError()) {
    std::string text(r.text());
    if (text.rfind("NOTBUILT", 0) == 0) throw RanksNotBuilt("ranks: " + text.substr(9));
    throw RanksError(std::string("ranks, ") + script.name + ": " + text);
  }
  return r;
}

namespace {

// The score in a members entry ("score member"); nullopt for one not ours.
std::optional<std::string_view> entryScore(std::string_view entry) {
  size_t space = entry.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(entry.data(), entry.data() + space, v);
  if (ec != std::errc() || end != entry.data() + space) return std::nullopt;
  return entry.substr(0, space);
}

// Rounds a rank may take while its player's entry keeps changing under it.
constexpr int kMaxRankRounds = 8;
// Entries remembered at most (some 150 bytes each); beyond, new players'
// ranks take their two round trips.
constexpr size_t kMaxSeen = 4'000'000;

}  // namespace

void RedisRanks::advance(const std::vector<Read*>& reads) {
  std::vector<std::vector<std::string>> commands;
  std::vector<Read*> sent;
  for (Read* r : reads) {
    if (r->done) continue;
    sent.push_back(r);
    if (r->kind == Read::Kind::Rank && r->step_ == Read::Step::Look && r->rounds_ == 0) {
      // An entry seen before goes straight to the count, which the entry read
      // after it confirms: one round trip while the player's score stays.
      if (auto seen = seenEntry(r->id)) {
        r->entry_ = std::move(*seen);
        r->score_.assign(*entryScore(r->entry_));
        r->step_ = Read::Step::Count;
      }
    }
    if (r->kind == Read::Kind::Count) {
      commands.push_back({"GET", std::string(kPlayers)});
      continue;
    }
    switch (r->step_) {
      case Read::Step::Look: commands.push_back({"HGET", std::string(kMembers), r->id}); break;
      case Read::Step::Count:
        // The entry read again after the count: unchanged, it held while the
        // count was made, so the rank is one the player had at one moment.
        commands.push_back({"ZCOUNT", std::string(kRanks), "(" + r->score_, "+inf"});
        commands.push_back({"HGET", std::string(kMembers), r->id});
        break;
      case Read::Step::Confirm:
        commands.push_back({"EXISTS", std::string(kBuilt)});
        commands.push_back({"HGET", std::string(kMembers), r->id});
        break;
    }
  }
  if (sent.empty()) return;
  std::vector<RedisReply> replies;
  try {
    auto c = lease();
    replies = c.pipeline(commands);
  } catch (const StoreError&) {
    for (Read* r : sent) {
      r->done = true;
      r->error = std::current_exception();
    }
    return;
  }
  auto fail = [](Read* r, std::exception_ptr e) {
    r->done = true;
    r->error = std::move(e);
  };
  auto unexpected = [&](Read* r) { fail(r, std::make_exception_ptr(RanksError("ranks: unexpected answer"))); };
  auto notBuilt = [&](Read* r) { fail(r, std::make_exception_ptr(RanksNotBuilt("ranks: the ranks are not built"))); };
  // Takes an entry of the members hash: the count next, or a look whether the set is there.
  auto takeEntry = [&](Read* r, const RedisReply& e) {
    if (e.isNil()) {
      r->step_ = Read::Step::Confirm;
      return;
    }
    auto score = e->type == REDIS_REPLY_STRING ? entryScore(e.text()) : std::nullopt;
    if (!score) return unexpected(r);
    r->entry_.assign(e.text());
    r->score_.assign(*score);
    r->step_ = Read::Step::Count;
  };
  size_t at = 0;
  for (Read* r : sent) {
    if (r->kind == Read::Kind::Count) {
      const RedisReply& n = replies[at++];
      if (n.isNil()) notBuilt(r);
      else if (n.isError() || n->type != REDIS_REPLY_STRING)
        unexpected(r);
      else {
        r->done = true;
        r->value = parseInteger(n.text(), "the number of players");
      }
      continue;
    }
    switch (r->step_) {
      case Read::Step::Look: {
        const RedisReply& e = replies[at++];
        if (e.isError()) unexpected(r);
        else
          takeEntry(r, e);
        break;
      }
      case Read::Step::Count: {
        const RedisReply& n = replies[at++];
        const RedisReply& e = replies[at++];
        if (n.isError() || n->type != REDIS_REPLY_INTEGER || e.isError()) {
          unexpected(r);
        } else if (!e.isNil() && e.text() == r->entry_) {
          r->done = true;
          r->value = n->integer + 1;
          see(r->id, r->entry_);
        } else if (++r->rounds_ >= kMaxRankRounds) {
          fail(r, std::make_exception_ptr(RanksError("ranks: the player's score changed at every look")));
        } else {
          takeEntry(r, e);
        }
        break;
      }
      case Read::Step::Confirm: {
        const RedisReply& b = replies[at++];
        const RedisReply& e = replies[at++];
        if (b.isError() || b->type != REDIS_REPLY_INTEGER || e.isError()) {
          unexpected(r);
        } else if (b->integer == 0) {
          notBuilt(r);
        } else if (e.isNil()) {
          r->done = true;  // the set is whole and has no such player
          r->value.reset();
          unsee(r->id);
        } else if (++r->rounds_ >= kMaxRankRounds) {
          fail(r, std::make_exception_ptr(RanksError("ranks: the player's score changed at every look")));
        } else {
          takeEntry(r, e);
        }
        break;
      }
    }
  }
}

std::optional<std::string> RedisRanks::seenEntry(const std::string& id) const {
  std::lock_guard lock(seenMu_);
  auto it = seen_.find(id);
  if (it == seen_.end()) return std::nullopt;
  return it->second;
}

void RedisRanks::see(const std::string& id, const std::string& entry) {
  std::lock_guard lock(seenMu_);
  auto it = seen_.find(id);
  if (it != seen_.end()) it->second = entry;
  else if (seen_.size() < kMaxSeen)
    seen_.emplace(id, entry);
}

void RedisRanks::unsee(const std::string& id) {
  std::lock_guard lock(seenMu_);
  seen_.erase(id);
}

std::optional<int64_t> RedisRanks::rank(std::string_view id) {
  Read r;
  r.id.assign(id);
  while (!r.done) advance({&r});
  if (r.error) std::rethrow_exception(r.error);
  return r.value;
}

int64_t RedisRanks::count() {
  Read r;
  r.kind = Read::Kind::Count;
  while (!r.done) advance({&r});
  if (r.error) std::rethrow_exception(r.error);
  return *r.value;
}

int64_t RedisRanks::listVersion() {
  auto c = lease();
  RedisReply r = run(c, kTop, {kRanks, kMembers, kBuilt, kList}, {"0"});
  if (r->type != REDIS_REPLY_ARRAY || r->elements != 1) throw RanksError("list version: unexpected answer");
  return parseInteger({r->element[0]->str, r->element[0]->len}, "the list version");
}

RedisRanks::Top RedisRanks::top(int limit) {
  auto c = lease();
  std::string n = std::to_string(limit);
  RedisReply r = run(c, kTop, {kRanks, kMembers, kBuilt, kList}, {n});
  if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || r->element[1]->type != REDIS_REPLY_ARRAY)
    throw RanksError("top: unexpected answer");
  Top top;
  top.version = parseInteger({r->element[0]->str, r->element[0]->len}, "the list version");
  const redisReply* rows = r->element[1];
  for (size_t i = 0; i + 1 < rows->elements; i += 2) {
    std::string_view m(rows->element[i]->str, rows->element[i]->len);
    if (m.size() <= 13) continue;  // not one of ours
    top.players.emplace_back(std::string(m.substr(13)),
                             parseInteger({rows->element[i + 1]->str, rows->element[i + 1]->len}, "a score"));
  }
  return top;
}

void RedisRanks::put(std::string_view id, RankKey key) {
  std::string m = member(id, key), score = std::to_string(key.score);
  auto c = lease();
  run(c, kPut, {kRanks, kMembers, kBuilt, kList, kRebuild, kPlayers}, {id, score, m, limit_});
}

void RedisRanks::touch(std::string_view id) {
  auto c = lease();
  run(c, kTouch, {kRanks, kMembers, kBuilt, kList}, {id, limit_});
}

void RedisRanks::remove(std::string_view id) {
  auto c = lease();
  run(c, kRemove, {kRanks, kMembers, kBuilt, kList, kRebuild, kPlayers}, {id});
}

void RedisRanks::apply(const std::vector<Change>& changes) {
  if (changes.empty()) return;
  auto c = lease();
  std::vector<std::vector<std::string>> commands;
  for (const Change& ch : changes) {
    switch (ch.kind) {
      case Change::Kind::Put:
        commands.push_back({"EVALSHA", c.sha(kPut), "6", std::string(kRanks), std::string(kMembers),
                            std::string(kBuilt), std::string(kList), std::string(kRebuild), std::string(kPlayers),
                            ch.id, std::to_string(ch.key.score), member(ch.id, ch.key), limit_});
        break;
      case Change::Kind::Touch:
        commands.push_back({"EVALSHA", c.sha(kTouch), "4", std::string(kRanks), std::string(kMembers),
                            std::string(kBuilt), std::string(kList), ch.id, limit_});
        break;
      case Change::Kind::Remove:
        commands.push_back({"EVALSHA", c.sha(kRemove), "6", std::string(kRanks), std::string(kMembers),
                            std::string(kBuilt), std::string(kList), std::string(kRebuild), std::string(kPlayers),
                            ch.id});
        break;
    }
  }
  for (const RedisReply& r : c.pipeline(commands)) {
    if (!r.isError()) continue;
    std::string text(r.text());
    if (text.rfind("NOTBUILT", 0) == 0) throw RanksNotBuilt("ranks: " + text.substr(9));
    throw RanksError("ranks: " + text);
  }
}

bool RedisRanks::built() {
  auto c = lease();
  RedisReply r = c.command({"GET", kBuilt});
  if (r.isError()) throw RanksError("GET: " + std::string(r.text()));
  return !r.isNil() && r.text() == c.runId();
}

std::optional<size_t> RedisRanks::rebuild(Store& store, std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait;
  const std::string suffix = "~" + PlayerId::generate().text();
  for (;;) {
    {
      auto c = lease();
      RedisReply r = c.command({"SET", kRebuild, suffix, "NX", "PX", lockMs_});
      if (r.isError()) throw RanksError("SET: " + std::string(r.text()));
      if (!r.isNil()) break;  // the lock is ours
    }
    // Another server is rebuilding: its set will hold everything ours would.
    // Should it die, its lock lapses within lockMs_ and is taken at once.
    for (;;) {
      if (Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(50), deadline - Clock::now()));
      auto c = lease();
      RedisReply r = c.command({"EXISTS", kRebuild});
      if (r->type == REDIS_REPLY_INTEGER && r->integer == 0) break;
    }
    if (built()) return static_cast<size_t>(count());
  }

  const std::string ranks = std::string(kRanks) + suffix, members = std::string(kMembers) + suffix,
                    players = std::string(kPlayers) + suffix;
  try {
    std::vector<std::string> batch;
    auto flush = [&] {
      if (batch.empty()) return;
      std::vector<std::string_view> args = {suffix, lockMs_};
      args.insert(args.end(), batch.begin(), batch.end());
      auto c = lease();
      run(c, kLoad, {ranks, members, players, kRebuild}, args);
      batch.clear();
    };
    // Remembered once the set holds them (after the finish), so that an
    // entry remembered is one Redis has held.
    std::vector<std::pair<std::string, std::string>> loaded;
    // Writes from here on reach the rebuild's keys too (see kPut), and the
    // store's snapshot below is taken after this point, so nothing falls
    // between the two. The lock is renewed with the first batch, so the
    // snapshot must be taken within lockMs_.
    store.forEachKey([&](const StoredKey& k) {
      if (!PlayerId::parse(k.id)) return;  // no request can name such a player
      batch.push_back(k.id);
      batch.push_back(std::to_string(k.score));
      batch.push_back(member(k.id, {k.score, k.seq}));
      if (loaded.size() < kMaxSeen) loaded.emplace_back(k.id, batch[batch.size() - 2] + ' ' + batch.back());
      if (batch.size() >= 3 * 1000) flush();
    });
    flush();
    auto c = lease();
    std::vector<std::string_view> keys = {kRanks, kMembers, kBuilt, kList, kRebuild, kPlayers, ranks, members, players};
    keys.insert(keys.end(), std::begin(kFirstLayout), std::end(kFirstLayout));
    RedisReply r = run(c, kFinish, keys, {suffix, c.runId()});
    {
      std::lock_guard lock(seenMu_);
      for (auto& [id, entry] : loaded)
        if (seen_.size() < kMaxSeen || seen_.count(id)) seen_[std::move(id)] = std::move(entry);
    }
    return static_cast<size_t>(r->integer);
  } catch (...) {
    try {
      auto c = lease();
      run(c, kAbandon, {kRebuild, ranks, members, players}, {suffix});
    } catch (const StoreError&) {
      // The lock runs out by itself.
    }
    throw;
  }
}

}  // namespace quindle::server
