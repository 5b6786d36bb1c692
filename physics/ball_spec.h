#pragma once
// Size of a ball: radius and mass.
#include "physics/billiard_const.h"

struct BallSpec {
    double radius = BilliardConst::R;  // m
    double mass = BilliardConst::M;    // kg

    static BallSpec make(double radius, double mass) { return BallSpec{radius, mass}; }
    static BallSpec carom() { return make(BilliardConst::R, BilliardConst::M); }
    BallSpec copy() const { return *this; }
};
