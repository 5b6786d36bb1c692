#pragma once
// Seedable random numbers. The Gaussian is our own (Box-Muller), so seeded runs give the same
// numbers with every standard library.
#include <cstdint>
#include <random>

class Rng {
public:
    explicit Rng(uint64_t seed = 0) : _eng(seed) {}

    void seed(uint64_t s) {
        _eng.seed(s);
        _has_spare = false;
    }
    uint64_t next_u64() { return _eng(); }
    // Uniform in [0, 1), 53 random bits.
    double uniform() { return static_cast<double>(_eng() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double a, double b) { return a + (b - a) * uniform(); }
    // Uniform integer in [lo, hi] (inclusive); lo when hi < lo.
    int64_t range(int64_t lo, int64_t hi);
    double gauss(double mean = 0.0, double sd = 1.0);

private:
    std::mt19937_64 _eng;
    bool _has_spare = false;
    double _spare = 0.0;
};
