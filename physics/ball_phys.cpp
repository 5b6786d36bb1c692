/*
 * Advances one ball through sliding, rolling and spinning in place until it stops, using a closed
 * formula for each phase instead of small time steps. The stored phase selects the formula, so it
 * must match the velocities. BilliardSim::run asks for phase ends and accelerations, evolves every
 * ball to the earliest event, then calls do_transition only on a ball whose phase ended there.
 */
#include "physics/ball_phys.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double G = BilliardConst::G;

// Relax a spin toward 0 by k without crossing it.
double dec(double w, double k) { return w > 0.0 ? std::max(w - k, 0.0) : std::min(w + k, 0.0); }

}  // namespace

BallPhys BallPhys::at(int id, double x, double y, const BallSpec& ball_spec) {
    BallPhys b;
    b.id = id;
    b.r = ball_spec.radius;
    b.m = ball_spec.mass;
    b.px = x;
    b.py = y;
    return b;
}

double BallPhys::speed() const { return std::sqrt(vx * vx + vy * vy); }

void BallPhys::classify() {
    double ux = slip_x(), uy = slip_y();
    // Slip is tested before speed, so a ball with a still centre but horizontal spin counts as
    // sliding: friction will set it moving.
    if (std::sqrt(ux * ux + uy * uy) > EPS_V) {
        motion = BilliardConst::MOTION_SLIDING;
    } else if (speed() > EPS_V) {
        motion = BilliardConst::MOTION_ROLLING;
    } else if (std::fabs(wz) > EPS_W) {
        motion = BilliardConst::MOTION_SPINNING;
        vx = vy = wx = wy = 0.0;
    } else {
        stop();
    }
}

void BallPhys::stop() {
    motion = BilliardConst::MOTION_STOPPED;
    vx = vy = wx = wy = wz = 0.0;
}

Vec2 BallPhys::accel(const ClothParams& cloth) const {
    if (motion == BilliardConst::MOTION_SLIDING) {
        double ux = slip_x(), uy = slip_y();
        double u = std::sqrt(ux * ux + uy * uy);
        // The negated test returns for zero slip and for NaN alike, before the division.
        if (!(u > 0.0)) return {};
        double a = cloth.mu_slide * G;
        return {-a * (ux / u), -a * (uy / u)};
    }
    if (motion == BilliardConst::MOTION_ROLLING) {
        double s = speed();
        if (!(s > 0.0)) return {};
        double a = cloth.mu_roll * G;
        return {-a * (vx / s), -a * (vy / s)};
    }
    return {};
}

double BallPhys::transition_time(const ClothParams& cloth) const {
    switch (motion) {
        case BilliardConst::MOTION_SLIDING: {
            double ux = slip_x(), uy = slip_y();
            // Friction slows the centre at a = mu_slide * G and changes the spin at 2.5 a / r, so
            // slip shrinks at 3.5 a. With mu_slide 0.2, a slip of 0.7 m/s lasts 1.4 / (7 * 0.2 *
            // 9.81), about 0.102 s.
            return 2.0 * std::sqrt(ux * ux + uy * uy) / (7.0 * cloth.mu_slide * G);
        }
        // Vertical spin does not prolong rolling; do_transition hands what is left to the spinning
        // phase.
        case BilliardConst::MOTION_ROLLING: return speed() / (cloth.mu_roll * G);
        case BilliardConst::MOTION_SPINNING: return std::fabs(wz) / cloth.spin_decel;
        default: return std::numeric_limits<double>::infinity();
    }
}

void BallPhys::evolve(double dt, const ClothParams& cloth) {
    if (!(dt > 0.0) || motion == BilliardConst::MOTION_STOPPED) return;
    // Never run a phase past its end: beyond it the closed form would move the ball backwards.
    dt = std::min(dt, transition_time(cloth));
    switch (motion) {
        case BilliardConst::MOTION_SLIDING: {
            double ux = slip_x(), uy = slip_y();
            double u = std::sqrt(ux * ux + uy * uy);
            if (u > 0.0) {
                double a = cloth.mu_slide * G;
                double hx = ux / u, hy = uy / u;
                // Position is updated first because it needs the velocity from the start of the
                // step.
                px += vx * dt - 0.5 * a * hx * dt * dt;
                py += vy * dt - 0.5 * a * hy * dt * dt;
                vx -= a * hx * dt;
                vy -= a * hy * dt;
                // The factor 2.5 is friction torque over inertia: m a r / (0.4 m r^2).
                double k = 2.5 * a / r * dt;
                wx += k * (-hy);
                wy += k * hx;
            }
            wz = dec(wz, cloth.spin_decel * dt);
            break;
        }
        case BilliardConst::MOTION_ROLLING: {
            double s = speed();
            if (s > 0.0) {
                double a = cloth.mu_roll * G;
                double hx = vx / s, hy = vy / s;
                px += vx * dt - 0.5 * a * hx * dt * dt;
                py += vy * dt - 0.5 * a * hy * dt * dt;
                double s2 = std::max(s - a * dt, 0.0);
                vx = s2 * hx;
                vy = s2 * hy;
                // Spin follows from the new velocity, which keeps the slip at zero while rolling.
                wx = -vy / r;
                wy = vx / r;
            }
            wz = dec(wz, cloth.spin_decel * dt);
            break;
        }
        case BilliardConst::MOTION_SPINNING: wz = dec(wz, cloth.spin_decel * dt); break;
        default: break;
    }
}

void BallPhys::do_transition() {
    switch (motion) {
        case BilliardConst::MOTION_SLIDING:
            // Matches the spin to the velocity, clearing any slip that rounding left at the phase
            // end.
            wx = -vy / r;
            wy = vx / r;
            if (speed() > EPS_V) {
                motion = BilliardConst::MOTION_ROLLING;
            } else if (std::fabs(wz) > EPS_W) {
                motion = BilliardConst::MOTION_SPINNING;
                vx = vy = wx = wy = 0.0;
            } else {
                stop();
            }
            break;
        case BilliardConst::MOTION_ROLLING:
            // wz is kept here because it can outlast the rolling.
            vx = vy = wx = wy = 0.0;
            if (std::fabs(wz) > EPS_W) {
                motion = BilliardConst::MOTION_SPINNING;
            } else {
                stop();
            }
            break;
        case BilliardConst::MOTION_SPINNING: stop(); break;
        default: break;
    }
}

// Orientation is not tracked in BallPhys, so the caller supplies it.
BallState BallPhys::to_ball_state(const Quat& q) const {
    BallState s;
    s.id = id;
    s.pos = {px, py};
    s.vel = {vx, vy};
    s.ang_vel = {wx, wy, wz};
    s.orientation = q;
    s.motion = motion;
    return s;
}
