// Seconds on a monotonic clock, as a function so that tests can pass a
// virtual one; and the wall clock's Unix seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace quindle::server {

using Clock = std::function<double()>;
// Unix seconds, for the store's time stamps; tests pass a virtual one.
using UnixClock = std::function<int64_t()>;

// Unix seconds, as the store's time stamps are kept.
inline int64_t unixNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

inline Clock steadyClock() {
  return [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
}

}  // namespace quindle::server
