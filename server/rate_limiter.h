// Token buckets per client address, for registrations. Thread-safe.
#pragma once

#include <sys/socket.h>

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quindle::server {

// Seconds on a monotonic clock; tests pass a virtual one.
using Clock = std::function<double()>;
Clock steadyClock();

class RateLimiter {
 public:
  // `burst` requests at once, refilled at `perMinute`; perMinute 0 never refills.
  RateLimiter(double burst, double perMinute, Clock clock, size_t maxTracked = 100000);

  // Takes one token from the bucket of `who`; false when it is empty.
  bool allow(const std::string& who);

 private:
  struct Bucket {
    double tokens;
    double at;
  };
  double refill(Bucket& b, double now) const;

  double burst_, perSecond_;
  Clock clock_;
  size_t maxTracked_;
  std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// The key that one client is limited by: the IPv4 address, or the /64 prefix
// of an IPv6 address (one subscriber usually holds a whole /64). IPv4-mapped
// IPv6 addresses count as IPv4.
std::string clientKey(const sockaddr* addr);

}  // namespace quindle::server
