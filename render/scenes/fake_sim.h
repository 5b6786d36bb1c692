#pragma once
// A toy motion of three balls for looking at the table view's drawing: linear slowing, mirrored
// cushions, equal-mass collisions and rolling orientation. Not the game's physics.
#include <array>
#include <vector>

#include "physics/ball_state.h"
#include "physics/vec.h"

// The ball record of the toy model, a look-alike of BallState.
struct FakeBallState {
    int id = 0;
    Vec2 pos;
    Vec2 vel;
    Vec3 ang_vel;
    Quat orientation;
    int motion = 0;  // 0 stopped, 2 rolling, 3 spinning in place

    BallState as_ball_state() const;
};

class FakeSim {
public:
    static constexpr double R = 0.03075;
    static constexpr double HX = 1.42, HY = 0.71;
    static constexpr double ROLL_DECEL = 0.22;
    static constexpr double SPIN_DECEL = 6.0;
    static constexpr double CUSHION_E = 0.8;
    static constexpr double BALL_E = 0.95;
    static constexpr double MAX_SUBSTEP = 0.002;
    static constexpr std::array<Vec2, 3> START = {Vec2{0.75733, -0.30293}, Vec2{-0.852, -0.20827},
                                                  Vec2{-0.284, 0.26507}};

    std::vector<FakeBallState> balls;

    FakeSim() { reset(); }
    void reset();
    // The body turn that makes the view draw ball 0 with D*Ry(0.5)*Rx(0.7)*D, D = diag(1, -1, 1).
    static Quat mockup_orientation();
    void shoot(Vec2 dir, double speed, double side_spin);
    bool all_stopped() const;
    // dt in max(1, ceil(dt / 2 ms)) equal substeps.
    void step(double dt);
    std::vector<BallState> ball_states() const;

private:
    void _substep(double h);
};
