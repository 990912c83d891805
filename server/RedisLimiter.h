// A limiter whose allowances live in Redis, so that they hold across every
// server that shares it: a token bucket per key, as TokenBucketLimiter keeps
// in memory. Thread-safe.
#pragma once

#include <string>

#include "server/Clock.h"
#include "server/RateLimiter.h"
#include "server/RedisPool.h"

namespace quindle::server {

class RedisLimiter final : public Limiter {
 public:
  // `name` keeps this limiter's buckets apart from the others'. Without a
  // clock, time is Redis's own, the one clock all servers share.
  RedisLimiter(RedisPool& pool, std::string name, double burst, double perMinute, Clock clock = {});

  // Throws RanksError when Redis cannot answer.
  bool allow(std::string_view key) override;

 private:
  RedisPool& pool_;
  std::string prefix_, burst_, perSecond_;
  Clock clock_;
};

}  // namespace quindle::server
