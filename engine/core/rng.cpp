/*
 * Draws bounded integers and normally distributed reals from the 64-bit generator; gauss makes two
 * values at a time and keeps one for the next call.
 */
#include "engine/core/rng.h"

#include <cmath>

int64_t Rng::range(int64_t lo, int64_t hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    if (span == 0) return static_cast<int64_t>(_eng());  // the whole 64-bit range
    // Rejection sampling keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t v;
    do {
        v = _eng();
    } while (v >= limit);
    return lo + static_cast<int64_t>(v % span);
}

double Rng::gauss(double mean, double sd) {
    if (_has_spare) {
        // The spare is stored unscaled, so it suits whatever mean and sd this call has.
        _has_spare = false;
        return mean + sd * _spare;
    }
    double u1;
    // log(0) is minus infinity, so a zero is drawn again.
    do {
        u1 = uniform();
    } while (u1 <= 0.0);
    const double u2 = uniform();
    const double r = std::sqrt(-2.0 * std::log(u1));
    const double th = 2.0 * 3.14159265358979323846 * u2;
    _spare = r * std::sin(th);
    _has_spare = true;
    return mean + sd * r * std::cos(th);
}
