// Token buckets per key, and the key of a client address.
#include "rate_limiter.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace quindle::server {

TokenBucketLimiter::TokenBucketLimiter(double burst, double perMinute, Clock clock, size_t maxTracked)
    : burst_(burst), perSecond_(perMinute / 60.0), clock_(std::move(clock)), maxTracked_(maxTracked) {}

double TokenBucketLimiter::refill(Bucket& b, double now) const {
  b.tokens = std::min(burst_, b.tokens + (now - b.at) * perSecond_);
  b.at = now;
  return b.tokens;
}

bool TokenBucketLimiter::allow(std::string_view key) {
  std::lock_guard lock(mu_);
  double now = clock_();
  std::string who(key);
  auto it = buckets_.find(who);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxTracked_) {
      // A full bucket is the same as no bucket, so forgetting those loses
      // nothing; this keeps the table bounded under many addresses.
      for (auto b = buckets_.begin(); b != buckets_.end();)
        b = refill(b->second, now) >= burst_ ? buckets_.erase(b) : std::next(b);
      if (buckets_.size() >= maxTracked_) buckets_.clear();
    }
    it = buckets_.emplace(who, Bucket{burst_, now}).first;
  }
  if (refill(it->second, now) < 1.0) return false;
  it->second.tokens -= 1.0;
  return true;
}

std::string clientKey(const sockaddr* addr) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (!addr) return "?";
  if (addr->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
    return buf;
  }
  if (addr->sa_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
      in_addr v4;
      std::memcpy(&v4, in6->sin6_addr.s6_addr + 12, 4);
      inet_ntop(AF_INET, &v4, buf, sizeof buf);
      return buf;
    }
    in6_addr prefix = in6->sin6_addr;
    std::memset(prefix.s6_addr + 8, 0, 8);
    inet_ntop(AF_INET6, &prefix, buf, sizeof buf);
    return std::string(buf) + "/64";
  }
  return "?";
}

}  // namespace quindle::server
