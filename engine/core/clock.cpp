/*
 * Counts frames and turns them into time: from the frame count alone in fixed-step mode, otherwise
 * from the steady clock.
 */
#include "engine/core/clock.h"

Clock& Clock::main() {
    static Clock c;
    return c;
}

void Clock::set_fixed_step(bool on) {
    _fixed = on;
    _last = SteadyClock::now();
}

double Clock::tick() {
    ++_frames;
    if (_fixed) {
        _dt = FIXED_DT;
    } else {
        auto now = SteadyClock::now();
        double d = std::chrono::duration<double>(now - _last).count();
        _last = now;
        // A 2 s stall counts as 0.25 s.
        _dt = d < 0.0 ? 0.0 : (d > 0.25 ? 0.25 : d);
    }
    return _dt;
}

int64_t Clock::msec() const {
    // Multiplying before dividing keeps rounding from adding up: 1, 2 and 3 frames give 16, 33 and
    // 50.
    if (_fixed) return _frames * 1000 / 60;
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - _start).count();
}

int64_t Clock::usec() const {
    if (_fixed) return _frames * 1000000 / 60;
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - _start).count();
}

void Clock::reset() {
    _frames = 0;
    _start = _last = SteadyClock::now();
}
