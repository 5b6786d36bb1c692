#pragma once
// Angles in degrees.
#include <cmath>

// d brought into [-180, 180) by whole turns: 180 and -180 both give -180. A value a hair below -180
// gives 180 (adding the turn rounds up to 360), so the aim's own setter checks that edge itself.
inline double wrap180(double d) {
    d = std::fmod(d + 180.0, 360.0);
    if (d < 0) d += 360.0;
    return d - 180.0;
}
