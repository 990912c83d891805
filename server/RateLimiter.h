// How often one client may do something: registrations per address, score
// and profile writes per address and per player id. One interface, so that
// limits shared by several server instances can live outside the process.
#pragma once

#include <sys/socket.h>

#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/Clock.h"

namespace quindle::server {

class Limiter {
 public:
  virtual ~Limiter() = default;
  // Takes one allowance from `key`; false when it has none left (nothing
  // is taken then). Thread-safe.
  virtual bool allow(std::string_view key) = 0;
};

// A token bucket per key, in memory, at most `maxTracked` of them. To make
// room the table lets go of a full bucket (the same as none) or else the
// oldest one with an allowance left, never of one that is spent: a client
// cannot win a fresh allowance by sending many other keys. When every bucket
// is spent, keys beyond the table share one bucket of their own.
class TokenBucketLimiter final : public Limiter {
 public:
  // `burst` at once, refilled at `perMinute`; perMinute 0 never refills.
  TokenBucketLimiter(double burst, double perMinute, Clock clock, size_t maxTracked = 100000);

  bool allow(std::string_view key) override;
  size_t tracked() const;

 private:
  struct Bucket {
    double tokens;
    double at;
    std::list<const std::string*>::iterator age;
  };
  double refill(Bucket& b, double now) const;
  // Frees a place in the table; false when every bucket looked at is spent.
  bool makeRoom(double now);

  double burst_, perSecond_;
  Clock clock_;
  size_t maxTracked_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::list<const std::string*> byAge_;  // least recently used first
  Bucket overflow_;
};

// The key that one client is limited by: the IPv4 address, or the /64 prefix
// of an IPv6 address (one subscriber usually holds a whole /64). IPv4-mapped
// IPv6 addresses count as IPv4.
std::string clientKey(const sockaddr* addr);

}  // namespace quindle::server
