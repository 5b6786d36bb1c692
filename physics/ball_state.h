#pragma once
// Public snapshot of one ball, passed between the simulator, rules, AI, views and the network.
#include "physics/vec.h"

struct BallState {
    int id = 0;        // 0 white, 1 yellow, 2 red
    Vec2 pos;          // centre on the cloth, m
    Vec2 vel;          // velocity of the centre, m/s
    Vec3 ang_vel;      // (wx, wy, wz), rad/s, table frame
    Quat orientation;  // ball frame -> table frame
    int motion = 0;    // BilliardConst::MOTION_*

    BallState duplicate_state() const { return *this; }
    BallState copy() const { return *this; }
};
