/*
 * Finds frame boundaries in a byte stream and limits their rate: feed keeps its place between
 * calls, so a header or payload may be split anywhere, and take pays for the counted frames.
 */
#include "server/frame_meter.h"

#include <algorithm>

int FrameCounter::feed(const unsigned char* p, size_t n) {
    int frames = 0;
    while (n > 0) {
        if (_skip > 0) {
            const size_t k = static_cast<size_t>(std::min<uint64_t>(_skip, n));
            _skip -= k;
            p += k;
            n -= k;
            continue;
        }
        _head[_have++] = *p++;
        --n;
        if (_have == 2) {
            // The second byte tells how long the header is: the length's own extra bytes and the mask.
            const unsigned len7 = _head[1] & 0x7fu;
            // A masked frame with len7 126 needs 2 + 2 + 4 = 8 header bytes.
            _need = 2 + (len7 == 126 ? 2 : len7 == 127 ? 8 : 0) + ((_head[1] & 0x80u) ? 4 : 0);
        }
        if (_have < 2 || _have < _need) continue;
        ++frames;
        uint64_t len = _head[1] & 0x7fu;
        if (len == 126) {
            len = (uint64_t(_head[2]) << 8) | _head[3];
        } else if (len == 127) {
            len = 0;
            for (int i = 2; i < 10; ++i) len = (len << 8) | _head[i];
        }
        _skip = len;
        _have = 0;
        _need = 2;
    }
    return frames;
}

void TokenBucket::start(double rate, double burst, Clock::time_point now) {
    _rate = rate;
    _burst = burst;
    _tokens = burst;
    _last = now;
}

bool TokenBucket::take(int n, Clock::time_point now) {
    // Refills for the time passed, capped at the burst: at rate 10, 5 tokens become 10 after half
    // a second.
    _tokens = std::min(_burst, _tokens + std::chrono::duration<double>(now - _last).count() * _rate);
    _last = now;
    if (_tokens < n) return false;
    _tokens -= n;
    return true;
}
