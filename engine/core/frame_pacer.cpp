#include "engine/core/frame_pacer.h"

#include <algorithm>
#include <cmath>

double FramePacer::interval(bool vsync, double refresh_hz) {
    const double display = std::isfinite(refresh_hz) && refresh_hz > 0.0 ? 1.0 / refresh_hz : 1.0 / MAX_FPS;
    return vsync ? display : std::max(display, 1.0 / MAX_FPS);
}

double FramePacer::wait(double now, double interval) {
    if (!std::isfinite(now) || !std::isfinite(interval) || interval <= 0.0) {
        _next = -1.0;
        return 0.0;
    }
    // _next is when the frame just shown was due to start; the next one is due an interval later.
    if (_next >= 0.0 && now >= _next - interval && now <= _next + interval) {
        _next += interval;
        if (_next > now) return _next - now;
    }
    // The first frame, one that took longer than an interval, or a clock that jumped: the next frame
    // starts now and the rhythm goes on from there.
    _next = now;
    return 0.0;
}
