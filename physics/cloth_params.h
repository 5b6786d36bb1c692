#pragma once
// Cloth friction presets.
#include <string>

struct ClothParams {
    std::string name = "normal";
    double mu_slide = 0.2;     // sliding friction between ball and cloth
    double mu_roll = 0.01;     // rolling resistance coefficient
    double spin_decel = 10.0;  // deceleration of the vertical spin, rad/s^2
    double mu_ball = 0.06;     // friction between two balls

    static ClothParams make(const std::string& name, double slide, double roll, double spin, double ball);
    static ClothParams fast();
    static ClothParams normal();
    static ClothParams slow();
    ClothParams copy() const { return *this; }
};
