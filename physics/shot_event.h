#pragma once
// One event of a shot.
#include <string>

#include "physics/vec.h"

struct ShotEvent {
    static constexpr int CUE_STRIKE = 0;
    static constexpr int BALL_BALL = 1;
    static constexpr int BALL_CUSHION = 2;
    static constexpr int MOTION_CHANGE = 3;

    int type = CUE_STRIKE;
    double time = 0.0;   // s after the strike
    int ball_a = -1;     // id of the (first) ball
    int ball_b = -1;     // id of the other ball of a ball-ball contact
    int cushion = -1;    // cushion id of a ball-cushion contact
    Vec2 pos;            // where it happened, m
    double speed = 0.0;  // m/s
    int motion = -1;     // new phase of a phase change

    // One diagnostic line.
    std::string describe() const;
    ShotEvent copy() const { return *this; }
};
