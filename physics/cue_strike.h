#pragma once
// The outcome of one cue strike.
#include "physics/ball_phys.h"
#include "physics/physics_params.h"

struct CueStrike {
    double vx = 0.0, vy = 0.0;            // velocity after the strike, m/s
    double wx = 0.0, wy = 0.0, wz = 0.0;  // angular velocity after the strike, rad/s
    bool miscue = false;                  // the tip slid off the ball

    // aim need not be unit (not zero); side/vert in ball radii (+ right/top); elevation in degrees.
    static CueStrike compute(double aim_x, double aim_y, double speed, double side, double vert,
                             double elevation_deg, const PhysicsParams& params);
    // Set the ball's velocity and spin to the strike's and classify it.
    void apply_to(BallPhys& ball) const;
    CueStrike copy() const { return *this; }
};
