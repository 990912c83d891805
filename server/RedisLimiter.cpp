// Token buckets in Redis, one hash per key ("tokens", "at"), each let go once
// it would be full again: a full bucket is the same as none.
#include "server/RedisLimiter.h"

#include <cstdio>

namespace quindle::server {
namespace {

// KEYS: the bucket. ARGV: burst, refill per second, now in seconds (empty:
// Redis's clock). 1 when allowed.
const RedisScript kTake{"take_token",
                        "local now = tonumber(ARGV[3])\n"
                        "if not now then\n"
                        "  local t = redis.call('TIME')\n"
                        "  now = tonumber(t[1]) + tonumber(t[2]) / 1000000\n"
                        "end\n"
                        "local burst, rate = tonumber(ARGV[1]), tonumber(ARGV[2])\n"
                        "local b = redis.call('HMGET', KEYS[1], 'tokens', 'at')\n"
                        "local tokens = tonumber(b[1]) or burst\n"
                        "local at = tonumber(b[2]) or now\n"
                        "if now > at then tokens = math.min(burst, tokens + (now - at) * rate) end\n"
                        "if tokens < 1 then return 0 end\n"
                        "tokens = tokens - 1\n"
                        "redis.call('HSET', KEYS[1], 'tokens', string.format('%.17g', tokens),"
                        " 'at', string.format('%.17g', math.max(now, at)))\n"
                        "local ttl = 86400\n"
                        "if rate > 0 then ttl = math.min(ttl, math.ceil((burst - tokens) / rate) + 1) end\n"
                        "redis.call('EXPIRE', KEYS[1], ttl)\n"
                        "return 1\n"};

std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace

RedisLimiter::RedisLimiter(RedisPool& pool, std::string name, double burst, double perMinute, Clock clock)
    : pool_(pool),
      prefix_("quindle:limit:" + name + ":"),
      burst_(number(burst)),
      perSecond_(number(perMinute / 60.0)),
      clock_(std::move(clock)) {}

bool RedisLimiter::allow(std::string_view key) {
  std::string bucket = prefix_;
  bucket += key;
  std::string now = clock_ ? number(clock_()) : "";
  auto c = pool_.lease();
  RedisReply r = c.eval(kTake, {bucket}, {burst_, perSecond_, now});
  if (r.isError()) throw RanksError("limit: " + std::string(r.text()));
  if (r->type != REDIS_REPLY_INTEGER) throw RanksError("limit: unexpected answer");
  return r->integer == 1;
}

}  // namespace quindle::server
