#pragma once
// The simulator's working state of one ball and its closed-form motion per phase.
#include "physics/ball_spec.h"
#include "physics/ball_state.h"
#include "physics/billiard_const.h"
#include "physics/cloth_params.h"
#include "physics/vec.h"

struct BallPhys {
    static constexpr double EPS_V = 1e-7;  // m/s: slip speed and centre speed threshold
    static constexpr double EPS_W = 1e-5;  // rad/s: vertical spin threshold

    int id = 0;
    double r = BilliardConst::R;
    double m = BilliardConst::M;
    double px = 0.0, py = 0.0;
    double vx = 0.0, vy = 0.0;
    double wx = 0.0, wy = 0.0, wz = 0.0;
    int motion = BilliardConst::MOTION_STOPPED;

    // A ball at rest at (x, y) with the radius and mass of `ball_spec`.
    static BallPhys at(int id, double x, double y, const BallSpec& ball_spec = BallSpec::carom());
    BallPhys copy() const { return *this; }

    double inertia() const { return 0.4 * m * r * r; }
    // Velocity of the contact point with the cloth.
    double slip_x() const { return vx - r * wy; }
    double slip_y() const { return vy + r * wx; }
    double speed() const;

    // Set the phase from the velocities.
    void classify();
    void stop();
    bool is_translating() const {
        return motion == BilliardConst::MOTION_SLIDING || motion == BilliardConst::MOTION_ROLLING;
    }
    // Acceleration of the centre in the current phase.
    Vec2 accel(const ClothParams& cloth) const;
    // Time until the current phase ends; infinity when stopped.
    double transition_time(const ClothParams& cloth) const;
    // Advance by dt inside the current phase (never past its end); nothing when dt <= 0.
    void evolve(double dt, const ClothParams& cloth);
    // End the current phase and enter the next.
    void do_transition();
    BallState to_ball_state(const Quat& q = Quat()) const;
};
