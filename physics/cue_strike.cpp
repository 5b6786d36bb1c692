/*
 * Turns an aim, a speed and a tip offset into the ball's velocity and spin just after the strike.
 * compute touches no ball; apply_to later writes the result into one.
 */
#include "physics/cue_strike.h"

#include <algorithm>
#include <cmath>
#include <numbers>

CueStrike CueStrike::compute(double aim_x, double aim_y, double speed, double side, double vert,
                             double elevation_deg, const PhysicsParams& params) {
    CueStrike s;
    double l = std::sqrt(aim_x * aim_x + aim_y * aim_y);
    // A zero (or non-finite) aim has no direction: strike along +x rather than produce NaN.
    double hx = 1.0, hy = 0.0;
    if (l > 0.0 && std::isfinite(l)) {
        hx = aim_x / l;
        hy = aim_y / l;
    }
    double el = std::isnan(elevation_deg) ? 0.0 : std::clamp(elevation_deg, 0.0, 89.0);
    double delta = el * std::numbers::pi / 180.0;

    // A miscue keeps 30% of the speed and leaves the spin at zero.
    if (std::sqrt(side * side + vert * vert) > params.miscue_limit) {
        s.miscue = true;
        s.vx = 0.3 * speed * hx;
        s.vy = 0.3 * speed * hy;
        return s;
    }

    double R = params.ball.radius, m = params.ball.mass;
    double cd = std::cos(delta), sd = std::sin(delta);
    Vec3 d{cd * hx, cd * hy, -sd};
    Vec3 right{hy, -hx, 0.0};
    Vec3 up{sd * hx, sd * hy, cd};
    Vec3 c = (right * side + up * vert) * R;
    // Dividing by cd makes the horizontal part of the impulse yield exactly speed; the 89 degree
    // cap keeps cd above zero.
    double J = m * speed / cd;
    double I = 0.4 * m * R * R;
    // Spin is c x d scaled by J / I. Level cue along +x, vert 0.4: wy = speed / R, natural roll.
    s.wx = J * (c.y * d.z - c.z * d.y) / I;
    s.wy = J * (c.z * d.x - c.x * d.z) / I;
    s.wz = J * (c.x * d.y - c.y * d.x) / I;
    s.vx = speed * hx;
    s.vy = speed * hy;
    return s;
}

void CueStrike::apply_to(BallPhys& ball) const {
    ball.vx = vx;
    ball.vy = vy;
    ball.wx = wx;
    ball.wy = wy;
    ball.wz = wz;
    ball.classify();
}
