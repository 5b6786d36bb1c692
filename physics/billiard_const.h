#pragma once
// Fixed constants of a carom ball and table (SI units).

struct BilliardConst {
    BilliardConst() = delete;

    static constexpr double R = 0.03075;        // ball radius, m
    static constexpr double M = 0.21;           // ball mass, kg
    static constexpr double G = 9.81;           // gravity, m/s^2
    static constexpr double HALF_X = 1.42;      // half length of the playing area, m
    static constexpr double HALF_Y = 0.71;      // half width of the playing area, m
    static constexpr double CUSHION_H = 0.037;  // height of the cushion nose above the cloth, m

    static constexpr int MOTION_STOPPED = 0;
    static constexpr int MOTION_SLIDING = 1;
    static constexpr int MOTION_ROLLING = 2;
    static constexpr int MOTION_SPINNING = 3;

    static constexpr int CUSHION_POS_X = 0;
    static constexpr int CUSHION_NEG_X = 1;
    static constexpr int CUSHION_POS_Y = 2;
    static constexpr int CUSHION_NEG_Y = 3;
};
