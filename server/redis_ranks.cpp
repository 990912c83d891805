// The shared ranks. Every operation is one Lua script, so each runs whole or
// not at all, and a reader never sees a write half done.
#include "redis_ranks.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <thread>

#include "player_id.h"

namespace quindle::server {
namespace {

constexpr std::string_view kRanks = "quindle:ranks";
constexpr std::string_view kMembers = "quindle:members";
constexpr std::string_view kBuilt = "quindle:built";
constexpr std::string_view kList = "quindle:list";
constexpr std::string_view kRebuild = "quindle:rebuild";

// A member starts with (2^52 - 1 - seq) in 13 hex digits: ZREVRANGE puts
// equal scores in falling member order, so the lowest sequence comes first,
// and Lua reads 13 digits back exactly (2^52 is within a double's 53 bits).
constexpr int64_t kMaxSeq = (int64_t{1} << 52) - 1;

// put(z, h, id, score, member): true when it changed the set.
#define QUINDLE_LUA_PUT                                                                        \
  "local function seqOf(m) return 4503599627370495 - tonumber(string.sub(m, 1, 13), 16) end\n" \
  "local function put(z, h, id, score, member)\n"                                              \
  "  local old = redis.call('HGET', h, id)\n"                                                  \
  "  if old and seqOf(old) >= seqOf(member) then return false, old end\n"                      \
  "  if old then redis.call('ZREM', z, old) end\n"                                             \
  "  redis.call('ZADD', z, score, member)\n"                                                   \
  "  redis.call('HSET', h, id, member)\n"                                                      \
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

// KEYS: ranks, members, built, list, rebuild. ARGV: id, score, member, limit.
const RedisScript kPut{"put", QUINDLE_LUA_PUT QUINDLE_LUA_NEAR_TOP
                       "local tmp = redis.call('GET', KEYS[5])\n"
                       "if tmp then put(KEYS[1] .. tmp, KEYS[2] .. tmp, ARGV[1], ARGV[2], ARGV[3]) end\n"
                       // The rebuild's copy first: a write the rebuild's snapshot missed must reach it
                       // even while the set itself is not there.
                       QUINDLE_LUA_NOT_BUILT
                       "local limit = tonumber(ARGV[4])\n"
                       "local oldNear = false\n"
                       "local old = redis.call('HGET', KEYS[2], ARGV[1])\n"
                       "if old then oldNear = nearTop(KEYS[1], old, limit) end\n"
                       "local changed = put(KEYS[1], KEYS[2], ARGV[1], ARGV[2], ARGV[3])\n"
                       "if changed and (oldNear or nearTop(KEYS[1], ARGV[3], limit)) then\n"
                       "  redis.call('INCR', KEYS[4])\n"
                       "end\n"
                       "return changed and 1 or 0\n"};

// KEYS: ranks, members, built, list. ARGV: id, limit.
const RedisScript kTouch{"touch", QUINDLE_LUA_NEAR_TOP QUINDLE_LUA_NOT_BUILT
                         "if nearTop(KEYS[1], redis.call('HGET', KEYS[2], ARGV[1]), tonumber(ARGV[2])) then\n"
                         "  redis.call('INCR', KEYS[4])\n"
                         "  return 1\n"
                         "end\n"
                         "return 0\n"};

// KEYS: ranks, members, built, list, rebuild. ARGV: id.
const RedisScript kRemove{"remove",
                          "local function rm(z, h)\n"
                          "  local old = redis.call('HGET', h, ARGV[1])\n"
                          "  if old then redis.call('ZREM', z, old); redis.call('HDEL', h, ARGV[1]) end\n"
                          "  return old\n"
                          "end\n"
                          "local tmp = redis.call('GET', KEYS[5])\n"
                          "if tmp then rm(KEYS[1] .. tmp, KEYS[2] .. tmp) end\n" QUINDLE_LUA_NOT_BUILT
                          "if rm(KEYS[1], KEYS[2]) then redis.call('INCR', KEYS[4]) return 1 end\n"
                          "return 0\n"};

// KEYS: ranks, members, built. ARGV: id. -1 for an unknown id.
const RedisScript kRank{"rank", QUINDLE_LUA_NOT_BUILT
                        "local m = redis.call('HGET', KEYS[2], ARGV[1])\n"
                        "if not m then return -1 end\n"
                        "local s = redis.call('ZSCORE', KEYS[1], m)\n"
                        "return redis.call('ZCOUNT', KEYS[1], '(' .. s, '+inf') + 1\n"};

// KEYS: ranks, members, built.
const RedisScript kCount{"count", QUINDLE_LUA_NOT_BUILT "return redis.call('ZCARD', KEYS[1])\n"};

// KEYS: ranks, members, built, list. ARGV: limit or 0 for the version alone.
const RedisScript kTop{"top", QUINDLE_LUA_NOT_BUILT
                       "local v = redis.call('GET', KEYS[4]) or '0'\n"
                       "local n = tonumber(ARGV[1])\n"
                       "if n == 0 then return {v} end\n"
                       "return {v, redis.call('ZREVRANGE', KEYS[1], 0, n - 1, 'WITHSCORES')}\n"};

// KEYS: the rebuild's ranks and members, rebuild. ARGV: the rebuild's suffix,
// the lock's time in ms, then id, score, member for each player. Each batch
// renews the lock, so it lapses a few seconds after its holder died.
const RedisScript kLoad{"load", QUINDLE_LUA_PUT
                        "if redis.call('GET', KEYS[3]) ~= ARGV[1] then\n"
                        "  return redis.error_reply('LOSTLOCK the rebuild took too long and was given up')\n"
                        "end\n"
                        "for i = 3, #ARGV, 3 do put(KEYS[1], KEYS[2], ARGV[i], ARGV[i + 1], ARGV[i + 2]) end\n"
                        "redis.call('PEXPIRE', KEYS[3], ARGV[2])\n"
                        "redis.call('PEXPIRE', KEYS[1], ARGV[2])\n"
                        "redis.call('PEXPIRE', KEYS[2], ARGV[2])\n"
                        "return 0\n"};

// KEYS: ranks, members, built, list, rebuild, the rebuild's ranks and
// members. ARGV: the rebuild's suffix, the run id of this Redis.
const RedisScript kFinish{"finish",
                          "if redis.call('GET', KEYS[5]) ~= ARGV[1] then\n"
                          "  return redis.error_reply('LOSTLOCK the rebuild took too long and was given up')\n"
                          "end\n"
                          "redis.call('UNLINK', KEYS[1], KEYS[2])\n"
                          "if redis.call('EXISTS', KEYS[6]) == 1 then\n"
                          "  redis.call('RENAME', KEYS[6], KEYS[1])\n"
                          "  redis.call('PERSIST', KEYS[1])\n"
                          "end\n"
                          "if redis.call('EXISTS', KEYS[7]) == 1 then\n"
                          "  redis.call('RENAME', KEYS[7], KEYS[2])\n"
                          "  redis.call('PERSIST', KEYS[2])\n"
                          "end\n"
                          "redis.call('SET', KEYS[3], ARGV[2])\n"
                          "redis.call('INCR', KEYS[4])\n"
                          "redis.call('DEL', KEYS[5])\n"
                          "return redis.call('ZCARD', KEYS[1])\n"};

// KEYS: rebuild, the rebuild's ranks and members. ARGV: the rebuild's suffix.
const RedisScript kAbandon{"abandon",
                           "if redis.call('GET', KEYS[1]) == ARGV[1] then\n"
                           "  redis.call('DEL', KEYS[1])\n"
                           "  redis.call('UNLINK', KEYS[2], KEYS[3])\n"
                           "end\n"
                           "return 0\n"};

// KEYS: built. ARGV: the stale run id. Forgets a set filled by an earlier run
// of Redis, unless someone rebuilt it meanwhile.
const RedisScript kForget{"forget",
                          "if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end\n"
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
      run(c, kForget, {kBuilt}, {stale});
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

std::optional<int64_t> RedisRanks::rank(std::string_view id) {
  auto c = lease();
  RedisReply r = run(c, kRank, {kRanks, kMembers, kBuilt}, {id});
  if (r->type != REDIS_REPLY_INTEGER) throw RanksError("rank: unexpected answer");
  if (r->integer < 0) return std::nullopt;
  return r->integer;
}

int64_t RedisRanks::count() {
  auto c = lease();
  RedisReply r = run(c, kCount, {kRanks, kMembers, kBuilt}, {});
  if (r->type != REDIS_REPLY_INTEGER) throw RanksError("count: unexpected answer");
  return r->integer;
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
  run(c, kPut, {kRanks, kMembers, kBuilt, kList, kRebuild}, {id, score, m, limit_});
}

void RedisRanks::touch(std::string_view id) {
  auto c = lease();
  run(c, kTouch, {kRanks, kMembers, kBuilt, kList}, {id, limit_});
}

void RedisRanks::remove(std::string_view id) {
  auto c = lease();
  run(c, kRemove, {kRanks, kMembers, kBuilt, kList, kRebuild}, {id});
}

void RedisRanks::apply(const std::vector<Change>& changes) {
  if (changes.empty()) return;
  auto c = lease();
  std::vector<std::vector<std::string>> commands;
  for (const Change& ch : changes) {
    switch (ch.kind) {
      case Change::Kind::Put:
        commands.push_back({"EVALSHA", c.sha(kPut), "5", std::string(kRanks), std::string(kMembers),
                            std::string(kBuilt), std::string(kList), std::string(kRebuild), ch.id,
                            std::to_string(ch.key.score), member(ch.id, ch.key), limit_});
        break;
      case Change::Kind::Touch:
        commands.push_back({"EVALSHA", c.sha(kTouch), "4", std::string(kRanks), std::string(kMembers),
                            std::string(kBuilt), std::string(kList), ch.id, limit_});
        break;
      case Change::Kind::Remove:
        commands.push_back({"EVALSHA", c.sha(kRemove), "5", std::string(kRanks), std::string(kMembers),
                            std::string(kBuilt), std::string(kList), std::string(kRebuild), ch.id});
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

  const std::string ranks = std::string(kRanks) + suffix, members = std::string(kMembers) + suffix;
  try {
    std::vector<std::string> batch;
    auto flush = [&] {
      if (batch.empty()) return;
      std::vector<std::string_view> args = {suffix, lockMs_};
      args.insert(args.end(), batch.begin(), batch.end());
      auto c = lease();
      run(c, kLoad, {ranks, members, kRebuild}, args);
      batch.clear();
    };
    // Writes from here on reach the rebuild's keys too (see kPut), and the
    // store's snapshot below is taken after this point, so nothing falls
    // between the two. The lock is renewed with the first batch, so the
    // snapshot must be taken within lockMs_.
    store.forEachKey([&](const StoredKey& k) {
      if (!PlayerId::parse(k.id)) return;  // no request can name such a player
      batch.push_back(k.id);
      batch.push_back(std::to_string(k.score));
      batch.push_back(member(k.id, {k.score, k.seq}));
      if (batch.size() >= 3 * 1000) flush();
    });
    flush();
    auto c = lease();
    RedisReply r = run(c, kFinish, {kRanks, kMembers, kBuilt, kList, kRebuild, ranks, members}, {suffix, c.runId()});
    return static_cast<size_t>(r->integer);
  } catch (...) {
    try {
      auto c = lease();
      run(c, kAbandon, {kRebuild, ranks, members}, {suffix});
    } catch (const StoreError&) {
      // The lock runs out by itself.
    }
    throw;
  }
}

}  // namespace quindle::server
