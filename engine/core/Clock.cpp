#include "engine/core/Clock.h"

#include <chrono>

namespace eng {

static uint64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RealClock::RealClock() : start_(monotonicNs()) {}

double RealClock::nowMs() const { return double(monotonicNs() - start_) / 1e6; }

}  // namespace eng
