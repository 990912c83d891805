// Seconds on a monotonic clock, as a function so that tests can pass a
// virtual one.
#pragma once

#include <chrono>
#include <functional>

namespace quindle::server {

using Clock = std::function<double()>;

inline Clock steadyClock() {
  return [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
}

}  // namespace quindle::server
