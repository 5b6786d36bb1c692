#pragma once
// One animation frame: the time and every ball's state in simulated order.
#include <vector>

#include "physics/ball_state.h"

struct ShotFrame {
    double t = 0.0;
    std::vector<BallState> balls;

    ShotFrame copy() const { return *this; }
};
