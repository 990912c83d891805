// Token buckets per key, and the key of a client address.
#include "server/RateLimiter.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace quindle::server {

namespace {

// Buckets looked at, oldest first, to find one to let go: the cost of a new
// key stays bounded however many spent buckets the table holds.
constexpr int kEvictionScan = 64;

}  // namespace

TokenBucketLimiter::TokenBucketLimiter(double burst, double perMinute, Clock clock, size_t maxTracked)
    : burst_(burst),
      perSecond_(perMinute / 60.0),
      clock_(std::move(clock)),
      maxTracked_(std::max<size_t>(maxTracked, 1)),
      overflow_{burst, 0, {}} {
  overflow_.at = clock_();
}

// Buckets are topped up lazily, when looked at. With burst 10 and 30 per minute (0.5 per second),
// 2 tokens become 5 after 6 seconds, and 10 after 16 or more. A clock that steps back adds nothing
// and leaves `at` alone, so no stretch of time is credited twice.
double TokenBucketLimiter::refill(Bucket& b, double now) const {
  b.tokens = std::min(burst_, b.tokens + std::max(0.0, now - b.at) * perSecond_);
  b.at = std::max(b.at, now);
  return b.tokens;
}

// The caller holds mu_.
bool TokenBucketLimiter::makeRoom(double now) {
  auto victim = buckets_.end();
  auto look = byAge_.begin();
  for (int i = 0; i < kEvictionScan && look != byAge_.end(); ++i) {
    auto it = buckets_.find(**look);
    // Taken before the splice below, which would leave `look` last in the list and end the scan
    // early.
    auto next = std::next(look);
    double tokens = refill(it->second, now);
    if (tokens >= burst_) {
      victim = it;
      break;
    }
    // Only the first such bucket is remembered, while the scan goes on for a full one.
    if (tokens >= 1.0) {
      if (victim == buckets_.end()) victim = it;
    } else {
      // Spent: kept, and moved out of the way of the next search.
      byAge_.splice(byAge_.end(), byAge_, look);
    }
    look = next;
  }
  if (victim == buckets_.end()) return false;
  // The list entry goes first: its iterator is stored in the bucket, and it points at the key that
  // the map erase destroys.
  byAge_.erase(victim->second.age);
  buckets_.erase(victim);
  return true;
}

bool TokenBucketLimiter::allow(std::string_view key) {
  std::lock_guard lock(mu_);
  double now = clock_();
  std::string who(key);
  auto it = buckets_.find(who);
  Bucket* b = nullptr;
  if (it != buckets_.end()) {
    byAge_.splice(byAge_.end(), byAge_, it->second.age);
    b = &it->second;
  } else if (buckets_.size() < maxTracked_ || makeRoom(now)) {
    it = buckets_.emplace(std::move(who), Bucket{burst_, now, {}}).first;
    // The list points at the map's own key, which stays put when the table rehashes.
    it->second.age = byAge_.insert(byAge_.end(), &it->first);
    b = &it->second;
  } else {
    b = &overflow_;
  }
  // A refused call still refreshes the bucket's time and its place in the age order.
  if (refill(*b, now) < 1.0) return false;
  b->tokens -= 1.0;
  return true;
}

size_t TokenBucketLimiter::tracked() const {
  std::lock_guard lock(mu_);
  return buckets_.size();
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
      // The last 4 of the 16 bytes hold the IPv4 address, already in network order.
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
