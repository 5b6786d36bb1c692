#pragma once
// Instantaneous impact models: ball-ball and ball-cushion.
#include "physics/ball_phys.h"
#include "physics/cushion_segment.h"
#include "physics/physics_params.h"

struct Collisions {
    Collisions() = delete;

    // Resolve the contact of two balls; the normal approach speed, or 0 (nothing changed) when
    // they are not approaching.
    static double ball_ball(BallPhys& a, BallPhys& b, const PhysicsParams& params);
    // Sine of the angle between the horizontal and the line from the centre to the cushion nose.
    static double cushion_sin_theta(double h, double r);
    // Horizontal distance from the centre to the cushion contact line at impact.
    static double cushion_reach(double h, double r);
    // Resolve a cushion impact by integrating over the normal impulse; the approach speed along
    // the outward normal before the impact, or 0 (nothing changed) when not moving into it.
    static double ball_cushion(BallPhys& ball, const CushionSegment& cushion, const PhysicsParams& params);
};
