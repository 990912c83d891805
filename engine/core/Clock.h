// The one clock of the app: milliseconds since launch. Real in the window, virtual under the driver.
#pragma once
#include <cstdint>

namespace eng {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double nowMs() const = 0;
};

// A clock that only moves when told to; the driver and the tests own it.
class VirtualClock final : public Clock {
public:
    double nowMs() const override { return now_; }
    void set(double ms) { now_ = ms; }
    void advance(double ms) { now_ += ms; }

private:
    double now_ = 0;
};

// Wall time since construction.
class RealClock final : public Clock {
public:
    RealClock();
    double nowMs() const override;

private:
    uint64_t start_;
};

}  // namespace eng
