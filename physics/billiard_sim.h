#pragma once
// Event-driven shot simulator: jumps from event to event, finding contact times as polynomial roots.
#include <memory>
#include <vector>

#include "physics/ball_phys.h"
#include "physics/ball_state.h"
#include "physics/physics_params.h"
#include "physics/shot_result.h"
#include "physics/vec.h"

class BilliardSim {
public:
    // Read-only parameters; shared so that worker threads may keep them alive.
    std::shared_ptr<const PhysicsParams> params;

    BilliardSim();
    explicit BilliardSim(const PhysicsParams& p);
    explicit BilliardSim(std::shared_ptr<const PhysicsParams> p);

    // Strike the ball with id cue_id along aim (normalised here) so that it leaves at `speed`,
    // with tip offsets side/vert (ball radii) and the cue elevation; simulate until every ball
    // rests or a limit is reached. Only id, pos and orientation of `balls` are read.
    // frame_dt <= 0 builds no frames.
    ShotResult simulate_shot(const std::vector<BallState>& balls, int cue_id, Vec2 aim, double speed,
                             double side, double vert, double elevation_deg,
                             double frame_dt = 1.0 / 60.0) const;

    // The event loop on a copy of `start`; orient holds the start orientations by slot.
    ShotResult run(const std::vector<BallPhys>& start, double frame_dt = 1.0 / 60.0,
                   const std::vector<Quat>& orient = {}) const;
};
