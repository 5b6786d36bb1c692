#pragma once
// The frame clock. In fixed-step mode every frame is exactly 1/60 s and the millisecond clock
// advances by 1000/60 per frame, so scripted runs and tests are deterministic and can run faster
// than real time. Only this clock (and search time budgets) read the system clock.
#include <chrono>
#include <cstdint>

class Clock {
public:
    static constexpr double FIXED_DT = 1.0 / 60.0;

    static Clock& main();

    void set_fixed_step(bool on);
    bool fixed_step() const { return _fixed; }
    // Advances one frame and returns its delta in seconds (real mode: clamped to 0.25 s).
    double tick();
    double frame_dt() const { return _dt; }
    int64_t frames() const { return _frames; }
    // Milliseconds since the clock started (fixed-step: floor(frames * 1000 / 60)).
    int64_t msec() const;
    int64_t usec() const;
    // Back to zero (tests).
    void reset();
    // Fixed-step only: moves the clock on by whole frames without running them (tests).
    void advance_frames(int64_t n) { _frames += n; }

private:
    using SteadyClock = std::chrono::steady_clock;
    bool _fixed = false;
    double _dt = FIXED_DT;
    int64_t _frames = 0;
    SteadyClock::time_point _start = SteadyClock::now();
    SteadyClock::time_point _last = SteadyClock::now();
};
