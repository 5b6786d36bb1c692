#pragma once
// Every parameter and limit of one simulator.
#include <atomic>

#include "physics/ball_spec.h"
#include "physics/cloth_params.h"
#include "physics/table_spec.h"

struct PhysicsParams {
    ClothParams cloth = ClothParams::normal();
    TableSpec table = TableSpec::carom_large();
    BallSpec ball = BallSpec::carom();
    double e_ball = 0.94;         // ball-ball restitution
    double e_cushion = 0.9;       // ball-cushion restitution
    double mu_cushion = 0.14;     // ball-cushion friction
    int cushion_steps = 400;      // impulse steps per cushion impact
    double cushion_reach = -1.0;  // negative: computed from cushion height and ball radius
    double miscue_limit = 0.75;   // tip offset (ball radii) above which a strike is a miscue
    double max_time = 60.0;       // simulated seconds after which a shot is cut off
    int max_events = 3000;        // events after which a shot is cut off

    // Process-wide cushion restitution override; used by with_cloth when > 0. Written by the
    // game screen on the main thread, read wherever parameters are built.
    static inline std::atomic<double> override_e_cushion{-1.0};

    // The defaults with the given cloth, and e_cushion from override_e_cushion when that is > 0.
    static PhysicsParams with_cloth(const ClothParams& cloth);
    PhysicsParams copy() const { return *this; }
};
