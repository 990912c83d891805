// The app's one random generator. Seeded from the clock in seconds unless a seed is fixed
// (tests, --seed), in which case reseeding from the clock keeps the fixed seed.
#pragma once
#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    explicit Random(uint32_t seed = 1) : gen_(seed) {}
    void seed(uint32_t s) {
        if (!fixed_) gen_.seed(s);
    }
    // Pins the generator to this seed for good; later seed() calls are ignored.
    void fix(uint32_t s) {
        fixed_ = true;
        gen_.seed(s);
    }
    bool fixed() const { return fixed_; }
    // Uniform in [0, 1).
    double real() { return std::uniform_real_distribution<double>(0.0, 1.0)(gen_); }
    // Uniform whole number in [lo, hi].
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }

private:
    std::mt19937 gen_;
    bool fixed_ = false;
};

}  // namespace eng
